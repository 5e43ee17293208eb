#include "core/network/network_error.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <type_traits>

#include <fmt/format.h>

#include "core/base/debug_text.h"
#include "core/base/json_reader.h"

namespace qvo::net {
namespace {

using geometry::BoundingBox;
using geometry::Point;
using geometry::Triangle;
using geometry::Vec3;

using json = nlohmann::json;

// ---------------------------------------------------------------------------
// The table, as data.

struct KindInfo {
  std::string_view name;
  StatusCode code;
  NetworkErrorShape shape;
};

constexpr std::array<KindInfo, kNetworkErrorKindCount> kKinds = {{
#define QVO_NETWORK_ERROR_INFO(name, code, shape) KindInfo{#name, StatusCode::code, NetworkErrorShape::shape},
    QVO_NETWORK_ERROR_KINDS(QVO_NETWORK_ERROR_INFO)
#undef QVO_NETWORK_ERROR_INFO
}};

// The shape's value is the index of its alternative in NetworkErrorData.
template <NetworkErrorShape S, class T>
constexpr bool shape_is = std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(S), NetworkErrorData>, T>;
static_assert(std::variant_size_v<NetworkErrorData> == 11);
static_assert(shape_is<NetworkErrorShape::None, NoData>);
static_assert(shape_is<NetworkErrorShape::NodeLinks, NodeLinksData>);
static_assert(shape_is<NetworkErrorShape::ChildLinks, ChildLinksData>);
static_assert(shape_is<NetworkErrorShape::Id, IdData>);
static_assert(shape_is<NetworkErrorShape::Point, PointData>);
static_assert(shape_is<NetworkErrorShape::Points, PointsData>);
static_assert(shape_is<NetworkErrorShape::BBox, BBoxData>);
static_assert(shape_is<NetworkErrorShape::FeatureName, FeatureNameData>);
static_assert(shape_is<NetworkErrorShape::DegeneratedTriangle, DegeneratedTriangleData>);
static_assert(shape_is<NetworkErrorShape::FeatureId, FeatureIdData>);
static_assert(shape_is<NetworkErrorShape::FcCount, FcCountData>);

bool kind_in_range(NetworkErrorKind kind) { return static_cast<std::size_t>(kind) < kKinds.size(); }

const KindInfo& info(NetworkErrorKind kind) {
  return kKinds[static_cast<std::size_t>(kind_in_range(kind) ? kind : NetworkErrorKind::Internal)];
}

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// ---------------------------------------------------------------------------
// Reading, from the document as written (members in order, repeated keys
// kept): records refuse a duplicated member they have; free JSON values
// keep the last one.

using json_reader::Node;

class Reader {
 public:
  std::optional<NetworkError> read(const Node& root) const {
    if (root.is_string()) {
      const auto kind = network_error_kind_from_name(root.string());
      if (!kind || info(*kind).shape != NetworkErrorShape::None) return std::nullopt;
      return NetworkError(*kind);
    }
    if (!root.is_object() || root.members.size() != 1) return std::nullopt;
    const auto& [name, value] = root.members.front();
    const auto kind = network_error_kind_from_name(name);
    if (!kind) return std::nullopt;
    auto data = read_data(info(*kind).shape, value);
    if (!data) return std::nullopt;
    return NetworkError(*kind, std::move(*data));
  }

 private:
  template <std::size_t N>
  using Fields = std::array<const Node*, N>;

  // The members `names` of a record, given as an object (any order, extra
  // members ignored, no duplicated member of the record) or as an array of
  // exactly N values in declaration order.
  template <std::size_t N>
  std::optional<Fields<N>> record(const Node& value, const std::array<std::string_view, N>& names) const {
    Fields<N> fields{};
    if (value.is_object()) {
      for (std::size_t i = 0; i < N; ++i) {
        fields[i] = value.unique_member(names[i]);
        if (fields[i] == nullptr) return std::nullopt;
      }
      return fields;
    }
    if (value.is_array()) {
      if (value.elements.size() != N) return std::nullopt;
      for (std::size_t i = 0; i < N; ++i) fields[i] = &value.elements[i];
      return fields;
    }
    return std::nullopt;
  }

