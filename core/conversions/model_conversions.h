// Conversions between the wire records of the server protocol and the
// geometry model's records: points and shapes, primitive index lists, grid
// metadata (orientation, index bound, region flags, split nodes), attribute
// values of features, stored spatial references and colour maps.
//
// Every conversion is a function of its input alone. Values are copied as
// they are: nothing scales, reorders or rounds a coordinate. A wire record
// that lacks a member the model needs, carries an index list of the wrong
// length, an orientation the model refuses or a time outside the model's
// calendar is not converted: the result is an error report naming the
// record and the field, e.g. "Missing field `origin` of `Ray3`".
//
// Attribute values come in two forms. The overloads taking an rvalue
// consume the wire record (strings are moved) and log the warning
// "Received a unknown value for `AttributeValue`" when no member of its
// value is set; the overloads taking a const reference leave the record
// untouched, copy strings and stay silent. Both give `NotSet` then.
#pragma once

#include <google/protobuf/repeated_ptr_field.h>
#include <google/protobuf/timestamp.pb.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/timestamp.h"
#include "core/base/error_report.h"
#include "core/geometry/color/color_maps.h"
#include "core/geometry/common/object_attribute.h"
#include "core/geometry/grids/grid_bound.h"
#include "core/geometry/grids/grid_orientation.h"
#include "core/geometry/grids/region_flags.h"
#include "core/geometry/primitives/point.h"
#include "core/geometry/primitive_based/primitives.h"
#include "core/geometry/primitives/primitives.h"
#include "core/geometry/primitives/ray.h"
#include "core/geometry/s_grids/prop_alignment.h"
#include "core/geometry/s_grids/split_nodes.h"
#include "core/network/wire/buffers.pb.h"
#include "core/network/wire/colors.pb.h"
#include "core/network/wire/common.pb.h"
#include "core/network/wire/features.pb.h"
#include "core/network/wire/grids.pb.h"

namespace qvo::net {

// Log target of the conversions' warnings.
inline constexpr std::string_view kModelConversionsTarget = "qvo_network::model_conversions";

// --- Points and shapes.

geometry::Point point_from_wire(const wire::Point& point);
geometry::Point point_from_wire(const wire::Point3& point);
geometry::Vec3 vector_from_wire(const wire::Vector3& vector);
wire::Point point_to_wire(const geometry::Point& point);

// (x, y) becomes (x, y, 0), in order.
std::vector<geometry::Point> points_from_wire(const wire::Polygon2& polygon);
// z is dropped.
wire::Polygon2 polygon2_to_wire(std::span<const geometry::Point> points);
std::vector<geometry::Point> points_from_wire(const wire::LineString3& line);

// `origin` and `direction` are required.
Outcome<geometry::Ray3> ray_from_wire(const wire::Ray3& ray);
// `origin` and `destination` are required.
Outcome<geometry::Segment3> segment_from_wire(const wire::Segment3& segment);
// `a`, `b` and `c` are required.
Outcome<geometry::Triangle3> triangle_from_wire(const wire::Triangle3& triangle);
// `o`, `u`, `v` and `w` are required.
Outcome<geometry::BoundingBox> bounding_box_from_wire(const wire::BoundingBox& box);

// --- Primitives: exactly 3, 2 and 4 entries of `indices`, in order.

Outcome<geometry::Triangle> triangle_from_wire(const wire::Primitive& primitive);
Outcome<geometry::LineSegment> line_segment_from_wire(const wire::Primitive& primitive);
Outcome<geometry::Tetrahedron> tetrahedron_from_wire(const wire::Primitive& primitive);

// --- Grid metadata.

// All three axes are required; the model's check refuses a zero axis and
// two axes in the same or the opposite direction.
Outcome<geometry::GridOrientation> grid_orientation_from_wire(const wire::GridOrientation& orientation);
// Unchecked: an axis (or the whole orientation) that is absent is zero.
geometry::GridOrientation grid_orientation_from_extras(const wire::GridExtras& extras);
// An absent bound or corner gives (0, 0, 0) for the triples concerned.
geometry::GridBound grid_bound_from_extras(const wire::GridExtras& extras);
// Nothing without a header; otherwise region flags with the header's
// regions and layout and no flag bytes. A header with element size 0 is
// refused by the model (no element could be addressed). Headers and
// regions on their own convert with `region_flags_from_wire` /
// `region_flags_to_wire` below.
Outcome<std::optional<geometry::RegionFlags>> region_flags_from_extras(const wire::GridExtras& extras);

// The destination is (0, 0, 0) when absent; the first eight of
// `shifted_cells` are the model's flags, further ones are ignored, fewer
// are refused.
Outcome<geometry::FullSplitNode> split_node_from_wire(const wire::FullSplitNode& node);
// Always with a destination and exactly eight flags.
wire::FullSplitNode split_node_to_wire(const geometry::FullSplitNode& node);

// --- Time stamps: seconds and nanoseconds since 1970-01-01 UTC.

// The date and second of day of the seconds (days are floored, so -1 is
// 1969-12-31 23:59:59). Refused: a date outside the model calendar's reach,
// negative nanoseconds or more than 1,999,999,999, and nanoseconds of
// 1,000,000,000 or more (a leap second) on a second that is not the 59th
// of its minute.
Outcome<UtcDateTime> timestamp_from_wire(const google::protobuf::Timestamp& time);
// The nanoseconds unchanged (a leap second keeps its 1e9 and more). The
// time must be a valid date-time, as every model value is.
google::protobuf::Timestamp timestamp_to_wire(const UtcDateTime& time);

// --- Attribute values.

Outcome<geometry::ObjectAttributeValue> attribute_value_from_wire(wire::AttributeValue&& value);
Outcome<geometry::ObjectAttributeValue> attribute_value_from_wire(const wire::AttributeValue& value);
// `NotSet` sets the member `not_set`: the record carries it, never an
// empty value.
wire::AttributeValue attribute_value_to_wire(const geometry::ObjectAttributeValue& value);

// The wire form of an attribute value of either set of types: the bridge's
// and the model's share their alternatives and differ only in the
// date-time, which `time_to_wire` turns into the wire's timestamp.
template <class Value, class TimeToWire>
wire::AttributeValue attribute_value_to_wire_with(const Value& value, TimeToWire&& time_to_wire) {
  wire::AttributeValue out;
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, typename Value::NotSet>) {
          out.mutable_not_set();
        } else if constexpr (std::is_same_v<T, typename Value::Integer>) {
          out.set_int_value(v.value);
        } else if constexpr (std::is_same_v<T, typename Value::Float>) {
          out.set_float_value(v.value);
        } else if constexpr (std::is_same_v<T, typename Value::String>) {
          out.set_string_value(v.value);
        } else if constexpr (std::is_same_v<T, typename Value::Bool>) {
          out.set_bool_value(v.value);
        } else if constexpr (std::is_same_v<T, typename Value::Color>) {
          wire::Color* color = out.mutable_color_value();
          color->set_a(v.value.a);
          color->set_r(v.value.r);
          color->set_g(v.value.g);
          color->set_b(v.value.b);
        } else {
          static_assert(std::is_same_v<T, typename Value::TimeStamp>);
          *out.mutable_time_value() = time_to_wire(v.value);
        }
      },
      value.value);
  return out;
}

