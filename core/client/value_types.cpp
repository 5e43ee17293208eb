#include "core/client/value_types.h"

#include <google/protobuf/timestamp.pb.h>

#include "core/base/conversion_fault.h"
#include "core/network/wire/common.pb.h"
#include "core/network/wire/sections.pb.h"

namespace qvo::client {
namespace {

constexpr std::array<std::string_view, kFileformatCount> kFileformatNames = {{
#define QVO_FILEFORMAT_NAME(name) #name,
    QVO_FILEFORMATS(QVO_FILEFORMAT_NAME)
#undef QVO_FILEFORMAT_NAME
}};

constexpr std::array<Fileformat, kFileformatCount> kFileformats = [] {
  std::array<Fileformat, kFileformatCount> out{};
  for (std::uint32_t i = 0; i < kFileformatCount; ++i) out[i] = static_cast<Fileformat>(i);
  return out;
}();

static_assert(static_cast<std::uint32_t>(Fileformat::QVOWEB) == 16);
static_assert(static_cast<std::uint32_t>(Fileformat::VTK) == kFileformatCount - 1);

}  // namespace

const std::array<Fileformat, kFileformatCount>& all_fileformats() { return kFileformats; }

std::string_view fileformat_name(Fileformat format) {
  const auto index = static_cast<std::uint32_t>(format);
  return index < kFileformatCount ? kFileformatNames[index] : std::string_view();
}

std::optional<Fileformat> fileformat_from_index(std::uint32_t index) {
  if (index >= kFileformatCount) return std::nullopt;
  return static_cast<Fileformat>(index);
}

std::string_view axis_name(Axis axis) {
  switch (axis) {
    case Axis::X:
      return "X";
    case Axis::Y:
      return "Y";
    case Axis::Z:
      return "Z";
  }
  return "";
}

std::optional<Axis> axis_from_index(std::uint32_t index) {
  if (index >= kAxisCount) return std::nullopt;
  return static_cast<Axis>(index);
}

// ---------------------------------------------------------------------------
// Load mode and threshold

std::string_view load_mode_name(GeometryLoadMode mode) {
  switch (mode) {
    case GeometryLoadMode::Full:
      return "Full";
    case GeometryLoadMode::Partial:
      return "Partial";
  }
  return "";
}

std::string_view load_mode_name(GeometryLoadModeXfer mode) { return load_mode_name(from_xfer(mode)); }

std::string_view load_threshold_name(GeometryLoadThreshold threshold) {
  switch (threshold) {
    case GeometryLoadThreshold::Contained:
      return "Contained";
    case GeometryLoadThreshold::Intersected:
      return "Intersected";
  }
  return "";
}

std::string_view load_threshold_name(GeometryLoadThresholdXfer threshold) {
  return load_threshold_name(from_xfer(threshold));
}

std::optional<GeometryLoadModeXfer> load_mode_xfer_from_index(std::uint32_t index) {
  if (index >= kGeometryLoadModeCount) return std::nullopt;
  return static_cast<GeometryLoadModeXfer>(index);
}

std::optional<GeometryLoadThresholdXfer> load_threshold_xfer_from_index(std::uint32_t index) {
  if (index >= kGeometryLoadThresholdCount) return std::nullopt;
  return static_cast<GeometryLoadThresholdXfer>(index);
}

GeometryLoadMode load_mode_from_wire(std::int32_t value) {
  switch (value) {
    case 0:
      return GeometryLoadMode::Partial;
    case 1:
      return GeometryLoadMode::Full;
    default:
      throw ConversionFault("Bad value");
  }
}

GeometryLoadModeXfer load_mode_xfer_from_wire(std::int32_t value) { return to_xfer(load_mode_from_wire(value)); }

GeometryLoadThreshold load_threshold_from_wire(std::int32_t value) {
  switch (value) {
    case 0:
      return GeometryLoadThreshold::Intersected;
    case 1:
      return GeometryLoadThreshold::Contained;
    default:
      throw ConversionFault("Bad value");
  }
}

GeometryLoadThresholdXfer load_threshold_xfer_from_wire(std::int32_t value) {
  return to_xfer(load_threshold_from_wire(value));
}

std::int32_t to_wire(GeometryLoadMode mode) { return mode == GeometryLoadMode::Partial ? 0 : 1; }
std::int32_t to_wire(GeometryLoadThreshold threshold) {
  return threshold == GeometryLoadThreshold::Intersected ? 0 : 1;
}

GeometryLoadModeXfer to_xfer(GeometryLoadMode mode) {
  return mode == GeometryLoadMode::Full ? GeometryLoadModeXfer::Full : GeometryLoadModeXfer::Partial;
}
GeometryLoadMode from_xfer(GeometryLoadModeXfer mode) {
  return mode == GeometryLoadModeXfer::Full ? GeometryLoadMode::Full : GeometryLoadMode::Partial;
}
GeometryLoadThresholdXfer to_xfer(GeometryLoadThreshold threshold) {
  return threshold == GeometryLoadThreshold::Contained ? GeometryLoadThresholdXfer::Contained
                                                       : GeometryLoadThresholdXfer::Intersected;
}
GeometryLoadThreshold from_xfer(GeometryLoadThresholdXfer threshold) {
  return threshold == GeometryLoadThresholdXfer::Contained ? GeometryLoadThreshold::Contained
                                                           : GeometryLoadThreshold::Intersected;
}

// ---------------------------------------------------------------------------
// Timestamps

namespace {

// The nanoseconds are read as unsigned: a negative count is as wrong as a
// too large one.
std::optional<UtcDateTime> date_time_of(const google::protobuf::Timestamp& time) {
  return utc_from_unix(time.seconds(), static_cast<std::uint32_t>(time.nanos()));
}

}  // namespace

std::string formatted_timestamp(const google::protobuf::Timestamp* time) {
  if (time == nullptr) throw ConversionFault("Timestamp field is set");
  const auto date_time = date_time_of(*time);
  if (!date_time) throw ConversionFault("we send correct time values");
  return format_timestamp(*date_time);
}

UtcDateTime timestamp(const google::protobuf::Timestamp* time) {
  if (time == nullptr) throw ConversionFault("Timestamp field is set");
  const auto date_time = date_time_of(*time);
  if (!date_time) throw ConversionFault("Out of bounds timestamp");
  return *date_time;
}

google::protobuf::Timestamp from_timestamp_string(std::string_view text) {
  const auto date_time = parse_timestamp(text, TimestampSyntax::Naive);
  if (!date_time) throw ConversionFault("A valid timestamp string");
  google::protobuf::Timestamp out;
  out.set_seconds(unix_seconds(*date_time));
  out.set_nanos(static_cast<std::int32_t>(date_time->nanosecond));
  return out;
}

// ---------------------------------------------------------------------------
// Geometry records

namespace geometry_types {
namespace {

Point3 point_of(const wire::Point3& p) { return Point3{p.x(), p.y(), p.z()}; }
Point2 point_of(const wire::Point2& p) { return Point2{p.x(), p.y()}; }

}  // namespace

Color from_wire(const wire::Color& color) { return Color{color.r(), color.g(), color.b(), color.a()}; }

Segment3 from_wire(const wire::Segment3& segment) {
  if (!segment.has_origin()) throw ConversionFault("origin field is set");
  if (!segment.has_destination()) throw ConversionFault("destination field is set");
  return Segment3{point_of(segment.origin()), point_of(segment.destination())};
}

Triangle3 from_wire(const wire::Triangle3& triangle) {
  if (!triangle.has_a()) throw ConversionFault("a field is set");
  if (!triangle.has_b()) throw ConversionFault("b field is set");
  if (!triangle.has_c()) throw ConversionFault("c field is set");
  return Triangle3{point_of(triangle.a()), point_of(triangle.b()), point_of(triangle.c())};
}

// The server's record numbers its corners from 0 (p0, p1) and carries the
// width of the cut besides; the record here names them p1 and p2.
Rectangle2 from_wire(const wire::Rectangle2& rectangle) {
  if (!rectangle.has_p0()) throw ConversionFault("Field `p1` is Some");
  if (!rectangle.has_p1()) throw ConversionFault("Field `p2` is Some");
  return Rectangle2{point_of(rectangle.p0()), point_of(rectangle.p1())};
}

Segment3WithColor from_wire(const wire::Segment3WithColor& segment) {
  if (!segment.has_segment()) throw ConversionFault("segment field is set");
  const Segment3 inner = from_wire(segment.segment());
  if (!segment.has_color()) throw ConversionFault("color field is set");
  return Segment3WithColor{inner, from_wire(segment.color())};
}

TriangleWithColor from_wire(const wire::TriangleWithColor& triangle) {
  if (!triangle.has_triangle()) throw ConversionFault("triangle field is set");
  const Triangle3 inner = from_wire(triangle.triangle());
  if (!triangle.has_color()) throw ConversionFault("color field is set");
  return TriangleWithColor{inner, from_wire(triangle.color())};
}

}  // namespace geometry_types

}  // namespace qvo::client
