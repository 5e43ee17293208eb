// The stable client's colour maps, dynamic colour scales, saved query
// filters and stored spatial references: requests built from the bridge
// records, answers converted back into them.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/log.h"
#include "core/client/area_limiter.h"
#include "core/client/feature_class_records.h"
#include "core/base/conversion_fault.h"
#include "core/client/qvo_stable_client.h"
#include "core/client/stable_operation.h"
#include "core/client/value_types.h"
#include "core/conversions/stored_srs.h"
#include "core/conversions/wire_enum.h"
#include "core/network/wire/stubs/qvo_stable_color_map_api.stubs.h"
#include "core/network/wire/stubs/qvo_stable_dynamic_color_scales_api.stubs.h"
#include "core/network/wire/stubs/qvo_stable_query_filter_api.stubs.h"
#include "core/network/wire/stubs/qvo_stable_srs_api.stubs.h"

namespace qvo::client {

namespace {

// ---------------------------------------------------------------------------
// Colours and web access levels

QVO3::ColorNoAlpha from_wire(const wire::ColorNoAlpha& c) { return QVO3::ColorNoAlpha{c.r(), c.g(), c.b()}; }

QVO3::Color from_wire(const wire::Color& c) { return QVO3::Color{c.a(), c.r(), c.g(), c.b()}; }

void to_wire(const QVO3::ColorNoAlpha& c, wire::ColorNoAlpha* out) {
  out->set_r(c.r);
  out->set_g(c.g);
  out->set_b(c.b);
}

void to_wire(const QVO3::Color& c, wire::Color* out) {
  out->set_a(c.a);
  out->set_r(c.r);
  out->set_g(c.g);
  out->set_b(c.b);
}

// Strict: a negative or unknown level is the fault "Bad value".
QVO3::WebAccessLevelXfer web_access_level(std::int32_t value) {
  return bridge::same_index_or_fault<QVO3::WebAccessLevelXfer>(value);
}

// Wire map and scale types: 0 and 2 are continuous (2 bound to a constraint
// table), 1 and 3 discrete; any other number is an unknown kind.
template <class Kind>
Kind kind_from_wire(std::int32_t value) {
  Kind kind;
  switch (value) {
    case 0:
    case 2:
      kind.value = typename Kind::Continuous{};
      break;
    case 1:
    case 3:
      kind.value = typename Kind::Discrete{};
      break;
    default:
      kind.value = typename Kind::Unknown{};
      break;
  }
  return kind;
}

// ---------------------------------------------------------------------------
// Colour maps

QVO3::ColormapDesc colormap_desc(wire::ColormapDesc&& d) {
  if (!d.has_nodata_color()) throw ConversionFault("nodata_color field is set");
  if (d.matcher_case() != wire::ColormapDesc::kRegex) throw ConversionFault("matcher field is set");
  QVO3::ColormapDesc out;
  out.web_access_level = web_access_level(d.web_access_level());
  // Checks presence and the calendar's reach; milliseconds below are cut.
  static_cast<void>(timestamp(d.has_updated_at() ? &d.updated_at() : nullptr));
  out.updated_at.milliseconds_since_unix_epoch = d.updated_at().seconds() * 1000 + d.updated_at().nanos() / 1'000'000;
  out.id = d.id();
  out.name = std::move(*d.mutable_name());
  out.nodata_color = from_wire(d.nodata_color());
  out.matcher.value = QVO3::ColormapMatcher::Regex{std::move(*d.mutable_regex())};
  out.nodata_is_transparent = d.nodata_is_transparent();
  out.map_type = kind_from_wire<QVO3::MapType>(d.map_type());
  return out;
}

QVO3::ConstraintColormapInfo constraint_colormap_info(wire::ConstraintColormapInfos&& c) {
  QVO3::ConstraintColormapInfo out;
  switch (c.color_column_case()) {
    case wire::ConstraintColormapInfos::kRgbColumns: {
      auto& rgb = *c.mutable_rgb_columns();
      out.color_column.value =
          QVO3::ColorColumn::Rgb{std::move(*rgb.mutable_color_r_column()), std::move(*rgb.mutable_color_g_column()),
                                 std::move(*rgb.mutable_color_b_column())};
      break;
    }
    case wire::ConstraintColormapInfos::kColorHexColumn:
      out.color_column.value = QVO3::ColorColumn::Hex{std::move(*c.mutable_color_hex_column())};
      break;
    default:
      throw ConversionFault("Field is set.");
  }
  out.constraint_table_name = std::move(*c.mutable_constraint_table_name());
  out.constraint_schema_name = std::move(*c.mutable_constraint_schema_name());
  out.constraint_url = c.constraint_url();
  out.value_column = std::move(*c.mutable_value_column());
  out.label_column = std::move(*c.mutable_label_column());
  out.order_column = std::move(*c.mutable_order_column());
  return out;
}

QVO3::ColormapComplete colormap_complete(wire::GetColormapResponse&& r) {
  if (!r.has_colormap()) throw ConversionFault("Field `colormap` is Some.");
  QVO3::ColormapComplete out;
  out.colormap = colormap_desc(std::move(*r.mutable_colormap()));
  std::optional<QVO3::ConstraintColormapInfo> constraint;
  if (r.has_constraint_infos()) constraint = constraint_colormap_info(std::move(*r.mutable_constraint_infos()));
  // The map type decides which list is read; the other is dropped unread.
  if (std::holds_alternative<QVO3::MapType::Discrete>(out.colormap.map_type.value)) {
    QVO3::ColormapSubunit::Quanta quanta;
    quanta.quanta.reserve(static_cast<std::size_t>(r.quanta_size()));
    for (auto& q : *r.mutable_quanta()) {
      if (!q.has_color()) throw ConversionFault("color field is set");
      quanta.quanta.push_back(QVO3::ColormapQuantum{q.id(), std::move(*q.mutable_label()),
                                                    std::move(*q.mutable_value()), from_wire(q.color()), q.ordering()});
    }
    quanta.constraint_info = std::move(constraint);
    out.subunit.value = std::move(quanta);
  } else {
    QVO3::ColormapSubunit::Segments segments;
    segments.segments.reserve(static_cast<std::size_t>(r.segments_size()));
    for (auto& s : *r.mutable_segments()) {
      if (!s.has_to_color()) throw ConversionFault("to_color field is set");
      segments.segments.push_back(
          QVO3::ColormapSegment{s.id(), std::move(*s.mutable_label()), s.to_value(), from_wire(s.to_color())});
    }
    segments.constraint_info = std::move(constraint);
    out.subunit.value = std::move(segments);
  }
  return out;
}

void to_wire(QVO3::ConstraintColormapInfo&& c, wire::ConstraintColormapInfos* out) {
  out->set_constraint_table_name(std::move(c.constraint_table_name));
  out->set_constraint_schema_name(std::move(c.constraint_schema_name));
  out->set_constraint_url(c.constraint_url);
  out->set_value_column(std::move(c.value_column));
  out->set_label_column(std::move(c.label_column));
  out->set_order_column(std::move(c.order_column));
  if (auto* rgb = std::get_if<QVO3::ColorColumn::Rgb>(&c.color_column.value)) {
    auto* columns = out->mutable_rgb_columns();
    columns->set_color_r_column(std::move(rgb->color_r_column));
    columns->set_color_g_column(std::move(rgb->color_g_column));
    columns->set_color_b_column(std::move(rgb->color_b_column));
  } else {
    out->set_color_hex_column(std::move(std::get<QVO3::ColorColumn::Hex>(c.color_column.value).value));
  }
}

// The content of a create or update request: exactly one of segments, quanta
// and constraint table is filled; new entries carry the id 0 for the server
// to replace. Nothing is checked or reordered.
template <class Request>
void fill_colormap_content(Request& request, QVO3::NewColormapSubunit&& content) {
  if (auto* segments = std::get_if<QVO3::NewColormapSubunit::Segments>(&content.value)) {
    request.mutable_segments()->Reserve(static_cast<int>(segments->value.size()));
    for (auto& s : segments->value) {
      auto* out = request.add_segments();
      out->set_id(0);
      out->set_label(std::move(s.label));
      out->set_to_value(s.to_value);
      to_wire(s.to_color, out->mutable_to_color());
    }
  } else if (auto* quanta = std::get_if<QVO3::NewColormapSubunit::Quanta>(&content.value)) {
    request.mutable_quanta()->Reserve(static_cast<int>(quanta->value.size()));
    for (auto& q : quanta->value) {
      auto* out = request.add_quanta();
      out->set_id(0);
      out->set_label(std::move(q.label));
      out->set_value(std::move(q.value));
      to_wire(q.color, out->mutable_color());
      out->set_ordering(q.ordering);
    }
  } else {
    auto& info = std::get<QVO3::NewColormapSubunit::ConstraintInfo>(content.value).value;
    to_wire(std::move(info.constraint_info), request.mutable_constraint_infos());
  }
}

// The head of a create or update request, the same in both.
template <class Request>
void fill_colormap_head(Request& request, std::string&& name, const QVO3::ColorNoAlpha& nodata_color,
                        std::string&& regex, const QVO3::WebAccessLevelXfer& level, bool nodata_is_transparent) {
  request.set_name(std::move(name));
  to_wire(nodata_color, request.mutable_nodata_color());
  // Always present, also as the empty expression.
  request.set_regex(std::move(regex));
  request.set_web_access_level(records::web_access_level_to_wire(level));
  request.set_nodata_is_transparent(nodata_is_transparent);
}

// The map type a new map gets from its content; nullopt for a constrained
// content of unknown kind.
std::optional<wire::ColorMapType> map_type_of(const QVO3::NewColormapSubunit& content) {
  switch (content.value.index()) {
    case 0:
      return wire::ColorMapTypeContinuous;
    case 1:
      return wire::ColorMapTypeDiscrete;
    default:
      break;
  }
  const auto& kind = std::get<QVO3::NewColormapSubunit::ConstraintInfo>(content.value).value.scale_type;
  switch (kind.value.index()) {
    case 0:
      return wire::ColorMapTypeConstraintContinuous;
    case 1:
      return wire::ColorMapTypeConstraintDiscrete;
    default:
      return std::nullopt;
  }
}

// ---------------------------------------------------------------------------
// Dynamic colour scales

using Intervals = std::optional<std::vector<QVO3::NewDynamicColorValueInterval>>;
using Quanta = std::optional<std::vector<QVO3::NewDynamicColorValueQuantum>>;
using ScaleConstraint = std::optional<QVO3::ConstraintDynamicColorScaleInfo>;

// The wire scale type; a constraint table turns 0 and 1 into 2 and 3.
Outcome<wire::ColorScaleType> scale_type_to_wire(const QVO3::ScaleType& type, bool constrained) {
  switch (type.value.index()) {
    case 0:
      return constrained ? wire::ScaleTypeConstraintContinuous : wire::ScaleTypeContinuous;
    case 1:
      return constrained ? wire::ScaleTypeConstraintDiscrete : wire::ScaleTypeDiscrete;
    default:
      return unexpected(ErrorReport("Cannot accept an unknown scale as input"));
  }
}

QVO3::DynamicColorScale dynamic_color_scale(wire::DynamicColorScale&& s) {
  if (!s.has_ndv_color()) throw ConversionFault("ndv_color field is set");
  if (s.matcher_case() != wire::DynamicColorScale::kRegex) throw ConversionFault("matcher field is set");
  QVO3::DynamicColorScale out;
  out.access_level = web_access_level(s.access_level());
  out.id = s.id();
  out.label = std::move(*s.mutable_label());
  out.ndv_color = from_wire(s.ndv_color());
  out.scale_type = kind_from_wire<QVO3::ScaleType>(s.scale_type());
  out.matcher.value = QVO3::ColorScaleMatcher::Regex{std::move(*s.mutable_regex())};
  out.ndv_color_dominates = s.ndv_color_dominates();
  out.ndv_label = std::move(*s.mutable_ndv_label());
  return out;
}

// Checked in the order the answer is read: scale, constraint table,
// intervals, quanta, then the scale's own members.
QVO3::DynamicColorScaleComplete dynamic_color_scale_complete(wire::GetColorscaleResponse&& r) {
  if (!r.has_dynamic_colorscale()) throw ConversionFault("Color scale is set");
  QVO3::DynamicColorScaleComplete out;
  if (r.has_constraint_infos()) {
    auto& c = *r.mutable_constraint_infos();
    QVO3::ConstraintDynamicColorScaleInfo info;
    switch (c.color_column_case()) {
      case wire::ConstraintDynamicColorScaleInfos::kRgbColumns: {
        auto& rgba = *c.mutable_rgb_columns();
        info.color_columns.value = QVO3::ConstraintColorColumns::Rgba{
            std::move(*rgba.mutable_color_r_column()), std::move(*rgba.mutable_color_g_column()),
            std::move(*rgba.mutable_color_b_column()), std::move(*rgba.mutable_color_a_column())};
        break;
      }
      case wire::ConstraintDynamicColorScaleInfos::kColorHexColumn:
        info.color_columns.value = QVO3::ConstraintColorColumns::Hex{std::move(*c.mutable_color_hex_column())};
        break;
      default:
        throw ConversionFault("`color_column` is set");
    }
    info.constraint_table_name = std::move(*c.mutable_constraint_table_name());
    // The wire text has no absence: empty stands for none.
    if (!c.constraint_schema_name().empty())
      info.constraint_schema_name = std::move(*c.mutable_constraint_schema_name());
    info.constraint_url = c.constraint_url();
    info.value_column = std::move(*c.mutable_value_column());
    info.label_column = std::move(*c.mutable_label_column());
    info.order_column = std::move(*c.mutable_order_column());
    out.constraint_info = std::move(info);
  }
  // An empty list reads back as none.
  if (r.interval_dcv_size() > 0) {
    std::vector<QVO3::DynamicColorValueInterval> intervals;
    intervals.reserve(static_cast<std::size_t>(r.interval_dcv_size()));
    for (auto& i : *r.mutable_interval_dcv()) {
      if (!i.has_color()) throw ConversionFault("color field is set");
      intervals.push_back(
          QVO3::DynamicColorValueInterval{i.id(), std::move(*i.mutable_label()), from_wire(i.color()), i.to_value()});
    }
    out.interval_dcv = std::move(intervals);
  }
  if (r.quantum_dcv_size() > 0) {
    std::vector<QVO3::DynamicColorValueQuantum> quanta;
    quanta.reserve(static_cast<std::size_t>(r.quantum_dcv_size()));
    for (auto& q : *r.mutable_quantum_dcv()) {
      if (!q.has_color()) throw ConversionFault("color field is set");
      quanta.push_back(QVO3::DynamicColorValueQuantum{q.id(), std::move(*q.mutable_label()), from_wire(q.color()),
                                                      std::move(*q.mutable_value()), q.order()});
    }
    out.quantum_dcv = std::move(quanta);
  }
  auto& s = *r.mutable_dynamic_colorscale();
  if (!s.has_ndv_color()) throw ConversionFault("Ndv color is set");
  out.ndv_color = from_wire(s.ndv_color());
  out.scale_type = kind_from_wire<QVO3::ScaleType>(s.scale_type());
  out.access_level = web_access_level(s.access_level());
  out.id = s.id();
  out.label = std::move(*s.mutable_label());
  out.ndv_label = std::move(*s.mutable_ndv_label());
  out.ndv_color_dominates = s.ndv_color_dominates();
  // Unlike a listed scale, a read scale may lack its matcher.
  if (s.matcher_case() == wire::DynamicColorScale::kRegex) {
    out.matcher.value = QVO3::ColorScaleMatcher::Regex{std::move(*s.mutable_regex())};
  } else {
    out.matcher.value = QVO3::ColorScaleMatcher::Unknown{};
  }
  return out;
}

// A create or update request without its id: absent lists go out empty, new
// values with the id 0, an absent schema name as the empty text.
template <class Request>
void fill_colorscale_request(Request& request, wire::ColorScaleType scale_type, std::string&& label,
                             const QVO3::Color& ndv_color, std::string&& regex, bool ndv_color_dominates,
                             std::string&& ndv_label, const QVO3::WebAccessLevelXfer& access_level,
                             Intervals&& intervals, Quanta&& quanta, ScaleConstraint&& constraint) {
  if (intervals) {
    request.mutable_interval_dcv()->Reserve(static_cast<int>(intervals->size()));
    for (auto& i : *intervals) {
      auto* out = request.add_interval_dcv();
      out->set_id(0);
      out->set_label(std::move(i.label));
      to_wire(i.color, out->mutable_color());
      out->set_to_value(i.to_value);
    }
  }
  if (quanta) {
    request.mutable_quantum_dcv()->Reserve(static_cast<int>(quanta->size()));
    for (auto& q : *quanta) {
      auto* out = request.add_quantum_dcv();
      out->set_id(0);
      out->set_label(std::move(q.label));
      to_wire(q.color, out->mutable_color());
      out->set_value(std::move(q.value));
      out->set_order(q.order);
    }
  }
  if (constraint) {
    auto* out = request.mutable_constraint_infos();
    out->set_constraint_table_name(std::move(constraint->constraint_table_name));
    out->set_constraint_schema_name(std::move(constraint->constraint_schema_name).value_or(std::string()));
    out->set_constraint_url(constraint->constraint_url);
    out->set_value_column(std::move(constraint->value_column));
    out->set_label_column(std::move(constraint->label_column));
    out->set_order_column(std::move(constraint->order_column));
    if (auto* rgba = std::get_if<QVO3::ConstraintColorColumns::Rgba>(&constraint->color_columns.value)) {
      auto* columns = out->mutable_rgb_columns();
      columns->set_color_r_column(std::move(rgba->color_r_column));
      columns->set_color_g_column(std::move(rgba->color_g_column));
      columns->set_color_b_column(std::move(rgba->color_b_column));
      columns->set_color_a_column(std::move(rgba->color_a_column));
    } else {
      out->set_color_hex_column(
          std::move(std::get<QVO3::ConstraintColorColumns::Hex>(constraint->color_columns.value).value));
    }
  }
  request.set_label(std::move(label));
  to_wire(ndv_color, request.mutable_ndv_color());
  request.set_scale_type(scale_type);
  request.set_regex(std::move(regex));
  request.set_ndv_color_dominates(ndv_color_dominates);
  request.set_ndv_label(std::move(ndv_label));
  request.set_access_level(records::web_access_level_to_wire(access_level));
}

// ---------------------------------------------------------------------------
// Query filters (their stored selections convert in area_limiter.cpp)

QVO3::QueryFilterSummaryXfer query_filter_summary(wire::QueryFilterSummary&& s) {
  return QVO3::QueryFilterSummaryXfer{s.id(),
                                      std::move(*s.mutable_name()),
                                      s.owner_id(),
                                      std::move(*s.mutable_created_at()),
                                      std::move(*s.mutable_updated_at()),
                                      s.has_attribute_filter(),
                                      s.has_fc_filter(),
                                      s.has_spatial_filter(),
                                      s.has_version_filter()};
}

// Asking for the mutable text would mark it present, so presence is read
// first.
template <class Message>
std::optional<std::string> optional_text(Message& message, bool (Message::*has)() const,
                                         std::string* (Message::*text)()) {
  if (!(message.*has)()) return std::nullopt;
  return std::move(*(message.*text)());
}

QVO3::QueryFilterXfer query_filter(wire::QueryFilter&& f) {
  QVO3::QueryFilterXfer out;
  out.id = f.id();
  out.name = std::move(*f.mutable_name());
  out.owner_id = f.owner_id();
  out.created_at = std::move(*f.mutable_created_at());
  out.updated_at = std::move(*f.mutable_updated_at());
  out.attribute_filter =
      optional_text(f, &wire::QueryFilter::has_attribute_filter, &wire::QueryFilter::mutable_attribute_filter);
  out.fc_filter = optional_text(f, &wire::QueryFilter::has_fc_filter, &wire::QueryFilter::mutable_fc_filter);
  if (f.has_spatial_filter()) out.spatial_filter = area_limiter_from_wire(std::move(*f.mutable_spatial_filter()));
  out.version_filter =
      optional_text(f, &wire::QueryFilter::has_version_filter, &wire::QueryFilter::mutable_version_filter);
  return out;
}

// ---------------------------------------------------------------------------
// Spatial references

// An EPSG code: one optional "+", then decimal digits only, at most
// 4294967295 (leading zeros allowed).
std::optional<std::uint32_t> epsg_code(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// The parameters of a new spatial reference; an ESRI, WKT or PROJ.4 text
// goes out as it is, an EPSG text only as its number.
Outcome<wire::SrsParams> params_from_srs_type_and_def(const QVO3::SrsTypeXfer& srs_type, std::string&& definition) {
  wire::SrsParams params;
  switch (srs_type.value.index()) {
    case 0:
      params.mutable_esri()->set_format(std::move(definition));
      break;
    case 1:
      params.mutable_wkt()->set_format(std::move(definition));
      break;
    case 2:
      params.mutable_proj4()->set_format(std::move(definition));
      break;
    default: {
      const auto code = epsg_code(definition);
      if (!code) return unexpected(ErrorReport("Passed EPSG code, but no code number"));
      params.mutable_epsg()->set_code(*code);
      break;
    }
  }
  return params;
}

}  // namespace

// ---------------------------------------------------------------------------
// Colour maps

Outcome<QVO3::ColormapDesc> QvoStableClient::insert_colormap(std::string name, QVO3::ColorNoAlpha nodata_color,
                                                             std::string regex,
                                                             QVO3::WebAccessLevelXfer web_access_level,
                                                             bool nodata_is_transparent,
                                                             QVO3::NewColormapSubunit content) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "insert_colormap");
  const auto map_type = map_type_of(content);
  if (!map_type) return unexpected(ErrorReport("Unexpected unknown map type as input"));
  wire::CreateColormapRequest request;
  fill_colormap_head(request, std::move(name), nodata_color, std::move(regex), web_access_level, nodata_is_transparent);
  request.set_map_type(*map_type);
  fill_colormap_content(request, std::move(content));
  return stable::unary(color_map_api().create_colormap(request), colormap_desc);
}

