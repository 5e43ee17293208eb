#include "core/conversions/model_conversions.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "core/base/log.h"

namespace qvo::net {

namespace {

ErrorReport missing(std::string_view record, std::string_view field) {
  return ErrorReport(fmt::format("Missing field `{}` of `{}`", field, record));
}

geometry::ColorNoAlpha color_from_wire(const wire::ColorNoAlpha& color) {
  return geometry::ColorNoAlpha{color.r(), color.g(), color.b()};
}

// An absent colour message gives black, as the server's default colour does.
template <class Message>
geometry::ColorNoAlpha optional_color(bool present, const Message& color) {
  return present ? color_from_wire(color) : geometry::ColorNoAlpha{0.0F, 0.0F, 0.0F};
}

template <geometry::Primitive P>
Outcome<P> primitive_from_wire(const wire::Primitive& primitive) {
  constexpr std::size_t count = geometry::PrimitiveTraits<P>::kCount;
  const auto& indices = primitive.indices();
  if (static_cast<std::size_t>(indices.size()) != count) {
    return unexpected(ErrorReport(fmt::format("Field `indices` of `Primitive` holds {} entries, a {} needs {}",
                                              indices.size(), geometry::PrimitiveTraits<P>::kName, count)));
  }
  P out;
  for (std::size_t i = 0; i < count; ++i) out.vertices[i] = indices[static_cast<int>(i)];
  return out;
}

geometry::Vec3 axis_from_wire(bool present, const wire::Point& axis) {
  if (!present) return geometry::Vec3{0.0, 0.0, 0.0};
  return geometry::Vec3{axis.x(), axis.y(), axis.z()};
}

geometry::PointI64 grid_point_from_wire(bool present, const wire::GridPoint& point) {
  if (!present) return geometry::PointI64{0, 0, 0};
  return geometry::PointI64{point.u(), point.v(), point.w()};
}

// The table of attribute value members. `Value` is the wire record either
// as an rvalue (strings moved out) or as a const reference (copied).
template <class Value>
Outcome<geometry::ObjectAttributeValue> value_from_wire(Value&& value, bool warn_when_empty) {
  using V = geometry::ObjectAttributeValue;
  switch (value.value_case()) {
    case wire::AttributeValue::kIntValue:
      return V{V::Integer{value.int_value()}};
    case wire::AttributeValue::kFloatValue:
      return V{V::Float{value.float_value()}};
    case wire::AttributeValue::kBoolValue:
      return V{V::Bool{value.bool_value()}};
    case wire::AttributeValue::kStringValue:
      if constexpr (std::is_rvalue_reference_v<Value&&> && !std::is_const_v<std::remove_reference_t<Value>>) {
        return V{V::String{std::move(*value.mutable_string_value())}};
      } else {
        return V{V::String{value.string_value()}};
      }
    case wire::AttributeValue::kColorValue: {
      const wire::Color& color = value.color_value();
      return V{V::Color{geometry::Color{color.a(), color.r(), color.g(), color.b()}}};
    }
    case wire::AttributeValue::kTimeValue: {
      auto time = timestamp_from_wire(value.time_value());
      if (!time) return unexpected(std::move(time).error().context("Invalid field `time_value` of `AttributeValue`"));
      return V{V::TimeStamp{*time}};
    }
    case wire::AttributeValue::kNotSet:
      return V{V::NotSet{}};
    case wire::AttributeValue::VALUE_NOT_SET:
      break;
  }
  if (warn_when_empty) QVO_WARN(kModelConversionsTarget, "Received a unknown value for `AttributeValue`");
  return V{V::NotSet{}};
}

}  // namespace

// --- Points and shapes

geometry::Point point_from_wire(const wire::Point& point) { return geometry::Point{point.x(), point.y(), point.z()}; }

geometry::Point point_from_wire(const wire::Point3& point) { return geometry::Point{point.x(), point.y(), point.z()}; }

geometry::Vec3 vector_from_wire(const wire::Vector3& vector) {
  return geometry::Vec3{vector.x(), vector.y(), vector.z()};
}

wire::Point point_to_wire(const geometry::Point& point) {
  wire::Point out;
  out.set_x(point.x);
  out.set_y(point.y);
  out.set_z(point.z);
  return out;
}

std::vector<geometry::Point> points_from_wire(const wire::Polygon2& polygon) {
  std::vector<geometry::Point> out;
  out.reserve(static_cast<std::size_t>(polygon.points_size()));  // decoded already
  for (const wire::Point2& point : polygon.points()) out.push_back(geometry::Point{point.x(), point.y(), 0.0});
  return out;
}

wire::Polygon2 polygon2_to_wire(std::span<const geometry::Point> points) {
  wire::Polygon2 out;
  out.mutable_points()->Reserve(static_cast<int>(std::min<std::size_t>(points.size(), INT32_MAX)));
  for (const geometry::Point& point : points) {
    wire::Point2* added = out.add_points();
    added->set_x(point.x);
    added->set_y(point.y);
  }
  return out;
}

std::vector<geometry::Point> points_from_wire(const wire::LineString3& line) {
  std::vector<geometry::Point> out;
  out.reserve(static_cast<std::size_t>(line.value_size()));  // decoded already
  for (const wire::Point3& point : line.value()) out.push_back(point_from_wire(point));
  return out;
}

Outcome<geometry::Ray3> ray_from_wire(const wire::Ray3& ray) {
  if (!ray.has_origin()) return unexpected(missing("Ray3", "origin"));
  if (!ray.has_direction()) return unexpected(missing("Ray3", "direction"));
  return geometry::Ray3{point_from_wire(ray.origin()), vector_from_wire(ray.direction())};
}

Outcome<geometry::Segment3> segment_from_wire(const wire::Segment3& segment) {
  if (!segment.has_origin()) return unexpected(missing("Segment3", "origin"));
  if (!segment.has_destination()) return unexpected(missing("Segment3", "destination"));
  return geometry::Segment3{point_from_wire(segment.origin()), point_from_wire(segment.destination())};
}

Outcome<geometry::Triangle3> triangle_from_wire(const wire::Triangle3& triangle) {
  if (!triangle.has_a()) return unexpected(missing("Triangle3", "a"));
  if (!triangle.has_b()) return unexpected(missing("Triangle3", "b"));
  if (!triangle.has_c()) return unexpected(missing("Triangle3", "c"));
  return geometry::Triangle3{point_from_wire(triangle.a()), point_from_wire(triangle.b()),
                             point_from_wire(triangle.c())};
}

Outcome<geometry::BoundingBox> bounding_box_from_wire(const wire::BoundingBox& box) {
  if (!box.has_o()) return unexpected(missing("BoundingBox", "o"));
  if (!box.has_u()) return unexpected(missing("BoundingBox", "u"));
  if (!box.has_v()) return unexpected(missing("BoundingBox", "v"));
  if (!box.has_w()) return unexpected(missing("BoundingBox", "w"));
  return geometry::BoundingBox{point_from_wire(box.o()), axis_from_wire(true, box.u()), axis_from_wire(true, box.v()),
                               axis_from_wire(true, box.w())};
}

// --- Primitives

Outcome<geometry::Triangle> triangle_from_wire(const wire::Primitive& primitive) {
  return primitive_from_wire<geometry::Triangle>(primitive);
}

Outcome<geometry::LineSegment> line_segment_from_wire(const wire::Primitive& primitive) {
  return primitive_from_wire<geometry::LineSegment>(primitive);
}

Outcome<geometry::Tetrahedron> tetrahedron_from_wire(const wire::Primitive& primitive) {
  return primitive_from_wire<geometry::Tetrahedron>(primitive);
}

// --- Grid metadata

Outcome<geometry::GridOrientation> grid_orientation_from_wire(const wire::GridOrientation& orientation) {
  if (!orientation.has_du()) return unexpected(missing("GridOrientation", "du"));
  if (!orientation.has_dv()) return unexpected(missing("GridOrientation", "dv"));
  if (!orientation.has_dw()) return unexpected(missing("GridOrientation", "dw"));
  auto checked =
      geometry::GridOrientation::create(axis_from_wire(true, orientation.du()), axis_from_wire(true, orientation.dv()),
                                        axis_from_wire(true, orientation.dw()));
  if (!checked) {
    auto report = std::move(checked).error();
    const std::string cause = report.message();
    return unexpected(std::move(report).context("Fields `du`, `dv`, `dw` of `GridOrientation` refused: " + cause));
  }
  return *checked;
}

geometry::GridOrientation grid_orientation_from_extras(const wire::GridExtras& extras) {
  const bool present = extras.has_orientation();
  const wire::GridOrientation& orientation = extras.orientation();
  return geometry::GridOrientation{axis_from_wire(present && orientation.has_du(), orientation.du()),
                                   axis_from_wire(present && orientation.has_dv(), orientation.dv()),
                                   axis_from_wire(present && orientation.has_dw(), orientation.dw())};
}

geometry::GridBound grid_bound_from_extras(const wire::GridExtras& extras) {
  const bool present = extras.has_bounds();
  const wire::GridBound& bounds = extras.bounds();
  return geometry::GridBound{grid_point_from_wire(present && bounds.has_lower(), bounds.lower()),
                             grid_point_from_wire(present && bounds.has_upper(), bounds.upper())};
}

Outcome<std::optional<geometry::RegionFlags>> region_flags_from_extras(const wire::GridExtras& extras) {
  if (!extras.has_region_flags_header()) return std::optional<geometry::RegionFlags>();
  auto flags = region_flags_from_wire(extras.region_flags_header());
  if (!flags) {
    auto report = std::move(flags).error();
    const std::string cause = report.message();
    return unexpected(std::move(report).context("Field `region_flags_header` of `GridExtras` refused: " + cause));
  }
  return std::optional<geometry::RegionFlags>(std::move(*flags));
}

Outcome<geometry::FullSplitNode> split_node_from_wire(const wire::FullSplitNode& node) {
  constexpr std::size_t slots = geometry::kCornerSlots;
  const auto& cells = node.shifted_cells();
  if (static_cast<std::size_t>(cells.size()) < slots) {
    return unexpected(ErrorReport(fmt::format(
        "Field `shifted_cells` of `FullSplitNode` holds {} entries, at least {} are needed", cells.size(), slots)));
  }
  geometry::FullSplitNode out;
  out.vertex_index = static_cast<std::size_t>(node.vertex_index());
  out.destination = node.has_destination() ? point_from_wire(node.destination()) : geometry::Point{0.0, 0.0, 0.0};
  for (std::size_t i = 0; i < slots; ++i) out.shifted_cells[i] = cells[static_cast<int>(i)];
  return out;
}

wire::FullSplitNode split_node_to_wire(const geometry::FullSplitNode& node) {
  wire::FullSplitNode out;
  out.set_vertex_index(node.vertex_index);
  *out.mutable_destination() = point_to_wire(node.destination);
  for (const bool shifted : node.shifted_cells) out.add_shifted_cells(shifted);
  return out;
}

// --- Time stamps

Outcome<UtcDateTime> timestamp_from_wire(const google::protobuf::Timestamp& time) {
  const std::int64_t seconds = time.seconds();
  const std::int32_t nanos = time.nanos();
  if (nanos < 0 || static_cast<std::uint32_t>(nanos) > kMaxNanosecond) {
    return unexpected(
        ErrorReport(fmt::format("Field `nanos` of `Timestamp` is {}, allowed are 0 to {}", nanos, kMaxNanosecond)));
  }
  // The second of the day, floored: -1 is 23:59:59 of the day before.
  const std::int64_t of_day = ((seconds % 86400) + 86400) % 86400;
  if (static_cast<std::uint32_t>(nanos) >= kNanosPerSecond && of_day % 60 != 59) {
    return unexpected(ErrorReport(
        fmt::format("Field `nanos` of `Timestamp` is {}, a leap second, but second {} of its day is not the last "
                    "of a minute",
                    nanos, of_day)));
  }
  auto out = utc_from_unix(seconds, static_cast<std::uint32_t>(nanos));
  if (!out) {
    return unexpected(
        ErrorReport(fmt::format("Field `seconds` of `Timestamp` is {}, outside the calendar's range", seconds)));
  }
  return *out;
}

google::protobuf::Timestamp timestamp_to_wire(const UtcDateTime& time) {
  google::protobuf::Timestamp out;
  out.set_seconds(unix_seconds(time));
  // Valid times keep at most 1,999,999,999, which an int32 holds.
  out.set_nanos(static_cast<std::int32_t>(std::min(time.nanosecond, kMaxNanosecond)));
  return out;
}

// --- Attribute values

Outcome<geometry::ObjectAttributeValue> attribute_value_from_wire(wire::AttributeValue&& value) {
  return value_from_wire(std::move(value), true);
}

Outcome<geometry::ObjectAttributeValue> attribute_value_from_wire(const wire::AttributeValue& value) {
  return value_from_wire(value, false);
}

wire::AttributeValue attribute_value_to_wire(const geometry::ObjectAttributeValue& value) {
  return attribute_value_to_wire_with(value, [](const UtcDateTime& time) { return timestamp_to_wire(time); });
}

Outcome<geometry::ObjectAttribute> attribute_from_wire(wire::FeatureAttribute&& attribute) {
  geometry::ObjectAttributeKey key = geometry::key_from_text(attribute.name());
  if (!attribute.has_value()) return geometry::ObjectAttribute{std::move(key), geometry::ObjectAttributeValue{}};
  auto value = attribute_value_from_wire(std::move(*attribute.mutable_value()));
  if (!value) {
    auto report = std::move(value).error();
    const std::string cause = report.message();
    return unexpected(std::move(report).context(
        fmt::format("Field `value` of `FeatureAttribute` \"{}\" refused: {}", attribute.name(), cause)));
  }
  return geometry::ObjectAttribute{std::move(key), std::move(*value)};
}

Outcome<geometry::ObjectAttributeValue> attribute_value_from_wire(const wire::FeatureAttribute& attribute) {
  if (!attribute.has_value()) return geometry::ObjectAttributeValue{};
  return attribute_value_from_wire(wire::AttributeValue(attribute.value()));
}

wire::FeatureAttribute attribute_to_wire(const geometry::ObjectAttributeKey& key,
                                         const geometry::ObjectAttributeValue& value) {
  wire::FeatureAttribute out;
  out.set_name(geometry::key_to_text(key));
  out.set_id(0);
  *out.mutable_value() = attribute_value_to_wire(value);
  return out;
}

// --- Colour maps

geometry::ColormapQuantum convert_colormapquantum(const wire::ColormapQuantum& quantum) {
  geometry::ColormapQuantum out;
  out.value = quantum.value();
  out.label = quantum.label();
  out.ordering = quantum.ordering();
  out.color = optional_color(quantum.has_color(), quantum.color());
  return out;
}

namespace {

Outcome<geometry::Colormap> colormap_from_wire(const wire::ColormapDesc& desc, geometry::Segments segments) {
  if (desc.matcher_case() != wire::ColormapDesc::kRegex) return unexpected(missing("ColormapDesc", "regex"));
  return geometry::Colormap(desc.id(), desc.name(), optional_color(desc.has_nodata_color(), desc.nodata_color()),
                            desc.regex(), static_cast<std::int64_t>(desc.web_access_level()),
                            desc.nodata_is_transparent(), std::move(segments));
}

}  // namespace

Outcome<geometry::Colormap> convert_colormap_with_quanta(
    const wire::ColormapDesc& desc, const google::protobuf::RepeatedPtrField<wire::ColormapQuantum>& quanta) {
  geometry::Segments::Quanta converted;
  converted.quanta.reserve(static_cast<std::size_t>(quanta.size()));  // decoded already
  for (const wire::ColormapQuantum& quantum : quanta) converted.quanta.push_back(convert_colormapquantum(quantum));
  return colormap_from_wire(desc, geometry::Segments{std::move(converted)});
}

Outcome<geometry::Colormap> convert_colormap_with_segments(
    const wire::ColormapDesc& desc, const google::protobuf::RepeatedPtrField<wire::ColormapSegment>& segments) {
  geometry::Segments::Intervals converted;
  converted.intervals.reserve(static_cast<std::size_t>(segments.size()));  // decoded already
  for (const wire::ColormapSegment& segment : segments) {
    converted.intervals.push_back(
        geometry::ColormapInterval{segment.to_value(), optional_color(segment.has_to_color(), segment.to_color())});
  }
  return colormap_from_wire(desc, geometry::Segments{std::move(converted)});
}

geometry::Region region_from_wire(const wire::Region& region) {
  return geometry::Region{region.region_name(), region.position()};
}

wire::Region region_to_wire(const geometry::Region& region) {
  wire::Region out;
  out.set_region_name(region.region_name);
  out.set_position(region.position);
  return out;
}

Outcome<geometry::RegionFlags> region_flags_from_wire(const wire::RegionFlagsHeader& header) {
  std::vector<geometry::Region> regions;
  regions.reserve(static_cast<std::size_t>(header.regions_size()));  // already decoded
  for (const wire::Region& region : header.regions()) regions.push_back(region_from_wire(region));
  return geometry::RegionFlags::from_metadata(std::move(regions), header.flag_esize(), header.flag_offset(),
                                              header.flag_bit_length());
}

wire::RegionFlagsHeader region_flags_to_wire(const geometry::RegionFlags& flags) {
  wire::RegionFlagsHeader out;
  out.set_flag_esize(flags.flag_esize());
  for (const geometry::Region& region : flags.regions()) *out.add_regions() = region_to_wire(region);
  out.set_flag_offset(flags.flag_offset());
  out.set_flag_bit_length(flags.flag_bit_length());
  return out;
}

wire::SGridPropAlignment to_wire(geometry::PropAlignment alignment) {
  return alignment == geometry::PropAlignment::Cell ? wire::CellAligned : wire::PointAligned;
}

std::optional<geometry::PropAlignment> prop_alignment_from_wire(int wire_value) {
  switch (wire_value) {
    case wire::PointAligned:
      return geometry::PropAlignment::Point;
    case wire::CellAligned:
      return geometry::PropAlignment::Cell;
    default:
      return std::nullopt;
  }
}

}  // namespace qvo::net
