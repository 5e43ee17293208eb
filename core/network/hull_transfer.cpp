#include "core/network/hull_transfer.h"

namespace qvo::net {
namespace {

std::string uuid_text(const UuidBytes& uuid) { return std::string(uuid.begin(), uuid.end()); }

}  // namespace

wire::UploadHullForGeometryStream hull_header_message(const HullUploadHeader& header) {
  wire::UploadHullForGeometryStream message;
  auto& frame = *message.mutable_header();
  frame.set_geometry_id(header.geometry_id);
  frame.set_feature_type(header.feature_type);
  frame.set_id(uuid_text(header.stream_id));
  if (header.collection) frame.set_belongs_to_collection(uuid_text(*header.collection));
  return message;
}

wire::UploadHullForGeometryStream hull_buffer_message(HullBuffer buffer, const UuidBytes& stream_id) {
  wire::UploadHullForGeometryStream message;
  if (auto* points = std::get_if<wire::PointBuffer>(&buffer)) {
    points->set_id(uuid_text(stream_id));
    *message.mutable_point_buffer() = std::move(*points);
  } else {
    auto& primitives = std::get<wire::PrimitiveBuffer>(buffer);
    primitives.set_id(uuid_text(stream_id));
    *message.mutable_primitive_buffer() = std::move(primitives);
  }
  return message;
}

wire::UploadHullForGeometryStream hull_footer_message(const UuidBytes& stream_id) {
  wire::UploadHullForGeometryStream message;
  message.mutable_footer()->set_id(uuid_text(stream_id));
  return message;
}

Result<std::string, Status> read_hull_geojson(ServerStream<wire::GetHullGeoJsonResponse> stream) {
  std::string text;
  for (;;) {
    auto item = stream.next();
    if (!item) return unexpected(std::move(item).error());
    if (!item->has_value()) return text;
    text += (*item)->hull_geo_json();
  }
}

}  // namespace qvo::net