Outcome<QVO3::ColormapComplete> QvoStableClient::get_colormap(std::int64_t colormap_id) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "get_colormap");
  wire::GetColormapRequest request;
  request.set_colormap_id(colormap_id);
  return stable::unary(color_map_api().get_colormap(request), colormap_complete);
}

Outcome<std::vector<QVO3::ColormapDesc>> QvoStableClient::list_colormaps() {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "list_colormaps");
  return stable::collect(color_map_api().list_colormaps(wire::ListColormapsRequest()), colormap_desc);
}

Outcome<QVO3::ColormapDesc> QvoStableClient::update_colormap(std::int64_t colormap_id, std::string name,
                                                             QVO3::ColorNoAlpha nodata_color, std::string regex,
                                                             QVO3::WebAccessLevelXfer web_access_level,
                                                             bool nodata_is_transparent,
                                                             QVO3::NewColormapSubunit content) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "update_colormap");
  // No map type: the kind of a constrained content is neither sent nor looked at.
  wire::UpdateColormapRequest request;
  request.set_id(colormap_id);
  fill_colormap_head(request, std::move(name), nodata_color, std::move(regex), web_access_level, nodata_is_transparent);
  fill_colormap_content(request, std::move(content));
  return stable::unary(color_map_api().update_colormap(request), colormap_desc);
}

