// Colours of floating-point channels, colour ramps and image sizes.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>

#include <boost/shared_ptr.hpp>

#include "classlib/client/api.h"
#include "classlib/geometry/igeometry.h"

namespace QVO::Utils {

// Channels between 0 and 1; nothing clamps them.
class QVO_API ColorRGB {
 public:
  float r;
  float g;
  float b;

  ColorRGB();
  ColorRGB(const float& r, const float& g, const float& b);

  static ColorRGB Red();
  static ColorRGB Green();
  static ColorRGB Blue();
  static ColorRGB White();
  static ColorRGB Black();
  static ColorRGB Tolm_GreenLight();
  static ColorRGB Tolm_GreenMiddle();
  static ColorRGB Tolm_GreenDark();
  static ColorRGB Random();

  // Channels closer than 0.0001 count as equal.
  bool operator==(const ColorRGB& other) const;

  static ColorRGB FromHex(const std::string& text);
  std::string ToHexRGB() const;
  std::string ToHexRGBA() const;
  std::string ToHexARGB() const;
};

QVO_API std::ostream& operator<<(std::ostream& os, const ColorRGB& color);
QVO_API std::istream& operator>>(std::istream& is, ColorRGB& color);

class QVO_API ColorRGBA : public ColorRGB {
 public:
  float a;  // opacity, 1 is opaque

  ColorRGBA();
  ColorRGBA(const float& r, const float& g, const float& b, float a);
  ColorRGBA(const ColorRGB& color);  // NOLINT: a colour without opacity is opaque

  ColorRGBA& operator=(const ColorRGB& color);
  bool operator==(const ColorRGBA& other) const;
  float getTransparency() const;
};

QVO_API std::ostream& operator<<(std::ostream& os, const ColorRGBA& color);
QVO_API std::istream& operator>>(std::istream& is, ColorRGBA& color);

// NaN is larger than every number; two NaNs are equal.
struct QVO_API SafeDoubleLess {
  bool operator()(const double& lhs, const double& rhs) const;
};

class Colormap;

class QVO_API ColormapSegment {
 public:
  ColormapSegment(Colormap* colormap, const float& upperValue, const QVO::Geometry::IGeometry::Color& upperColor);

  float getUpperValue() const;
  QVO::Geometry::IGeometry::Color getUpperColor() const;
  const ColormapSegment* preSegment() const;
  const ColormapSegment* postSegment() const;

 private:
  Colormap* colormap;  // the ramp that holds this segment; not owned
  float upperValue;
  QVO::Geometry::IGeometry::Color upperColor;
};

// A colour ramp: segments ordered by their upper values; a value between two
// upper values gets the linear interpolation of their colours.
class QVO_API Colormap {
 public:
  using SegmentMap = std::map<float, boost::shared_ptr<ColormapSegment>, SafeDoubleLess>;
  using const_iterator = SegmentMap::const_iterator;

  Colormap();
  // Segments point back at their ramp, so a copy gets segments of its own.
  Colormap(const Colormap& other);
  Colormap& operator=(const Colormap& other);
  ~Colormap() = default;

  void push(float upperValue, const QVO::Geometry::IGeometry::Color& color);
  void push_back(float upperValue, const QVO::Geometry::IGeometry::Color& color);
  boost::shared_ptr<ColormapSegment> findSegment(const float& value) const;

  // 2: empty ramp (no-data colour); 1: above the last segment; -1: at or
  // below the first upper value; 0: interpolated.
  std::int32_t getColor(QVO::Geometry::IGeometry::Color& color, float value) const;

  static void Interpolate(QVO::Geometry::IGeometry::Color& out, float value,
                          const QVO::Geometry::IGeometry::Color& lowerColor, float lowerValue,
                          const QVO::Geometry::IGeometry::Color& upperColor, float upperValue);

  void setNodataColor(const QVO::Geometry::IGeometry::Color& color);
  QVO::Geometry::IGeometry::Color getNodataColor() const;

  const_iterator begin() const;
  const_iterator end() const;
  std::size_t size() const;

 private:
  friend class ColormapSegment;

  SegmentMap segments;
  QVO::Geometry::IGeometry::Color nodataColor;
};

// -1 in both means "not set".
struct QVO_API ImageDimension {
  double width;
  double height;

  ImageDimension();
  ImageDimension(double width, double height);
};

}  // namespace QVO::Utils
