#include "classlib/client/colors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "classlib/client/exceptions.h"

namespace {

using QVO::Geometry::IGeometry;
using QVO::Utils::Colormap;
using QVO::Utils::ColorRGB;
using QVO::Utils::ColorRGBA;

void ExpectChannels(const ColorRGB& color, float r, float g, float b) {
  EXPECT_FLOAT_EQ(color.r, r);
  EXPECT_FLOAT_EQ(color.g, g);
  EXPECT_FLOAT_EQ(color.b, b);
}

void ExpectColor(const IGeometry::Color& color, float r, float g, float b) {
  EXPECT_FLOAT_EQ(color.r, r);
  EXPECT_FLOAT_EQ(color.g, g);
  EXPECT_FLOAT_EQ(color.b, b);
}

struct NamedColor {
  ColorRGB (*make)();
  float r, g, b;
  const char* hex;
};

TEST(ColorRGB, NamedColoursAndTheirHexTexts) {
  const std::vector<NamedColor> cases = {
      {&ColorRGB::Red, 1, 0, 0, "#FF0000"},
      {&ColorRGB::Green, 0, 1, 0, "#00FF00"},
      {&ColorRGB::Blue, 0, 0, 1, "#0000FF"},
      {&ColorRGB::White, 1, 1, 1, "#FFFFFF"},
      {&ColorRGB::Black, 0, 0, 0, "#000000"},
      {&ColorRGB::Tolm_GreenLight, 0.5333333f, 0.7960784f, 0.7686274f, "#88CBC4"},
      {&ColorRGB::Tolm_GreenMiddle, 0, 0.6666666f, 0.6274509f, "#00AAA0"},
      {&ColorRGB::Tolm_GreenDark, 0, 0.5960784f, 0.0509803f, "#00980D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    const ColorRGB color = c.make();
    ExpectChannels(color, c.r, c.g, c.b);
    EXPECT_EQ(color.ToHexRGB(), c.hex);
    EXPECT_EQ(ColorRGB::FromHex(c.hex).ToHexRGB(), c.hex);
  }
}

TEST(ColorRGB, HexTextsWithAlpha) {
  EXPECT_EQ(ColorRGB::Black().ToHexARGB(), "#FF000000");
  EXPECT_EQ(ColorRGB::White().ToHexRGBA(), "#FFFFFFFF");
  EXPECT_EQ(ColorRGB::Red().ToHexRGBA(), "#FF0000FF");
  EXPECT_EQ(ColorRGB::Red().ToHexARGB(), "#FFFF0000");
  EXPECT_EQ(ColorRGB(0.5f, 0.5f, 0.5f).ToHexRGB(), "#808080");
}

TEST(ColorRGB, ChannelsOutsideTheRangeAreClampedInHexTexts) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(ColorRGB(-0.5f, 2.0f, nan).ToHexRGB(), "#00FF00");
}

struct HexCase {
  const char* text;
  float r, g, b;
};

TEST(ColorRGB, FromHexReadsSixOrSevenCharacters) {
  const std::vector<HexCase> cases = {
      {"#88CBC4", 136.0f / 255, 203.0f / 255, 196.0f / 255},
      {"88CBC4", 136.0f / 255, 203.0f / 255, 196.0f / 255},
      {"x88cbc4", 136.0f / 255, 203.0f / 255, 196.0f / 255},
      {"#00FFZZ", 0, 0, 1},
      {"#ZZZZZZ", 0, 0, 0},
      {"0x00FF", 0, 0, 1},
      {"  FF00", 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ExpectChannels(ColorRGB::FromHex(c.text), c.r, c.g, c.b);
  }
}

TEST(ColorRGB, FromHexRefusesOtherLengths) {
  for (const char* text : {"#FFFFFFFF", "FFF", ""}) {
    SCOPED_TRACE(text);
    try {
      ColorRGB::FromHex(text);
      ADD_FAILURE() << "no exception";
    } catch (const QVO::exceptions::QVORuntimeException& e) {
      EXPECT_EQ(e.message, "invalid hex color format");
      EXPECT_EQ(e.code, 1u);
    }
  }
}

TEST(ColorRGB, EqualityAllowsASmallDifference) {
  const ColorRGB color(0.1f, 0.2f, 0.3f);
  EXPECT_TRUE(color == ColorRGB(0.10009f, 0.2f, 0.3f));
  EXPECT_FALSE(color == ColorRGB(0.1002f, 0.2f, 0.3f));
  EXPECT_FALSE(color == ColorRGB(0.1f, 0.2f, 0.3002f));
}

TEST(ColorRGB, RandomChannelsAreHundredths) {
  for (int i = 0; i < 20; ++i) {
    const ColorRGB color = ColorRGB::Random();
    for (const float channel : {color.r, color.g, color.b}) {
      EXPECT_GE(channel, 0.0f);
      EXPECT_LE(channel, 1.0f);
      const float hundredths = channel * 100.0f;
      EXPECT_NEAR(hundredths, std::round(hundredths), 1e-3);
    }
  }
}

TEST(ColorRGB, StreamForms) {
  std::ostringstream out;
  out << ColorRGB::Red();
  EXPECT_EQ(out.str(), "1 0 0");

  ColorRGB read;
  std::istringstream spaced("0.1 0.2\n0.3");
  spaced >> read;
  ExpectChannels(read, 0.1f, 0.2f, 0.3f);

  std::istringstream commas("0.4,0.5;0.6");
  commas >> std::noskipws >> read;
  ExpectChannels(read, 0.4f, 0.5f, 0.6f);
}

TEST(ColorRGBA, ConstructionAssignmentAndTransparency) {
  const ColorRGBA opaque;
  ExpectChannels(opaque, 0, 0, 0);
  EXPECT_FLOAT_EQ(opaque.a, 1.0f);

  ColorRGBA color(0.1f, 0.2f, 0.3f, 0.25f);
  EXPECT_FLOAT_EQ(color.getTransparency(), 0.75f);
  color = ColorRGB::Blue();
  ExpectChannels(color, 0, 0, 1);
  EXPECT_FLOAT_EQ(color.a, 1.0f);
  EXPECT_FLOAT_EQ(ColorRGBA(ColorRGB::Red()).a, 1.0f);

  EXPECT_TRUE(ColorRGBA(0.1f, 0.2f, 0.3f, 0.5f) == ColorRGBA(0.1f, 0.2f, 0.3f, 0.50009f));
  EXPECT_FALSE(ColorRGBA(0.1f, 0.2f, 0.3f, 0.5f) == ColorRGBA(0.1f, 0.2f, 0.3f, 0.5002f));
}

TEST(ColorRGBA, StreamRoundTripKeepsAlpha) {
  const ColorRGBA written(0.25f, 0.5f, 0.75f, 0.125f);
  std::stringstream text;
  text << written;
  EXPECT_EQ(text.str(), "0.25 0.5 0.75 0.125");
  ColorRGBA read;
  text >> read;
  EXPECT_TRUE(read == written);
  EXPECT_FLOAT_EQ(read.a, 0.125f);

  std::istringstream commas("0.1,0.2,0.3,0.4");
  commas >> std::noskipws >> read;
  ExpectChannels(read, 0.1f, 0.2f, 0.3f);
  EXPECT_FLOAT_EQ(read.a, 0.4f);
}

TEST(SafeDoubleLess, NanSortsLast) {
  const QVO::Utils::SafeDoubleLess less;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(less(1.0, 2.0));
  EXPECT_FALSE(less(2.0, 1.0));
  EXPECT_TRUE(less(1e300, nan));
  EXPECT_FALSE(less(nan, 1.0));
  EXPECT_FALSE(less(nan, nan));
}

Colormap BlackToWhite() {
  Colormap ramp;
  ramp.push_back(0.0f, IGeometry::Color{0, 0, 0});
  ramp.push_back(10.0f, IGeometry::Color{1, 1, 1});
  return ramp;
}

struct RampCase {
  float value;
  float grey;
  std::int32_t result;
};

TEST(Colormap, ColourOfAValue) {
  const Colormap ramp = BlackToWhite();
  const std::vector<RampCase> cases = {
      {5.0f, 0.5f, 0}, {-3.0f, 0.0f, -1}, {0.0f, 0.0f, -1}, {10.0f, 1.0f, 0}, {12.0f, 1.0f, 1}, {2.5f, 0.25f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    IGeometry::Color color{9, 9, 9};
    EXPECT_EQ(ramp.getColor(color, c.value), c.result);
    ExpectColor(color, c.grey, c.grey, c.grey);
  }
}

TEST(Colormap, EmptyRampGivesTheNoDataColour) {
  Colormap ramp;
  IGeometry::Color color{9, 9, 9};
  EXPECT_EQ(ramp.getColor(color, 1.0f), 2);
  ExpectColor(color, 0, 0, 0);
  ramp.setNodataColor(IGeometry::Color{0.2f, 0.4f, 0.6f});
  EXPECT_EQ(ramp.getColor(color, 1.0f), 2);
  ExpectColor(color, 0.2f, 0.4f, 0.6f);
  ExpectColor(ramp.getNodataColor(), 0.2f, 0.4f, 0.6f);
}

TEST(Colormap, PushKeepsTheFirstColourAndSorts) {
  Colormap ramp;
  ramp.push(10.0f, IGeometry::Color{1, 0, 0});
  ramp.push(-1.0f, IGeometry::Color{0, 1, 0});
  ramp.push(5.0f, IGeometry::Color{0, 0, 1});
  ramp.push(5.0f, IGeometry::Color{1, 1, 1});
  ASSERT_EQ(ramp.size(), 3u);
  std::vector<float> values;
  for (const auto& entry : ramp) values.push_back(entry.second->getUpperValue());
  EXPECT_EQ(values, (std::vector<float>{-1.0f, 5.0f, 10.0f}));
  ExpectColor(ramp.findSegment(5.0f)->getUpperColor(), 0, 0, 1);
  EXPECT_EQ(ramp.findSegment(4.0f)->getUpperValue(), 5.0f);
  EXPECT_FALSE(ramp.findSegment(11.0f));
}

TEST(Colormap, PushBackRefusesValuesNotAboveTheLast) {
  Colormap ramp = BlackToWhite();
  for (const float value : {10.0f, 3.0f}) {
    try {
      ramp.push_back(value, IGeometry::Color{1, 0, 0});
      ADD_FAILURE() << "no exception for " << value;
    } catch (const QVO::exceptions::QVOInvalidArgument& e) {
      EXPECT_EQ(e.message, "The segment end value is smaller than or equal to the end value of its pre segment.");
      EXPECT_EQ(e.code, 11u);
    }
  }
  EXPECT_EQ(ramp.size(), 2u);
  ramp.push_back(std::numeric_limits<float>::quiet_NaN(), IGeometry::Color{1, 0, 0});
  EXPECT_THROW(ramp.push_back(1e30f, IGeometry::Color{1, 0, 0}), QVO::exceptions::QVOInvalidArgument);
  EXPECT_EQ(ramp.size(), 3u);
}

TEST(Colormap, InterpolateNarrowSpanGivesTheLowerColour) {
  IGeometry::Color out{9, 9, 9};
  Colormap::Interpolate(out, 2.5e-8f, IGeometry::Color{0, 0, 0}, 0.0f, IGeometry::Color{1, 0, 0}, 5e-8f);
  ExpectColor(out, 0, 0, 0);
}

TEST(Colormap, InterpolateFailures) {
  const IGeometry::Color black{0, 0, 0};
  const IGeometry::Color red{1, 0, 0};
  IGeometry::Color out{9, 9, 9};
  struct Case {
    float value, lower, upper;
    const char* message;
  };
  const std::vector<Case> cases = {
      {1.0f, 2.0f, 0.0f, "Precondition failed: upperValue < lowerValue"},
      {-1.0f, 0.0f, 2.0f, "Precondition failed: interpretationValue < lowerValue || interpretationValue > upperValue"},
      {3.0f, 0.0f, 2.0f, "Precondition failed: interpretationValue < lowerValue || interpretationValue > upperValue"},
  };
  for (const auto& c : cases) {
    try {
      Colormap::Interpolate(out, c.value, black, c.lower, red, c.upper);
      ADD_FAILURE() << "no exception for " << c.value;
    } catch (const QVO::exceptions::QVOInvalidArgument& e) {
      EXPECT_EQ(e.message, c.message);
      EXPECT_EQ(e.code, 11u);
    }
    ExpectColor(out, 9, 9, 9);
  }
}

TEST(Colormap, InterpolateEqualEndsGivesTheLowerColour) {
  IGeometry::Color out{9, 9, 9};
  Colormap::Interpolate(out, 2.0f, IGeometry::Color{0.1f, 0.2f, 0.3f}, 2.0f, IGeometry::Color{1, 1, 1}, 2.0f);
  ExpectColor(out, 0.1f, 0.2f, 0.3f);
  Colormap::Interpolate(out, 1.0f, IGeometry::Color{0, 0, 0}, 0.0f, IGeometry::Color{1, 0.5f, 0.25f}, 4.0f);
  ExpectColor(out, 0.25f, 0.125f, 0.0625f);
}

TEST(ColormapSegment, Neighbours) {
  Colormap ramp = BlackToWhite();
  ramp.push(20.0f, IGeometry::Color{1, 0, 0});
  const auto first = ramp.findSegment(0.0f);
  const auto middle = ramp.findSegment(10.0f);
  const auto last = ramp.findSegment(20.0f);
  EXPECT_EQ(first->preSegment(), nullptr);
  EXPECT_EQ(first->postSegment(), middle.get());
  EXPECT_EQ(middle->preSegment(), first.get());
  EXPECT_EQ(middle->postSegment(), last.get());
  EXPECT_EQ(last->preSegment(), middle.get());
  EXPECT_EQ(last->postSegment(), nullptr);
}

TEST(ColormapSegment, PostSegmentOutsideItsRampFails) {
  Colormap ramp = BlackToWhite();
  const QVO::Utils::ColormapSegment stray(&ramp, 11.0f, IGeometry::Color{1, 0, 0});
  try {
    stray.postSegment();
    ADD_FAILURE() << "no exception";
  } catch (const QVO::exceptions::QVORuntimeException& e) {
    EXPECT_EQ(e.message, "Internal error. Can't find the segment in path map!");
    EXPECT_EQ(e.code, 1u);
  }
}

TEST(Colormap, CopiesHaveTheirOwnSegments) {
  const Colormap original = BlackToWhite();
  Colormap copy = original;
  copy.push(20.0f, IGeometry::Color{1, 0, 0});
  EXPECT_EQ(original.findSegment(10.0f)->postSegment(), nullptr);
  EXPECT_NE(copy.findSegment(10.0f)->postSegment(), nullptr);
  Colormap assigned;
  assigned = copy;
  EXPECT_EQ(assigned.size(), 3u);
  EXPECT_EQ(assigned.findSegment(10.0f)->postSegment(), assigned.findSegment(20.0f).get());
}

TEST(ImageDimension, NotSetByDefault) {
  const QVO::Utils::ImageDimension unset;
  EXPECT_EQ(unset.width, -1.0);
  EXPECT_EQ(unset.height, -1.0);
  const QVO::Utils::ImageDimension set(640.0, 480.5);
  EXPECT_EQ(set.width, 640.0);
  EXPECT_EQ(set.height, 480.5);
}

}  // namespace