// ---------------------------------------------------------------------------
// Dynamic colour scales: no spans around these four.

Outcome<QVO3::DynamicColorScale> QvoStableClient::insert_dynamic_colorscale(
    std::string label, QVO3::Color ndv_color, QVO3::ScaleType scale_type, std::string regex, bool ndv_color_dominates,
    std::string ndv_label, QVO3::WebAccessLevelXfer access_level,
    std::optional<std::vector<QVO3::NewDynamicColorValueInterval>> intervals,
    std::optional<std::vector<QVO3::NewDynamicColorValueQuantum>> quanta,
    std::optional<QVO3::ConstraintDynamicColorScaleInfo> constraint_info) {
  auto wire_type = scale_type_to_wire(scale_type, constraint_info.has_value());
  if (!wire_type) return unexpected(std::move(wire_type).error());
  wire::CreateColorscaleRequest request;
  fill_colorscale_request(request, *wire_type, std::move(label), ndv_color, std::move(regex), ndv_color_dominates,
                          std::move(ndv_label), access_level, std::move(intervals), std::move(quanta),
                          std::move(constraint_info));
  return stable::unary(dynamic_color_scales_api().create_colorscale(request), dynamic_color_scale);
}

Outcome<QVO3::DynamicColorScaleComplete> QvoStableClient::get_dynamic_colorscale(std::int64_t colorscale_id) {
  wire::GetColorscaleRequest request;
  request.set_colorscale_id(colorscale_id);
  return stable::unary(dynamic_color_scales_api().get_colorscale(request), dynamic_color_scale_complete);
}

