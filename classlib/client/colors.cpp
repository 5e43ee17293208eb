#include "classlib/client/colors.h"

#include <cmath>
#include <cstdlib>
#include <istream>
#include <iterator>
#include <ostream>

#include <boost/make_shared.hpp>

#include "classlib/client/converters.h"
#include "classlib/client/exceptions.h"

namespace QVO::Utils {

namespace {

using Color = QVO::Geometry::IGeometry::Color;

constexpr float kSameChannel = 0.0001f;

// The whole number of 255ths nearest to a channel, halves away from zero.
// Channels outside 0 to 1 are clamped (NaN gives 0), so every channel
// stays two hexadecimal digits.
unsigned channelByte(float channel) {
  const float scaled = 255.0f * channel;
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return static_cast<unsigned>(std::lround(scaled));
}

void appendHexByte(std::string& out, unsigned value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += kDigits[(value >> 4) & 0xFu];
  out += kDigits[value & 0xFu];
}

std::string hexText(const ColorRGB& color, bool alphaFirst, bool alphaLast) {
  std::string out = "#";
  if (alphaFirst) appendHexByte(out, 255);
  appendHexByte(out, channelByte(color.r));
  appendHexByte(out, channelByte(color.g));
  appendHexByte(out, channelByte(color.b));
  if (alphaLast) appendHexByte(out, 255);
  return out;
}

// Between two numbers a stream that does not skip white space gives up
// exactly one separator character, whatever it is.
void takeSeparator(std::istream& is) {
  if (!(is.flags() & std::ios_base::skipws)) is.get();
}

bool sameChannel(float lhs, float rhs) { return std::fabs(lhs - rhs) < kSameChannel; }

}  // namespace

ColorRGB::ColorRGB() : r(0.0f), g(0.0f), b(0.0f) {}
ColorRGB::ColorRGB(const float& red, const float& green, const float& blue) : r(red), g(green), b(blue) {}

ColorRGB ColorRGB::Red() { return ColorRGB(1.0f, 0.0f, 0.0f); }
ColorRGB ColorRGB::Green() { return ColorRGB(0.0f, 1.0f, 0.0f); }
ColorRGB ColorRGB::Blue() { return ColorRGB(0.0f, 0.0f, 1.0f); }
ColorRGB ColorRGB::White() { return ColorRGB(1.0f, 1.0f, 1.0f); }
ColorRGB ColorRGB::Black() { return ColorRGB(0.0f, 0.0f, 0.0f); }
ColorRGB ColorRGB::Tolm_GreenLight() { return ColorRGB(0.5333333f, 0.7960784f, 0.7686274f); }
ColorRGB ColorRGB::Tolm_GreenMiddle() { return ColorRGB(0.0f, 0.6666666f, 0.6274509f); }
ColorRGB ColorRGB::Tolm_GreenDark() { return ColorRGB(0.0f, 0.5960784f, 0.0509803f); }

ColorRGB ColorRGB::Random() {
  // Drawn one after the other, in channel order.
  const float red = static_cast<float>(Converter::generateRandomNumber(0, 100)) / 100.0f;
  const float green = static_cast<float>(Converter::generateRandomNumber(0, 100)) / 100.0f;
  const float blue = static_cast<float>(Converter::generateRandomNumber(0, 100)) / 100.0f;
  return ColorRGB(red, green, blue);
}

bool ColorRGB::operator==(const ColorRGB& other) const {
  return sameChannel(r, other.r) && sameChannel(g, other.g) && sameChannel(b, other.b);
}

ColorRGB ColorRGB::FromHex(const std::string& text) {
  std::string digits;
  if (text.size() == 6) {
    digits = text;
  } else if (text.size() == 7) {
    digits = text.substr(1);
  } else {
    throw QVO::exceptions::QVORuntimeException(QVO::exceptions::methodName(__PRETTY_FUNCTION__),
                                               "invalid hex color format", 1);
  }
  // Six characters never overflow a long; reading stops at the first
  // character that is not a hexadecimal digit.
  const long number = std::strtol(digits.c_str(), nullptr, 16);
  const auto channel = [number](int shift) { return static_cast<float>((number >> shift) & 0xFF) / 255.0f; };
  return ColorRGB(channel(16), channel(8), channel(0));
}

std::string ColorRGB::ToHexRGB() const { return hexText(*this, false, false); }
std::string ColorRGB::ToHexRGBA() const { return hexText(*this, false, true); }
std::string ColorRGB::ToHexARGB() const { return hexText(*this, true, false); }

std::ostream& operator<<(std::ostream& os, const ColorRGB& color) {
  return os << color.r << ' ' << color.g << ' ' << color.b;
}

std::istream& operator>>(std::istream& is, ColorRGB& color) {
  is >> color.r;
  takeSeparator(is);
  is >> color.g;
  takeSeparator(is);
  return is >> color.b;
}

ColorRGBA::ColorRGBA() : a(1.0f) {}
ColorRGBA::ColorRGBA(const float& red, const float& green, const float& blue, float alpha)
    : ColorRGB(red, green, blue), a(alpha) {}
ColorRGBA::ColorRGBA(const ColorRGB& color) : ColorRGB(color), a(1.0f) {}

ColorRGBA& ColorRGBA::operator=(const ColorRGB& color) {
  r = color.r;
  g = color.g;
  b = color.b;
  a = 1.0f;
  return *this;
}

bool ColorRGBA::operator==(const ColorRGBA& other) const {
  return ColorRGB::operator==(other) && sameChannel(a, other.a);
}

float ColorRGBA::getTransparency() const { return 1.0f - a; }

std::ostream& operator<<(std::ostream& os, const ColorRGBA& color) {
  return os << static_cast<const ColorRGB&>(color) << ' ' << color.a;
}

std::istream& operator>>(std::istream& is, ColorRGBA& color) {
  is >> static_cast<ColorRGB&>(color);
  takeSeparator(is);
  return is >> color.a;
}

bool SafeDoubleLess::operator()(const double& lhs, const double& rhs) const {
  const bool lhsNan = std::isnan(lhs);
  const bool rhsNan = std::isnan(rhs);
  if (lhsNan != rhsNan) return rhsNan;
  return lhs < rhs;
}

ColormapSegment::ColormapSegment(Colormap* ramp, const float& value, const Color& color)
    : colormap(ramp), upperValue(value), upperColor(color) {}

float ColormapSegment::getUpperValue() const { return upperValue; }
Color ColormapSegment::getUpperColor() const { return upperColor; }

const ColormapSegment* ColormapSegment::preSegment() const {
  if (colormap == nullptr) return nullptr;
  const auto& segments = colormap->segments;
  const auto it = segments.lower_bound(upperValue);
  if (it == segments.begin()) return nullptr;
  return std::prev(it)->second.get();
}

const ColormapSegment* ColormapSegment::postSegment() const {
  if (colormap != nullptr) {
    const auto& segments = colormap->segments;
    const auto it = segments.lower_bound(upperValue);
    if (it != segments.end()) {
      const auto next = std::next(it);
      return next == segments.end() ? nullptr : next->second.get();
    }
  }
  throw QVO::exceptions::QVORuntimeException(QVO::exceptions::methodName(__PRETTY_FUNCTION__),
                                             "Internal error. Can't find the segment in path map!", 1);
}

Colormap::Colormap() : nodataColor{0.0f, 0.0f, 0.0f} {}

Colormap::Colormap(const Colormap& other) : nodataColor(other.nodataColor) {
  for (const auto& entry : other.segments) push(entry.first, entry.second->getUpperColor());
}

Colormap& Colormap::operator=(const Colormap& other) {
  if (this != &other) {
    SegmentMap copied;
    for (const auto& entry : other.segments) {
      copied.emplace_hint(copied.end(), entry.first,
                          boost::make_shared<ColormapSegment>(this, entry.first, entry.second->getUpperColor()));
    }
    segments.swap(copied);
    nodataColor = other.nodataColor;
  }
  return *this;
}

void Colormap::push(float upperValue, const Color& color) {
  // An equal upper value keeps the segment already there.
  segments.emplace(upperValue, boost::make_shared<ColormapSegment>(this, upperValue, color));
}

void Colormap::push_back(float upperValue, const Color& color) {
  if (!segments.empty() && !SafeDoubleLess()(std::prev(segments.end())->first, upperValue)) {
    throw QVO::exceptions::QVOInvalidArgument(
        QVO::exceptions::methodName(__PRETTY_FUNCTION__),
        "The segment end value is smaller than or equal to the end value of its pre segment.");
  }
  push(upperValue, color);
}

boost::shared_ptr<ColormapSegment> Colormap::findSegment(const float& value) const {
  const auto it = segments.lower_bound(value);
  if (it == segments.end()) return {};
  return it->second;
}

std::int32_t Colormap::getColor(Color& color, float value) const {
  if (segments.empty()) {
    color = nodataColor;
    return 2;
  }
  const auto segment = findSegment(value);
  if (!segment) {
    color = std::prev(segments.end())->second->getUpperColor();
    return 1;
  }
  const ColormapSegment* pre = segment->preSegment();
  if (pre == nullptr) {
    color = segment->getUpperColor();
    return -1;
  }
  Interpolate(color, value, pre->getUpperColor(), pre->getUpperValue(), segment->getUpperColor(),
              segment->getUpperValue());
  return 0;
}

void Colormap::Interpolate(Color& out, float value, const Color& lowerColor, float lowerValue, const Color& upperColor,
                           float upperValue) {
  if (upperValue < lowerValue) {
    throw QVO::exceptions::QVOInvalidArgument(QVO::exceptions::methodName(__PRETTY_FUNCTION__),
                                              "Precondition failed: upperValue < lowerValue");
  }
  if (value < lowerValue || value > upperValue) {
    throw QVO::exceptions::QVOInvalidArgument(
        QVO::exceptions::methodName(__PRETTY_FUNCTION__),
        "Precondition failed: interpretationValue < lowerValue || interpretationValue > upperValue");
  }
  const float span = upperValue - lowerValue;
  if (span < 0.0000001f) {
    out = lowerColor;
    return;
  }
  const float t = (value - lowerValue) / span;
  out.r = lowerColor.r + (upperColor.r - lowerColor.r) * t;
  out.g = lowerColor.g + (upperColor.g - lowerColor.g) * t;
  out.b = lowerColor.b + (upperColor.b - lowerColor.b) * t;
}

void Colormap::setNodataColor(const Color& color) { nodataColor = color; }
Color Colormap::getNodataColor() const { return nodataColor; }

Colormap::const_iterator Colormap::begin() const { return segments.begin(); }
Colormap::const_iterator Colormap::end() const { return segments.end(); }
std::size_t Colormap::size() const { return segments.size(); }

ImageDimension::ImageDimension() : width(-1.0), height(-1.0) {}
ImageDimension::ImageDimension(double w, double h) : width(w), height(h) {}

}  // namespace QVO::Utils
