#include "core/conversions/bridge_conversion.h"

#include <cstdint>
#include <stdexcept>

#include "bridge/xcodec.h"

namespace qvo::bridge {

namespace {

template <class E>
E unit_by_index(std::uint32_t index) {
  if (auto v = bridgecodec::unit_variant<E>(index)) return *v;
  // The core's enumerations are the bridge's; a gap means the two tables
  // drifted apart.
  throw std::logic_error("no bridge variant for index " + std::to_string(index));
}

template <class T, class F>
auto map_optional(const std::optional<T>& v, F f) -> std::optional<decltype(f(*v))> {
  if (!v) return std::nullopt;
  return f(*v);
}

template <class T, class F>
auto map_vector(const std::vector<T>& v, F f) {
  std::vector<decltype(f(v.front()))> out;
  out.reserve(v.size());
  for (const auto& e : v) out.push_back(f(e));
  return out;
}

QVO3::Point_f64 vec_to_bridge(const geometry::Vec3& v) { return {v.u, v.v, v.w}; }
geometry::Vec3 vec_from_bridge(const QVO3::Point_f64& p) { return {p.x, p.y, p.z}; }

}  // namespace

QVO3::ErrorKind to_bridge(client::ErrorKind kind) {
  return unit_by_index<QVO3::ErrorKind>(static_cast<std::uint32_t>(kind));
}

QVO3::TargetTypeXfer to_bridge(client::TargetTypeXfer type) {
  return unit_by_index<QVO3::TargetTypeXfer>(static_cast<std::uint32_t>(type));
}

QVO3::NodeLinkXfer to_bridge(const client::NodeLinkXfer& link) {
  QVO3::NodeLinkXfer out;
  out.id = link.id;
  out.ref_id = link.ref_id;
  out.target_type = to_bridge(link.target_type);
  out.parent_id = link.parent_id;
  out.owner_id = link.owner_id;
  out.sibling_rank = link.sibling_rank;
  return out;
}

QVO3::Point_f64 to_bridge(const geometry::Point& point) { return {point.x, point.y, point.z}; }

QVO3::BoundingBox to_bridge(const geometry::BoundingBox& box) {
  return {to_bridge(box.o), vec_to_bridge(box.u), vec_to_bridge(box.v), vec_to_bridge(box.w)};
}

QVO3::Triangle to_bridge(const geometry::Triangle& triangle) { return {triangle.vertices}; }

QVO3::AdditionalErrorData to_bridge(const client::AdditionalErrorData& data) {
  QVO3::AdditionalErrorData out;
  out.node_links = map_vector(data.node_links, [](const client::NodeLinkXfer& l) { return to_bridge(l); });
  out.feature_name = data.feature_name;
  out.id = data.feature_id;
  out.bounding_box = map_optional(data.bounding_box, [](const geometry::BoundingBox& b) { return to_bridge(b); });
  out.point = map_optional(data.point, [](const geometry::Point& p) { return to_bridge(p); });
  out.points = map_vector(data.points, [](const geometry::Point& p) { return to_bridge(p); });
  out.triangle = map_optional(data.triangle, [](const geometry::Triangle& t) { return to_bridge(t); });
  out.count = data.count;
  return out;
}

QVO3::SerializableError to_bridge(const client::SerializableError& error) {
  return QVO3::SerializableError(
      error.message, to_bridge(error.error_kind), error.error_back_trace,
      map_optional(error.additional_data, [](const client::AdditionalErrorData& d) { return to_bridge(d); }));
}

client::ErrorKind from_bridge(const QVO3::ErrorKind& kind) {
  return client::error_kind_from_index(static_cast<std::uint32_t>(kind.value.index()))
      .value_or(client::ErrorKind::Internal);
}

client::TargetTypeXfer from_bridge(const QVO3::TargetTypeXfer& type) {
  return static_cast<client::TargetTypeXfer>(type.value.index());
}

client::NodeLinkXfer from_bridge(const QVO3::NodeLinkXfer& link) {
  client::NodeLinkXfer out;
  out.id = link.id;
  out.ref_id = link.ref_id;
  out.target_type = from_bridge(link.target_type);
  out.parent_id = link.parent_id;
  out.owner_id = link.owner_id;
  out.sibling_rank = link.sibling_rank;
  return out;
}

geometry::Point from_bridge(const QVO3::Point_f64& point) { return {point.x, point.y, point.z}; }

geometry::BoundingBox from_bridge(const QVO3::BoundingBox& box) {
  return {from_bridge(box.o), vec_from_bridge(box.u), vec_from_bridge(box.v), vec_from_bridge(box.w)};
}

geometry::Triangle from_bridge(const QVO3::Triangle& triangle) { return {triangle.vertices}; }

client::AdditionalErrorData from_bridge(const QVO3::AdditionalErrorData& data) {
  client::AdditionalErrorData out;
  out.node_links = map_vector(data.node_links, [](const QVO3::NodeLinkXfer& l) { return from_bridge(l); });
  out.feature_name = data.feature_name;
  out.feature_id = data.id;
  out.bounding_box = map_optional(data.bounding_box, [](const QVO3::BoundingBox& b) { return from_bridge(b); });
  out.point = map_optional(data.point, [](const QVO3::Point_f64& p) { return from_bridge(p); });
  out.points = map_vector(data.points, [](const QVO3::Point_f64& p) { return from_bridge(p); });
  out.triangle = map_optional(data.triangle, [](const QVO3::Triangle& t) { return from_bridge(t); });
  out.count = data.count;
  return out;
}

client::SerializableError from_bridge(const QVO3::SerializableError& error) {
  client::SerializableError out;
  out.message = error.message;
  out.error_kind = from_bridge(error.error_kind);
  out.error_back_trace = error.error_back_trace;
  out.additional_data =
      map_optional(error.additional_data, [](const QVO3::AdditionalErrorData& d) { return from_bridge(d); });
  return out;
}

QVO3::Ray3_f64 to_bridge(const geometry::Ray3& ray) { return {to_bridge(ray.origin), vec_to_bridge(ray.direction)}; }

QVO3::Segment2_f64 to_bridge(const geometry::Segment2& segment) {
  return {{segment.origin.x, segment.origin.y}, {segment.destination.x, segment.destination.y}};
}

QVO3::Rectangle2_f64 to_bridge(const geometry::Rectangle2& rectangle) {
  return {to_bridge(rectangle.segment), rectangle.width};
}

geometry::Ray3 from_bridge(const QVO3::Ray3_f64& ray) {
  return {from_bridge(ray.origin), vec_from_bridge(ray.direction)};
}

geometry::Segment2 from_bridge(const QVO3::Segment2_f64& segment) {
  return {{segment.origin.x, segment.origin.y}, {segment.destination.x, segment.destination.y}};
}

geometry::Rectangle2 from_bridge(const QVO3::Rectangle2_f64& rectangle) {
  return {from_bridge(rectangle.segment), rectangle.width};
}

QVO3::Segment3_f64 to_bridge(const geometry::Segment3& segment) {
  return {to_bridge(segment.origin), to_bridge(segment.destination)};
}
QVO3::Triangle3_f64 to_bridge(const geometry::Triangle3& triangle) {
  return {to_bridge(triangle.a), to_bridge(triangle.b), to_bridge(triangle.c)};
}
geometry::Segment3 from_bridge(const QVO3::Segment3_f64& segment) {
  return {from_bridge(segment.origin), from_bridge(segment.destination)};
}
geometry::Triangle3 from_bridge(const QVO3::Triangle3_f64& triangle) {
  return {from_bridge(triangle.a), from_bridge(triangle.b), from_bridge(triangle.c)};
}

}  // namespace qvo::bridge