// The key parsed from `name`, `id` dropped, the value `NotSet` (silently)
// when absent and the consuming conversion otherwise.
Outcome<geometry::ObjectAttribute> attribute_from_wire(wire::FeatureAttribute&& attribute);
// The value alone; a present value goes through the consuming conversion
// on a copy (so an empty one is logged).
Outcome<geometry::ObjectAttributeValue> attribute_value_from_wire(const wire::FeatureAttribute& attribute);
// `name` the key's text form, `id` 0, `value` always set.
wire::FeatureAttribute attribute_to_wire(const geometry::ObjectAttributeKey& key,
                                         const geometry::ObjectAttributeValue& value);
inline wire::FeatureAttribute attribute_to_wire(const geometry::ObjectAttribute& attribute) {
  return attribute_to_wire(attribute.first, attribute.second);
}

// --- Colour maps. An absent colour is (0, 0, 0); `id` of quanta and
// segments and `label` of segments are not kept; `updated_at` and
// `map_type` of the description are not used. The `regex` matcher of the
// description is required.

geometry::ColormapQuantum convert_colormapquantum(const wire::ColormapQuantum& quantum);
Outcome<geometry::Colormap> convert_colormap_with_quanta(
    const wire::ColormapDesc& desc, const google::protobuf::RepeatedPtrField<wire::ColormapQuantum>& quanta);
Outcome<geometry::Colormap> convert_colormap_with_segments(
    const wire::ColormapDesc& desc, const google::protobuf::RepeatedPtrField<wire::ColormapSegment>& segments);

// --- Region flags and S-grid property alignment.

// Regions one to one; the header carries the metadata of region flags (no
// bytes). A header with element size 0 is refused (InvalidRegionFlags).
geometry::Region region_from_wire(const wire::Region& region);
wire::Region region_to_wire(const geometry::Region& region);
Outcome<geometry::RegionFlags> region_flags_from_wire(const wire::RegionFlagsHeader& header);
wire::RegionFlagsHeader region_flags_to_wire(const geometry::RegionFlags& flags);

// The wire numbers the two alignments the other way round (PointAligned 0,
// CellAligned 1): the conversions go by name. An unknown wire value gives
// nothing.
wire::SGridPropAlignment to_wire(geometry::PropAlignment alignment);
std::optional<geometry::PropAlignment> prop_alignment_from_wire(int wire_value);

}  // namespace qvo::net