Outcome<std::vector<QVO3::DynamicColorScale>> QvoStableClient::list_dynamic_colorscales() {
  return stable::collect(dynamic_color_scales_api().list_colorscales(wire::ListColorscalesRequest()),
                         dynamic_color_scale);
}

Outcome<QVO3::DynamicColorScale> QvoStableClient::update_dynamic_colorscale(
    std::int64_t colorscale_id, std::string label, QVO3::Color ndv_color, QVO3::ScaleType scale_type, std::string regex,
    bool ndv_color_dominates, std::string ndv_label, QVO3::WebAccessLevelXfer access_level,
    std::optional<std::vector<QVO3::NewDynamicColorValueInterval>> intervals,
    std::optional<std::vector<QVO3::NewDynamicColorValueQuantum>> quanta,
    std::optional<QVO3::ConstraintDynamicColorScaleInfo> constraint_info) {
  auto wire_type = scale_type_to_wire(scale_type, constraint_info.has_value());
  if (!wire_type) return unexpected(std::move(wire_type).error());
  wire::UpdateColorscaleRequest request;
  request.set_id(colorscale_id);
  fill_colorscale_request(request, *wire_type, std::move(label), ndv_color, std::move(regex), ndv_color_dominates,
                          std::move(ndv_label), access_level, std::move(intervals), std::move(quanta),
                          std::move(constraint_info));
  return stable::unary(dynamic_color_scales_api().update_colorscale(request), dynamic_color_scale);
}