  // Any JSON number.
  static std::optional<double> read_double(const Node& node) {
    const json& value = node.scalar;
    switch (value.type()) {
      case json::value_t::number_float:
        return value.get_ref<const json::number_float_t&>();
      case json::value_t::number_integer:
        return static_cast<double>(value.get_ref<const json::number_integer_t&>());
      case json::value_t::number_unsigned:
        return static_cast<double>(value.get_ref<const json::number_unsigned_t&>());
      default:
        return std::nullopt;
    }
  }

  // An integer (no fraction, no exponent: those parse as floats) in range.
  // The type is checked exactly: json::get_ptr<number_integer_t*> also
  // answers for unsigned values.
  static std::optional<std::int64_t> read_i64(const Node& node) {
    const json& value = node.scalar;
    switch (value.type()) {
      case json::value_t::number_integer:
        return value.get_ref<const json::number_integer_t&>();
      case json::value_t::number_unsigned: {
        const std::uint64_t u = value.get_ref<const json::number_unsigned_t&>();
        if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
        return std::nullopt;
      }
      default:
        return std::nullopt;
    }
  }

  static std::optional<std::uint64_t> read_u64(const Node& node) {
    const json& value = node.scalar;
    switch (value.type()) {
      case json::value_t::number_unsigned:
        return value.get_ref<const json::number_unsigned_t&>();
      case json::value_t::number_integer: {
        // Non-negative integers parse as unsigned; only "-0" arrives here as 0.
        const std::int64_t i = value.get_ref<const json::number_integer_t&>();
        if (i >= 0) return static_cast<std::uint64_t>(i);
        return std::nullopt;
      }
      default:
        return std::nullopt;
    }
  }

  std::optional<Point> read_point(const Node& value) const {
    const auto f = record<3>(value, {"x", "y", "z"});
    if (!f) return std::nullopt;
    const auto x = read_double(*(*f)[0]);
    const auto y = read_double(*(*f)[1]);
    const auto z = read_double(*(*f)[2]);
    if (!x || !y || !z) return std::nullopt;
    return Point{*x, *y, *z};
  }

  std::optional<Vec3> read_vec3(const Node& value) const {
    const auto f = record<3>(value, {"u", "v", "w"});
    if (!f) return std::nullopt;
    const auto u = read_double(*(*f)[0]);
    const auto v = read_double(*(*f)[1]);
    const auto w = read_double(*(*f)[2]);
    if (!u || !v || !w) return std::nullopt;
    return Vec3{*u, *v, *w};
  }

  std::optional<BoundingBox> read_bbox(const Node& value) const {
    const auto f = record<4>(value, {"o", "u", "v", "w"});
    if (!f) return std::nullopt;
    const auto o = read_point(*(*f)[0]);
    const auto u = read_vec3(*(*f)[1]);
    const auto v = read_vec3(*(*f)[2]);
    const auto w = read_vec3(*(*f)[3]);
    if (!o || !u || !v || !w) return std::nullopt;
    return BoundingBox{*o, *u, *v, *w};
  }

  std::optional<std::vector<Point>> read_points(const Node& value) const {
    if (!value.is_array()) return std::nullopt;
    std::vector<Point> points;
    points.reserve(value.elements.size());
    for (const auto& element : value.elements) {
      auto point = read_point(element);
      if (!point) return std::nullopt;
      points.push_back(*point);
    }
    return points;
  }

  std::optional<std::array<Point, 3>> read_three_points(const Node& value) const {
    if (!value.is_array() || value.elements.size() != 3) return std::nullopt;
    std::array<Point, 3> points{};
    for (std::size_t i = 0; i < 3; ++i) {
      auto point = read_point(value.elements[i]);
      if (!point) return std::nullopt;
      points[i] = *point;
    }
    return points;
  }

  std::optional<Triangle> read_triangle(const Node& value) const {
    const auto f = record<1>(value, {"vertices"});
    if (!f) return std::nullopt;
    const Node& vertices = *(*f)[0];
    if (!vertices.is_array() || vertices.elements.size() != 3) return std::nullopt;
    Triangle triangle;
    for (std::size_t i = 0; i < 3; ++i) {
      const auto index = read_u64(vertices.elements[i]);
      if (!index) return std::nullopt;
      triangle.vertices[i] = *index;
    }
    return triangle;
  }

