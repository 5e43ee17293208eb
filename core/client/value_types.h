// Small value types that many operations of the core side share: the file
// formats by which callers choose readers and writers, coordinate axes, the
// load mode and threshold of area-limited downloads, timestamps of server
// answers, and the small geometry records of server answers.
//
// The enumerations cross the bridge as their index (an unsigned 32-bit
// integer, value_types_codec.h); that index is their declaration order here
// and never changes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/timestamp.h"
#include "core/geometry/primitives/primitives.h"

namespace google::protobuf {
class Timestamp;
}  // namespace google::protobuf

namespace qvo::wire {
class Segment3;
class Triangle3;
class Rectangle2;
class Segment3WithColor;
class TriangleWithColor;
class Color;
}  // namespace qvo::wire

namespace qvo::client {

// ---------------------------------------------------------------------------
// File formats

// THE table of file formats, in bridge-index order.
#define QVO_FILEFORMATS(X)    \
  X(SFS)                      \
  X(SFSPLUS)                  \
  X(GOCAD)                    \
  X(X3DOMBIN)                 \
  X(ISATIS)                   \
  X(CSV)                      \
  X(I3S)                      \
  X(USD)                      \
  X(IFC)                      \
  X(SEGY)                     \
  X(SEGYPOINT)                \
  X(SEGYLINE)                 \
  X(OBJ)                      \
  X(STL)                      \
  X(GPKG)                     \
  X(SHP)                      \
  X(QVOWEB)                   \
  X(SHPCOLLECTION)            \
  X(GLTF)                     \
  X(KML)                      \
  X(SHPPOINTCLOUD)            \
  X(RESQML)                   \
  X(GEOTIFF)                  \
  X(TILES3D)                  \
  X(NETCDF)                   \
  X(FDSN)                     \
  X(SAXQUAKE)                 \
  X(GPKGPOINTCLOUD)           \
  X(GEOH5)                    \
  X(PICKED_SEGY_HORIZONS)     \
  X(SURPAC)                   \
  X(COMPOSITE_PROFILE_PARSER) \
  X(VTK)

enum class Fileformat : std::uint32_t {
#define QVO_FILEFORMAT_ENUM(name) name,
  QVO_FILEFORMATS(QVO_FILEFORMAT_ENUM)
#undef QVO_FILEFORMAT_ENUM
};

inline constexpr std::size_t kFileformatCount = 33;

// Every format, by index.
const std::array<Fileformat, kFileformatCount>& all_fileformats();
// The name as in the table ("SFS", "PICKED_SEGY_HORIZONS"); also the debug
// text. "" for a value outside the table.
std::string_view fileformat_name(Fileformat format);
std::optional<Fileformat> fileformat_from_index(std::uint32_t index);

// ---------------------------------------------------------------------------
// Axes

enum class Axis : std::uint32_t { X = 0, Y = 1, Z = 2 };

inline constexpr std::size_t kAxisCount = 3;

std::string_view axis_name(Axis axis);
std::optional<Axis> axis_from_index(std::uint32_t index);

// ---------------------------------------------------------------------------
// Load mode and threshold of an area limiter
//
// Each exists as the core record and as the bridge record, with the same
// variants in the same order. The bridge counts in declaration order; the
// server's enumeration has the partial and intersected cases first, so
// bridge index and wire value differ.

enum class GeometryLoadMode : std::uint32_t { Full = 0, Partial = 1 };
enum class GeometryLoadModeXfer : std::uint32_t { Full = 0, Partial = 1 };
enum class GeometryLoadThreshold : std::uint32_t { Contained = 0, Intersected = 1 };
enum class GeometryLoadThresholdXfer : std::uint32_t { Contained = 0, Intersected = 1 };

inline constexpr std::size_t kGeometryLoadModeCount = 2;
inline constexpr std::size_t kGeometryLoadThresholdCount = 2;

std::string_view load_mode_name(GeometryLoadMode mode);
std::string_view load_mode_name(GeometryLoadModeXfer mode);
std::string_view load_threshold_name(GeometryLoadThreshold threshold);
std::string_view load_threshold_name(GeometryLoadThresholdXfer threshold);

std::optional<GeometryLoadModeXfer> load_mode_xfer_from_index(std::uint32_t index);
std::optional<GeometryLoadThresholdXfer> load_threshold_xfer_from_index(std::uint32_t index);

// From the server's value: 0 is Partial (Intersected), 1 is Full
// (Contained); any other value throws ConversionFault("Bad value").
GeometryLoadMode load_mode_from_wire(std::int32_t value);
GeometryLoadModeXfer load_mode_xfer_from_wire(std::int32_t value);
GeometryLoadThreshold load_threshold_from_wire(std::int32_t value);
GeometryLoadThresholdXfer load_threshold_xfer_from_wire(std::int32_t value);

// The server's value of each variant, for requests.
std::int32_t to_wire(GeometryLoadMode mode);
std::int32_t to_wire(GeometryLoadThreshold threshold);

GeometryLoadModeXfer to_xfer(GeometryLoadMode mode);
GeometryLoadMode from_xfer(GeometryLoadModeXfer mode);
GeometryLoadThresholdXfer to_xfer(GeometryLoadThreshold threshold);
GeometryLoadThreshold from_xfer(GeometryLoadThresholdXfer threshold);

// ---------------------------------------------------------------------------
// Timestamps of server answers
//
// The wire timestamp is seconds since 1970-01-01T00:00:00 UTC and
// nanoseconds; the text is "2024-05-01T08:15:42.500" in UTC without an
// offset, the fraction left out for a whole second and otherwise 3, 6 or
// 9 digits. A null pointer is an absent timestamp.

// Throws ConversionFault "Timestamp field is set" (absent) or "we send
// correct time values" (outside the calendar, or nanoseconds that only a
// leap second may carry on another second).
std::string formatted_timestamp(const google::protobuf::Timestamp* time);

// As formatted_timestamp, the date-time itself; the second refusal reads
// "Out of bounds timestamp".
UtcDateTime timestamp(const google::protobuf::Timestamp* time);

// The text form back to the wire; throws ConversionFault "A valid
// timestamp string" for a text not of that form.
google::protobuf::Timestamp from_timestamp_string(std::string_view text);

// ---------------------------------------------------------------------------
// Small geometry records of server answers

namespace geometry_types {

using Point3 = geometry::Point;

struct Point2 {
  double x = 0;
  double y = 0;
  bool operator==(const Point2&) const = default;
};

struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
  bool operator==(const Color&) const = default;
};

struct Segment3 {
  Point3 origin;
  Point3 destination;
  bool operator==(const Segment3&) const = default;
};

struct Triangle3 {
  Point3 a;
  Point3 b;
  Point3 c;
  bool operator==(const Triangle3&) const = default;
};

struct Rectangle2 {
  Point2 p1;
  Point2 p2;
  bool operator==(const Rectangle2&) const = default;
};

struct Segment3WithColor {
  Segment3 segment;
  Color color;
  bool operator==(const Segment3WithColor&) const = default;
};

struct TriangleWithColor {
  Triangle3 triangle;
  Color color;
  bool operator==(const TriangleWithColor&) const = default;
};

// Every member must be present; a missing one throws ConversionFault with
// its field's text ("origin field is set", "Field `p1` is Some", ...). The
// outer member of a coloured record is tested first, then its points, then
// the colour.
Color from_wire(const wire::Color& color);
Segment3 from_wire(const wire::Segment3& segment);
Triangle3 from_wire(const wire::Triangle3& triangle);
Rectangle2 from_wire(const wire::Rectangle2& rectangle);
Segment3WithColor from_wire(const wire::Segment3WithColor& segment);
TriangleWithColor from_wire(const wire::TriangleWithColor& triangle);

}  // namespace geometry_types

}  // namespace qvo::client