// ---------------------------------------------------------------------------
// Query filters

Outcome<std::vector<QVO3::QueryFilterSummaryXfer>> QvoStableClient::list_query_filter_summaries() {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "list_query_filter_summaries");
  return stable::collect(query_filter_api().list_query_filter_summaries(wire::Void()), query_filter_summary);
}

Outcome<QVO3::QueryFilterXfer> QvoStableClient::load_query_filter(std::int64_t query_filter_id) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "load_query_filter");
  wire::LoadQueryFilterRequest request;
  request.set_query_filter_id(query_filter_id);
  return stable::unary(query_filter_api().load_query_filter(request), query_filter);
}

// ---------------------------------------------------------------------------
// Spatial references

Outcome<net::StoredSrs> QvoStableClient::get_srs_by_id(std::int32_t id) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "get_srs_by_id");
  wire::GetSrsRequest request;
  request.set_id(id);
  return stable::unary(srs_api().get_srs_by_id(request), net::stored_srs_from_wire);
}

Outcome<net::StoredSrs> QvoStableClient::create_srs(std::string name, QVO3::SrsTypeXfer srs_type,
                                                    std::string definition, std::string code_type,
                                                    std::string code_name) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "create_srs");
  auto params = params_from_srs_type_and_def(srs_type, std::move(definition));
  if (!params) return unexpected(std::move(params).error());
  wire::InsertSrsRequest request;
  request.set_name(std::move(name));
  request.set_code_type(std::move(code_type));
  request.set_code_name(std::move(code_name));
  *request.mutable_params() = std::move(*params);
  return stable::unary(srs_api().create_srs(request), net::stored_srs_from_wire);
}

Outcome<std::vector<net::StoredSrs>> QvoStableClient::list_srs() {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "list_srs");
  return stable::collect(srs_api().list_srs(wire::Void()), net::stored_srs_from_wire);
}

}  // namespace qvo::client