  std::optional<NetworkErrorData> read_data(NetworkErrorShape shape, const Node& value) const {
    switch (shape) {
      case NetworkErrorShape::None:
        if (!value.is_null()) return std::nullopt;
        return NoData{};
      case NetworkErrorShape::NodeLinks: {
        const auto f = record<1>(value, {"node_links"});
        if (!f) return std::nullopt;
        return NodeLinksData{json_reader::to_value(*(*f)[0])};
      }
      case NetworkErrorShape::ChildLinks: {
        const auto f = record<1>(value, {"child_links"});
        if (!f) return std::nullopt;
        return ChildLinksData{json_reader::to_value(*(*f)[0])};
      }
      case NetworkErrorShape::Id: {
        const auto f = record<1>(value, {"id"});
        const auto id = f ? read_i64(*(*f)[0]) : std::nullopt;
        if (!id) return std::nullopt;
        return IdData{*id};
      }
      case NetworkErrorShape::Point: {
        const auto f = record<1>(value, {"point"});
        const auto point = f ? read_point(*(*f)[0]) : std::nullopt;
        if (!point) return std::nullopt;
        return PointData{*point};
      }
      case NetworkErrorShape::Points: {
        const auto f = record<1>(value, {"points"});
        auto points = f ? read_points(*(*f)[0]) : std::nullopt;
        if (!points) return std::nullopt;
        return PointsData{std::move(*points)};
      }
      case NetworkErrorShape::BBox: {
        const auto f = record<1>(value, {"bbox"});
        const auto bbox = f ? read_bbox(*(*f)[0]) : std::nullopt;
        if (!bbox) return std::nullopt;
        return BBoxData{*bbox};
      }
      case NetworkErrorShape::FeatureName: {
        const auto f = record<1>(value, {"feature_name"});
        if (!f) return std::nullopt;
        if (!(*f)[0]->is_string()) return std::nullopt;
        return FeatureNameData{(*f)[0]->string()};
      }
      case NetworkErrorShape::DegeneratedTriangle: {
        const auto f = record<2>(value, {"broken", "vertices"});
        if (!f) return std::nullopt;
        const auto broken = read_triangle(*(*f)[0]);
        const auto vertices = read_three_points(*(*f)[1]);
        if (!broken || !vertices) return std::nullopt;
        return DegeneratedTriangleData{*broken, *vertices};
      }
      case NetworkErrorShape::FeatureId: {
        const auto f = record<1>(value, {"feature_id"});
        const auto id = f ? read_i64(*(*f)[0]) : std::nullopt;
        if (!id) return std::nullopt;
        return FeatureIdData{*id};
      }
      case NetworkErrorShape::FcCount: {
        const auto f = record<1>(value, {"fc_count"});
        const auto count = f ? read_u64(*(*f)[0]) : std::nullopt;
        if (!count) return std::nullopt;
        return FcCountData{*count};
      }
    }
    return std::nullopt;
  }
};

// ---------------------------------------------------------------------------
// Writing.

// Nesting depth of `value` (0 for a scalar), or nullopt when it holds
// something that would not read back the same: a non-finite double, binary
// data, a discarded value. Iterative, so any depth is safe.
std::optional<std::size_t> free_value_depth(const json& value) {
  std::size_t max_depth = 0;
  std::vector<std::pair<const json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    switch (node->type()) {
      case json::value_t::object:
        max_depth = std::max(max_depth, depth + 1);
        for (const auto& [key, member] : node->get_ref<const json::object_t&>())
          pending.emplace_back(&member, depth + 1);
        break;
      case json::value_t::array:
        max_depth = std::max(max_depth, depth + 1);
        for (const auto& element : node->get_ref<const json::array_t&>()) pending.emplace_back(&element, depth + 1);
        break;
      case json::value_t::number_float:
        if (!std::isfinite(node->get_ref<const json::number_float_t&>())) return std::nullopt;
        break;
      case json::value_t::binary:
      case json::value_t::discarded:
        return std::nullopt;
      default:
        break;
    }
  }
  return max_depth;
}

class Writer {
 public:
  // Throws json::type_error for strings that are not valid UTF-8.
  std::optional<std::string> write(const NetworkError& error) {
    const std::string_view name = info(error.kind()).name;
    if (std::holds_alternative<NoData>(error.data())) {
      out_ += '"';
      out_ += name;
      out_ += '"';
      return std::move(out_);
    }
    out_ += "{\"";
    out_ += name;
    out_ += "\":{";
    std::visit(Overloaded{
                   [](const NoData&) {},
                   [&](const NodeLinksData& d) { member("node_links", [&] { free_value(d.node_links); }); },
                   [&](const ChildLinksData& d) { member("child_links", [&] { free_value(d.child_links); }); },
                   [&](const IdData& d) { member("id", [&] { integer(d.id); }); },
                   [&](const PointData& d) { member("point", [&] { point(d.point); }); },
                   [&](const PointsData& d) {
                     member("points", [&] {
                       out_ += '[';
                       for (std::size_t i = 0; i < d.points.size(); ++i) {
                         if (i != 0) out_ += ',';
                         point(d.points[i]);
                       }
                       out_ += ']';
                     });
                   },
                   [&](const BBoxData& d) { member("bbox", [&] { bbox(d.bbox); }); },
                   [&](const FeatureNameData& d) { member("feature_name", [&] { string(d.feature_name); }); },
                   [&](const DegeneratedTriangleData& d) {
                     member("broken", [&] {
                       out_ += "{\"vertices\":[";
                       for (std::size_t i = 0; i < 3; ++i) {
                         if (i != 0) out_ += ',';
                         integer(d.broken.vertices[i]);
                       }
                       out_ += "]}";
                     });
                     out_ += ',';
                     member("vertices", [&] {
                       out_ += '[';
                       for (std::size_t i = 0; i < 3; ++i) {
                         if (i != 0) out_ += ',';
                         point(d.vertices[i]);
                       }
                       out_ += ']';
                     });
                   },
                   [&](const FeatureIdData& d) { member("feature_id", [&] { integer(d.feature_id); }); },
                   [&](const FcCountData& d) { member("fc_count", [&] { integer(d.fc_count); }); },
               },
               error.data());
    out_ += "}}";
    if (!ok_) return std::nullopt;
    return std::move(out_);
  }

