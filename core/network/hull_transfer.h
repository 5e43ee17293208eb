// Geometry hulls moved as streams: the hull upload
// (upload_hull_for_latest_geometry) and the hull's GeoJSON text
// (get_latest_hull_geojson).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/base/result.h"
#include "core/network/call_layer.h"
#include "core/base/status.h"
#include "core/network/upload.h"
#include "core/network/wire/buffers.pb.h"
#include "core/network/wire/features.pb.h"
#include "core/network/wire/transfers.pb.h"

namespace qvo::net {

// A UUID's 16 bytes in their standard order, as they travel.
using UuidBytes = std::array<std::uint8_t, 16>;

// What opens a hull upload. `stream_id` also closes it and marks every
// buffer between: the frames of one geometry all carry its id.
struct HullUploadHeader {
  std::int64_t geometry_id = 0;
  wire::FeatureType feature_type = wire::FeatureType_PointSet;
  UuidBytes stream_id{};
  // The collection the hull geometry belongs to; none when absent.
  std::optional<UuidBytes> collection;
};

// One buffer of the hull geometry, as the sender flushes it.
using HullBuffer = std::variant<wire::PointBuffer, wire::PrimitiveBuffer>;

wire::UploadHullForGeometryStream hull_header_message(const HullUploadHeader& header);
// The buffer as the stream's frame, its `id` set to the stream's.
wire::UploadHullForGeometryStream hull_buffer_message(HullBuffer buffer, const UuidBytes& stream_id);
wire::UploadHullForGeometryStream hull_footer_message(const UuidBytes& stream_id);

// Uploads a hull on a started upload_hull_for_latest_geometry call: the
// header, the buffers that `produce` yields in its order, the footer.
// `produce()` returns Result<std::optional<HullBuffer>, E>: the next buffer,
// an empty optional after the last, or its failure, which cancels the call
// (see send_upload). The answer is the GeometryHull the server stored.
template <class Produce>
auto upload_hull(ClientStream<wire::UploadHullForGeometryStream, wire::GeometryHull> stream,
                 const HullUploadHeader& header, Produce&& produce) {
  using E = typename std::invoke_result_t<Produce&>::error_type;
  using Frame = std::optional<wire::UploadHullForGeometryStream>;
  enum class Next { Header, Buffer, Done };
  Next next = Next::Header;
  return send_upload(std::move(stream), [&]() -> Result<Frame, E> {
    switch (next) {
      case Next::Header:
        next = Next::Buffer;
        return Frame(hull_header_message(header));
      case Next::Buffer: {
        auto buffer = produce();
        if (!buffer) return unexpected(std::move(buffer).error());
        if (buffer->has_value()) return Frame(hull_buffer_message(std::move(**buffer), header.stream_id));
        next = Next::Done;
        return Frame(hull_footer_message(header.stream_id));
      }
      case Next::Done:
        break;
    }
    return Frame();
  });
}

// The hull's GeoJSON text: the chunks of every message joined in arrival
// order without separator; an answer without messages is the empty text.
Result<std::string, Status> read_hull_geojson(ServerStream<wire::GetHullGeoJsonResponse> stream);

}  // namespace qvo::net
