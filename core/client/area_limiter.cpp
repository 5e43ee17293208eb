// Spatial selections of requests, both ways between the caller's records
// and the wire.
#include "core/client/area_limiter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "core/base/integer_text.h"
#include "core/base/conversion_fault.h"
#include "core/client/feature_records.h"
#include "core/client/qvo_stable_client.h"
#include "core/client/value_types.h"

namespace qvo::client {

namespace {

using Rings = std::vector<std::vector<QVO3::Point2_f64>>;

// Each ring reduced to (x, y) and closed.
Rings closed_rings(const std::vector<std::vector<QVO3::Point_f64>>& rings) {
  Rings out;
  out.reserve(rings.size());
  for (const auto& ring : rings) {
    std::vector<QVO3::Point2_f64> points;
    points.reserve(ring.size() + 1);
    for (const auto& p : ring) points.push_back(QVO3::Point2_f64{p.x, p.y});
    close_ring(points);
    out.push_back(std::move(points));
  }
  return out;
}

void ring_to_wire(const std::vector<QVO3::Point2_f64>& ring, wire::Polygon2* out) {
  for (const auto& p : ring) {
    auto* q = out->add_points();
    q->set_x(p.x);
    q->set_y(p.y);
  }
}

void limitation_to_wire(const std::optional<double>& z_min, const std::optional<double>& z_max,
                        wire::ExtensiblePolygon& out) {
  // With only one bound there is nothing the server could limit by.
  if (!z_min || !z_max) return;
  out.mutable_limitation()->set_z_min(*z_min);
  out.mutable_limitation()->set_z_max(*z_max);
}

// The rings of a polygon feature, downloaded as SFS+ text in the
// selection's reference. Properties are skipped: only the outline counts.
Outcome<Rings> feature_polygons(QvoStableClient& client, std::int64_t feature_id,
                                const std::optional<QVO3::RequestSrsXfer>& srs) {
  QVO3::DownloadSfsRequest request;
  request.feature_id = feature_id;
  request.skip_properties = true;
  request.requested_srs = srs;
  auto downloaded = client.download_feature_as_sfs(std::move(request));
  if (!downloaded) return unexpected(std::move(downloaded).error());
  if (downloaded->geometry.empty()) return unexpected(ErrorReport("No polygon data returned from server."));
  // The first text holds the outline; its rings come from the SFS+ reader,
  // which this client does not carry yet. Refuse rather than guess at the
  // text.
  return unexpected(ErrorReport("Reading a polygon feature's SFS+ text is not supported by this client"));
}

// The formats a polygon file can be read from.
bool has_polygon_reader(Fileformat format) {
  switch (format) {
    case Fileformat::SFS:
    case Fileformat::SFSPLUS:
    case Fileformat::GOCAD:
    case Fileformat::X3DOMBIN:
    case Fileformat::ISATIS:
    case Fileformat::OBJ:
    case Fileformat::STL:
    case Fileformat::GPKG:
    case Fileformat::SHP:
      return true;
    default:
      return false;
  }
}

// The rings of a polygon file. A format without a polygon reader is refused
// before the file is opened.
Outcome<Rings> file_polygons(const QVO3::FileParamsXfer& file) {
  const auto format = fileformat_from_index(static_cast<std::uint32_t>(file.file_format.value.index()));
  const std::string name(format ? fileformat_name(*format) : std::string_view());
  if (!format || !has_polygon_reader(*format)) {
    return unexpected(ErrorReport(name + " is an unsupported input format for a polygon"));
  }
  // The file readers are not part of this client yet.
  return unexpected(ErrorReport("Reading a polygon from a " + name + " file is not supported by this client"));
}

}  // namespace

// --- From the wire -------------------------------------------------------------

QVO3::PolygonXfer polygon_from_wire(const wire::ExtensiblePolygon& p) {
  QVO3::PolygonXfer out;
  out.polygon_option.value = QVO3::PolygonOptionXfer::Id{-1};
  if (p.has_limitation()) {
    out.z_min = p.limitation().z_min();
    out.z_max = p.limitation().z_max();
  }
  // The counts are those of the decoded message: the elements exist.
  out.polygons.reserve(static_cast<std::size_t>(p.polygons_size()));
  for (const auto& ring : p.polygons()) {
    std::vector<QVO3::Point_f64> points;
    points.reserve(static_cast<std::size_t>(ring.points_size()));
    for (const auto& q : ring.points()) points.push_back(QVO3::Point_f64{q.x(), q.y(), 0.0});
    out.polygons.push_back(std::move(points));
  }
  return out;
}

QVO3::XferBoxOrPolygon selection_from_wire(const wire::AreaLimiter& a) {
  QVO3::XferBoxOrPolygon out;
  switch (a.selection_case()) {
    case wire::AreaLimiter::kBbox:
      out.value = QVO3::XferBoxOrPolygon::Box{records::from_wire(a.bbox())};
      break;
    case wire::AreaLimiter::kPolygon:
      out.value = QVO3::XferBoxOrPolygon::Polygon{polygon_from_wire(a.polygon())};
      break;
    default:
      throw ConversionFault("Field `selection` should be set.");
  }
  return out;
}

QVO3::RequestSrsXfer request_srs_from_wire(wire::RequestSrs&& r) {
  QVO3::RequestSrsXfer out;
  switch (r.param_case()) {
    case wire::RequestSrs::kSrsId:
      out.variant.value = QVO3::RequestSrsVariantXfer::DbId{r.srs_id()};
      break;
    case wire::RequestSrs::kParams: {
      auto& params = *r.mutable_params();
      QVO3::RequestSrsParamXfer param;
      switch (params.format_case()) {
        case wire::SrsParams::kEsri:
          param.param_type.value = QVO3::SrsTypeXfer::Esri{};
          param.definition = std::move(*params.mutable_esri()->mutable_format());
          break;
        case wire::SrsParams::kWkt:
          param.param_type.value = QVO3::SrsTypeXfer::Wkt{};
          param.definition = std::move(*params.mutable_wkt()->mutable_format());
          break;
        case wire::SrsParams::kProj4:
          param.param_type.value = QVO3::SrsTypeXfer::Proj4{};
          param.definition = std::move(*params.mutable_proj4()->mutable_format());
          break;
        case wire::SrsParams::kEpsg:
          param.param_type.value = QVO3::SrsTypeXfer::Epsg{};
          param.definition = std::to_string(params.epsg().code());
          break;
        default:
          throw ConversionFault("We should not have a None here.");
      }
      out.variant.value = QVO3::RequestSrsVariantXfer::Param{std::move(param)};
      break;
    }
    default:
      throw ConversionFault("This field is always set");
  }
  if (r.has_axis_mapping()) {
    QVO3::SrsAxisMapping mapping;
    if (r.axis_mapping() == 1) {
      mapping.value = QVO3::SrsAxisMapping::AuthorityCompliant{};
    } else {
      mapping.value = QVO3::SrsAxisMapping::TraditionalGisOrder{};
    }
    out.axis_mapping = mapping;
  }
  return out;
}

QVO3::AreaLimiterXfer area_limiter_from_wire(wire::AreaLimiter&& a) {
  QVO3::AreaLimiterXfer out;
  out.bbox_or_polygon = selection_from_wire(a);
  if (a.has_selection_srs()) out.requested_selection_srs = request_srs_from_wire(std::move(*a.mutable_selection_srs()));
  // Every value other than 1 reads as the wire's default.
  QVO3::GeometryLoadModeXfer mode;
  if (a.load_mode() == wire::FULL) {
    mode.value = QVO3::GeometryLoadModeXfer::Full{};
  } else {
    mode.value = QVO3::GeometryLoadModeXfer::Partial{};
  }
  out.load_mode = mode;
  QVO3::GeometryLoadThresholdXfer threshold;
  if (a.load_threshold() == wire::CONTAINED) {
    threshold.value = QVO3::GeometryLoadThresholdXfer::Contained{};
  } else {
    threshold.value = QVO3::GeometryLoadThresholdXfer::Intersected{};
  }
  out.load_threshold = threshold;
  if (a.has_safe_area_width()) out.safe_area_width = a.safe_area_width();
  out.load_primitives_touching_selection = a.load_primitives_touching_selection();
  return out;
}

// --- To the wire ---------------------------------------------------------------

Outcome<wire::RequestSrs> request_srs_to_wire(const QVO3::RequestSrsXfer& srs) {
  wire::RequestSrs out;
  if (const auto* id = std::get_if<QVO3::RequestSrsVariantXfer::DbId>(&srs.variant.value)) {
    out.set_srs_id(id->value);
  } else {
    const auto& param = std::get<QVO3::RequestSrsVariantXfer::Param>(srs.variant.value).value;
    auto* params = out.mutable_params();
    switch (param.param_type.value.index()) {
      case 0:
        params->mutable_esri()->set_format(param.definition);
        break;
      case 1:
        params->mutable_wkt()->set_format(param.definition);
        break;
      case 2:
        params->mutable_proj4()->set_format(param.definition);
        break;
      default: {
        // An EPSG code that is not a decimal number fails before anything
        // is sent.
        auto code = parse_integer<std::uint32_t>(param.definition);
        if (!code) return unexpected(ErrorReport(std::string(integer_text_message(code.error()))));
        params->mutable_epsg()->set_code(*code);
        break;
      }
    }
  }
  if (srs.axis_mapping) out.set_axis_mapping(static_cast<wire::SrsAxisMapping>(srs.axis_mapping->value.index()));
  return out;
}

wire::ExtensiblePolygon polygon_to_wire(const QVO3::PolygonXfer& polygon) {
  wire::ExtensiblePolygon out;
  limitation_to_wire(polygon.z_min, polygon.z_max, out);
  for (const auto& ring : polygon.polygons) {
    auto* wire_ring = out.add_polygons();
    for (const auto& p : ring) {
      auto* q = wire_ring->add_points();
      q->set_x(p.x);
      q->set_y(p.y);
    }
  }
  return out;
}

void selection_to_wire(const QVO3::XferBoxOrPolygon& selection, wire::AreaLimiter& out) {
  if (const auto* box = std::get_if<QVO3::XferBoxOrPolygon::Box>(&selection.value)) {
    *out.mutable_bbox() = records::to_wire(box->value);
  } else {
    *out.mutable_polygon() = polygon_to_wire(std::get<QVO3::XferBoxOrPolygon::Polygon>(selection.value).value);
  }
}

void close_ring(std::vector<QVO3::Point2_f64>& ring) {
  if (ring.empty()) return;
  const auto first = ring.front();
  const auto& last = ring.back();
  if (!(last.x == first.x && last.y == first.y)) ring.push_back(first);
}

Outcome<Rings> get_polygons(QvoStableClient& client, const QVO3::PolygonXfer& polygon,
                            const std::optional<QVO3::RequestSrsXfer>& srs) {
  // Rings given directly win over any reference.
  if (!polygon.polygons.empty()) return closed_rings(polygon.polygons);
  if (const auto* id = std::get_if<QVO3::PolygonOptionXfer::Id>(&polygon.polygon_option.value)) {
    return feature_polygons(client, id->value, srs);
  }
  return file_polygons(std::get<QVO3::PolygonOptionXfer::File>(polygon.polygon_option.value).value);
}

Outcome<wire::AreaLimiter> get_area_limiter(QvoStableClient& client, const QVO3::AreaLimiterXfer& limiter) {
  wire::AreaLimiter out;
  if (limiter.requested_selection_srs) {
    auto srs = request_srs_to_wire(*limiter.requested_selection_srs);
    if (!srs) return unexpected(std::move(srs).error());
    *out.mutable_selection_srs() = std::move(*srs);
  }
  if (const auto* box = std::get_if<QVO3::XferBoxOrPolygon::Box>(&limiter.bbox_or_polygon.value)) {
    // The box goes out as given: the server transforms it.
    *out.mutable_bbox() = records::to_wire(box->value);
  } else {
    const auto& polygon = std::get<QVO3::XferBoxOrPolygon::Polygon>(limiter.bbox_or_polygon.value).value;
    auto rings = get_polygons(client, polygon, limiter.requested_selection_srs);
    if (!rings) return unexpected(std::move(rings).error());
    auto* wire_polygon = out.mutable_polygon();
    limitation_to_wire(polygon.z_min, polygon.z_max, *wire_polygon);
    for (const auto& ring : *rings) ring_to_wire(ring, wire_polygon->add_polygons());
  }
  // The wire numbers the two enumerations the other way round.
  if (limiter.load_mode) {
    out.set_load_mode(std::holds_alternative<QVO3::GeometryLoadModeXfer::Full>(limiter.load_mode->value)
                          ? wire::FULL
                          : wire::PARTIAL);
  }
  if (limiter.load_threshold) {
    out.set_load_threshold(
        std::holds_alternative<QVO3::GeometryLoadThresholdXfer::Contained>(limiter.load_threshold->value)
            ? wire::CONTAINED
            : wire::INTERSECTED);
  }
  if (limiter.safe_area_width) out.set_safe_area_width(*limiter.safe_area_width);
  out.set_load_primitives_touching_selection(limiter.load_primitives_touching_selection);
  return out;
}

}  // namespace qvo::client