 private:
  template <class F>
  void member(std::string_view name, F&& value) {
    out_ += '"';
    out_ += name;
    out_ += "\":";
    value();
  }
  template <class T>
  void integer(T value) {
    out_ += std::to_string(value);
  }
  void number(double value) {
    if (!std::isfinite(value)) {
      ok_ = false;
      return;
    }
    out_ += json(value).dump();
  }
  void string(const std::string& value) { out_ += json(value).dump(); }
  void point(const Point& p) {
    out_ += "{\"x\":";
    number(p.x);
    out_ += ",\"y\":";
    number(p.y);
    out_ += ",\"z\":";
    number(p.z);
    out_ += '}';
  }
  void vec3(const Vec3& v) {
    out_ += "{\"u\":";
    number(v.u);
    out_ += ",\"v\":";
    number(v.v);
    out_ += ",\"w\":";
    number(v.w);
    out_ += '}';
  }
  void bbox(const BoundingBox& b) {
    out_ += "{\"o\":";
    point(b.o);
    out_ += ",\"u\":";
    vec3(b.u);
    out_ += ",\"v\":";
    vec3(b.v);
    out_ += ",\"w\":";
    vec3(b.w);
    out_ += '}';
  }
  void free_value(const json& value) {
    // The record itself adds two levels (outer object, data object).
    const auto depth = free_value_depth(value);
    if (!depth || *depth + 2 > kMaxNetworkErrorJsonDepth) {
      ok_ = false;
      return;
    }
    out_ += value.dump();
  }

  std::string out_;
  bool ok_ = true;
};

// ---------------------------------------------------------------------------
// Debug text, in the usual record form.

std::string debug_points(const Point* points, std::size_t count) {
  std::string out = "[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) out += ", ";
    out += geometry::debug_string(points[i]);
  }
  out += ']';
  return out;
}

