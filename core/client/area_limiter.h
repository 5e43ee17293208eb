// Spatial selections of requests: the caller's AreaLimiterXfer and the
// server's wire AreaLimiter, in both directions.
//
// Towards the server the selection can be given by reference (a polygon
// feature on the server, a polygon file); get_area_limiter resolves such a
// reference into coordinates, which may take a download of its own:
//
//   auto limiter = get_area_limiter(stable_client, request.area_limiter.value());
//   if (!limiter) return unexpected(std::move(limiter).error());
//   *wire_request.mutable_area_limiter() = std::move(*limiter);
//
// Back from the server (a stored query filter, say) the selection always
// holds coordinates; the conversions from the wire are total apart from a
// missing selection or box corner, which are faults of the answer.
#pragma once

#include <optional>
#include <vector>

#include "bridge/spatial.h"
#include "core/base/error_report.h"
#include "core/network/wire/area_limiter.pb.h"
#include "core/network/wire/srs.pb.h"

namespace qvo::client {

class QvoStableClient;

// --- From the wire -------------------------------------------------------------

// Throws ConversionFault("Field `selection` should be set.") without a
// selection, and the box conversion's fault for a box without a corner.
QVO3::AreaLimiterXfer area_limiter_from_wire(wire::AreaLimiter&& limiter);
QVO3::XferBoxOrPolygon selection_from_wire(const wire::AreaLimiter& limiter);
// A polygon read back no longer knows where it came from: its origin is the
// feature id -1 and its rings lie at z 0.
QVO3::PolygonXfer polygon_from_wire(const wire::ExtensiblePolygon& polygon);
QVO3::RequestSrsXfer request_srs_from_wire(wire::RequestSrs&& srs);

// --- To the wire ---------------------------------------------------------------

// Fails with an error report when an EPSG code is not a decimal number.
Outcome<wire::RequestSrs> request_srs_to_wire(const QVO3::RequestSrsXfer& srs);
// The rings as given (not closed); a height limitation only when both
// bounds are given. Where the polygon came from is dropped.
wire::ExtensiblePolygon polygon_to_wire(const QVO3::PolygonXfer& polygon);
// Sets the one-of `selection` of `out`.
void selection_to_wire(const QVO3::XferBoxOrPolygon& selection, wire::AreaLimiter& out);

// Closes a ring: appends its first point when the last differs from it in
// x or y (NaN counts as different). An empty ring stays empty.
void close_ring(std::vector<QVO3::Point2_f64>& ring);

// The closed 2-D rings of a polygon selection: the rings given directly,
// else those of the feature or file it names. `srs` is the selection's
// reference, in which a polygon feature is downloaded.
Outcome<std::vector<std::vector<QVO3::Point2_f64>>> get_polygons(QvoStableClient& client,
                                                                 const QVO3::PolygonXfer& polygon,
                                                                 const std::optional<QVO3::RequestSrsXfer>& srs);

// The wire form of a selection; `client` serves the download of a polygon
// given by feature id. The record is not changed.
Outcome<wire::AreaLimiter> get_area_limiter(QvoStableClient& client, const QVO3::AreaLimiterXfer& limiter);

}  // namespace qvo::client