std::string debug_json(const json& value) {
  const auto depth = free_value_depth(value);
  if (depth && *depth > kMaxNetworkErrorJsonDepth) return "<nested too deeply>";
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

// ---------------------------------------------------------------------------

const std::array<NetworkErrorKind, kNetworkErrorKindCount>& all_network_error_kinds() {
  static constexpr std::array<NetworkErrorKind, kNetworkErrorKindCount> kAll = {
#define QVO_NETWORK_ERROR_ALL(name, code, shape) NetworkErrorKind::name,
      QVO_NETWORK_ERROR_KINDS(QVO_NETWORK_ERROR_ALL)
#undef QVO_NETWORK_ERROR_ALL
  };
  return kAll;
}

std::string network_error_kind_name(NetworkErrorKind kind) { return std::string(info(kind).name); }

StatusCode network_error_status_code(NetworkErrorKind kind) { return info(kind).code; }

NetworkErrorShape network_error_shape(NetworkErrorKind kind) { return info(kind).shape; }

std::optional<NetworkErrorKind> network_error_kind_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (kKinds[i].name == name) return static_cast<NetworkErrorKind>(i);
  }
  return std::nullopt;
}

NetworkError::NetworkError(NetworkErrorKind kind) : NetworkError(kind, NoData{}) {}

NetworkError::NetworkError(NetworkErrorKind kind, NetworkErrorData data) : kind_(kind), data_(std::move(data)) {
  if (!kind_in_range(kind)) throw std::invalid_argument("NetworkError: kind out of range");
  if (static_cast<std::size_t>(info(kind).shape) != data_.index()) {
    throw std::invalid_argument(fmt::format("NetworkError: data of the wrong shape for {}", info(kind).name));
  }
}

std::string NetworkError::debug_string() const {
  const std::string_view name = info(kind_).name;
  const std::string fields = std::visit(
      Overloaded{
          [](const NoData&) { return std::string(); },
          [](const NodeLinksData& d) { return "node_links: " + debug_json(d.node_links); },
          [](const ChildLinksData& d) { return "child_links: " + debug_json(d.child_links); },
          [](const IdData& d) { return fmt::format("id: {}", d.id); },
          [](const PointData& d) { return "point: " + geometry::debug_string(d.point); },
          [](const PointsData& d) { return "points: " + debug_points(d.points.data(), d.points.size()); },
          [](const BBoxData& d) { return "bbox: " + geometry::debug_string(d.bbox); },
          [](const FeatureNameData& d) { return "feature_name: " + qvo::debug_quote(d.feature_name); },
          [](const DegeneratedTriangleData& d) {
            return "broken: " + geometry::debug_string(d.broken) + ", vertices: " + debug_points(d.vertices.data(), 3);
          },
          [](const FeatureIdData& d) { return fmt::format("feature_id: {}", d.feature_id); },
          [](const FcCountData& d) { return fmt::format("fc_count: {}", d.fc_count); },
      },
      data_);
  if (fields.empty()) return std::string(name);
  return fmt::format("{} {{ {} }}", name, fields);
}

std::optional<std::string> network_error_to_json(const NetworkError& error) {
  try {
    return Writer().write(error);
  } catch (const json::exception&) {
    return std::nullopt;  // a string that is not valid UTF-8
  }
}

std::optional<NetworkError> network_error_from_json(std::string_view text) {
  // The JSON reader skips a leading byte-order mark; the record's form has
  // none (only white space may surround the document).
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") return std::nullopt;
  // The JSON reader takes a NUL byte for the end of the input; no NUL byte
  // can stand anywhere in a JSON text.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  try {
    const auto root = json_reader::read(text, kMaxNetworkErrorJsonDepth);
    if (!root) return std::nullopt;
    return Reader().read(*root);
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

NetworkError from_status(const Status& status) {
  if (status.details.empty()) return NetworkError();
  auto error = network_error_from_json(status.details);
  return error ? std::move(*error) : NetworkError();
}

Status into_status(const NetworkError& error, std::string message) {
  Status status;
  status.code = network_error_status_code(error.kind());
  status.message = std::move(message);
  auto details = network_error_to_json(error);
  status.details = details ? std::move(*details) : std::string("\"Internal\"");
  return status;
}

std::string Error::text() const {
  switch (kind_) {
    case Kind::ChannelSendError:
      return "Failed to send to channel";
    case Kind::InvalidState:
      return "Invalid state: " + msg_;
  }
  return "Invalid state: " + msg_;
}

std::string Error::debug_string() const {
  switch (kind_) {
    case Kind::ChannelSendError:
      return "ChannelSendError";
    case Kind::InvalidState:
      return "InvalidState { msg: " + debug_quote(msg_) + " }";
  }
  return "InvalidState { msg: " + debug_quote(msg_) + " }";
}

}  // namespace qvo::net
