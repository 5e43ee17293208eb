#include "core/network/network_error.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>

#include <fmt/format.h>

#include "core/base/debug_text.h"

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
#define QVO_NETWORK_ERROR_INFO(name, code, shape) \
  KindInfo{#name, StatusCode::code, NetworkErrorShape::shape},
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
// Reading: a SAX handler that builds the document and notes, per object, the
// member names that occurred more than once (the DOM keeps only the last).
// Records refuse a duplicated member they have; free JSON values keep the
// last one.

using DuplicateMap = std::unordered_map<const void*, std::vector<std::string>>;

class DomBuilder {
 public:
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  bool null() { return put(nullptr) != nullptr; }
  bool boolean(bool value) { return put(value) != nullptr; }
  bool number_integer(number_integer_t value) { return put(value) != nullptr; }
  bool number_unsigned(number_unsigned_t value) { return put(value) != nullptr; }
  bool number_float(number_float_t value, const string_t& /*text*/) {
    // A number too large for a double is out of range, not infinity.
    if (!std::isfinite(value)) return false;
    return put(value) != nullptr;
  }
  bool string(string_t& value) { return put(std::move(value)) != nullptr; }
  bool binary(binary_t& /*value*/) { return false; }  // not JSON

  bool start_object(std::size_t /*size*/) { return open(json::value_t::object); }
  bool key(string_t& name) {
    if (stack_.empty()) return false;
    auto* object = stack_.back()->get_ptr<json::object_t*>();
    if (object == nullptr) return false;
    auto [it, inserted] = object->try_emplace(name);
    if (!inserted) {
      duplicates_[object].push_back(name);
      // Keep the replaced value alive so no address noted in duplicates_
      // can be reused by a later object.
      graveyard_.push_back(std::move(it->second));
      it->second = nullptr;
    }
    slot_ = &it->second;
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t /*size*/) { return open(json::value_t::array); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/, const json::exception& /*error*/) {
    return false;
  }

  const json& root() const { return root_; }
  const DuplicateMap& duplicates() const { return duplicates_; }

 private:
  json* put(json value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json& top = *stack_.back();
    if (auto* array = top.get_ptr<json::array_t*>()) {
      array->push_back(std::move(value));
      return &array->back();
    }
    if (slot_ == nullptr) return nullptr;  // value in an object without a key: cannot happen
    json* target = slot_;
    slot_ = nullptr;
    *target = std::move(value);
    return target;
  }
  bool open(json::value_t type) {
    if (stack_.size() >= kMaxNetworkErrorJsonDepth) return false;
    json* value = put(json(type));
    if (value == nullptr) return false;
    stack_.push_back(value);
    return true;
  }
  bool close() {
    if (stack_.empty()) return false;
    stack_.pop_back();
    return true;
  }

  json root_;
  std::vector<json*> stack_;
  json* slot_ = nullptr;
  DuplicateMap duplicates_;
  std::vector<json> graveyard_;
};

class Reader {
 public:
  explicit Reader(const DuplicateMap& duplicates) : duplicates_(duplicates) {}

  std::optional<NetworkError> read(const json& root) const {
    if (const auto* name = root.get_ptr<const json::string_t*>()) {
      const auto kind = network_error_kind_from_name(*name);
      if (!kind || info(*kind).shape != NetworkErrorShape::None) return std::nullopt;
      return NetworkError(*kind);
    }
    const auto* object = root.get_ptr<const json::object_t*>();
    if (object == nullptr || object->size() != 1 || duplicates_.count(object) != 0) return std::nullopt;
    const auto& [name, value] = *object->begin();
    const auto kind = network_error_kind_from_name(name);
    if (!kind) return std::nullopt;
    auto data = read_data(info(*kind).shape, value);
    if (!data) return std::nullopt;
    return NetworkError(*kind, std::move(*data));
  }

 private:
  template <std::size_t N>
  using Fields = std::array<const json*, N>;

  // The members `names` of a record, given as an object (any order, extra
  // members ignored, no duplicated member of the record) or as an array of
  // exactly N values in declaration order.
  template <std::size_t N>
  std::optional<Fields<N>> record(const json& value, const std::array<std::string_view, N>& names) const {
    Fields<N> fields{};
    if (const auto* object = value.get_ptr<const json::object_t*>()) {
      const auto dup = duplicates_.find(object);
      for (std::size_t i = 0; i < N; ++i) {
        const auto it = object->find(names[i]);
        if (it == object->end()) return std::nullopt;
        if (dup != duplicates_.end() &&
            std::find(dup->second.begin(), dup->second.end(), names[i]) != dup->second.end()) {
          return std::nullopt;
        }
        fields[i] = &it->second;
      }
      return fields;
    }
    if (const auto* array = value.get_ptr<const json::array_t*>()) {
      if (array->size() != N) return std::nullopt;
      for (std::size_t i = 0; i < N; ++i) fields[i] = &(*array)[i];
      return fields;
    }
    return std::nullopt;
  }

  // Any JSON number.
  static std::optional<double> read_double(const json& value) {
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
  static std::optional<std::int64_t> read_i64(const json& value) {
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

  static std::optional<std::uint64_t> read_u64(const json& value) {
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

  std::optional<Point> read_point(const json& value) const {
    const auto f = record<3>(value, {"x", "y", "z"});
    if (!f) return std::nullopt;
    const auto x = read_double(*(*f)[0]);
    const auto y = read_double(*(*f)[1]);
    const auto z = read_double(*(*f)[2]);
    if (!x || !y || !z) return std::nullopt;
    return Point{*x, *y, *z};
  }

  std::optional<Vec3> read_vec3(const json& value) const {
    const auto f = record<3>(value, {"u", "v", "w"});
    if (!f) return std::nullopt;
    const auto u = read_double(*(*f)[0]);
    const auto v = read_double(*(*f)[1]);
    const auto w = read_double(*(*f)[2]);
    if (!u || !v || !w) return std::nullopt;
    return Vec3{*u, *v, *w};
  }

  std::optional<BoundingBox> read_bbox(const json& value) const {
    const auto f = record<4>(value, {"o", "u", "v", "w"});
    if (!f) return std::nullopt;
    const auto o = read_point(*(*f)[0]);
    const auto u = read_vec3(*(*f)[1]);
    const auto v = read_vec3(*(*f)[2]);
    const auto w = read_vec3(*(*f)[3]);
    if (!o || !u || !v || !w) return std::nullopt;
    return BoundingBox{*o, *u, *v, *w};
  }

  std::optional<std::vector<Point>> read_points(const json& value) const {
    const auto* array = value.get_ptr<const json::array_t*>();
    if (array == nullptr) return std::nullopt;
    std::vector<Point> points;
    points.reserve(array->size());
    for (const auto& element : *array) {
      auto point = read_point(element);
      if (!point) return std::nullopt;
      points.push_back(*point);
    }
    return points;
  }

  std::optional<std::array<Point, 3>> read_three_points(const json& value) const {
    const auto* array = value.get_ptr<const json::array_t*>();
    if (array == nullptr || array->size() != 3) return std::nullopt;
    std::array<Point, 3> points{};
    for (std::size_t i = 0; i < 3; ++i) {
      auto point = read_point((*array)[i]);
      if (!point) return std::nullopt;
      points[i] = *point;
    }
    return points;
  }

  std::optional<Triangle> read_triangle(const json& value) const {
    const auto f = record<1>(value, {"vertices"});
    if (!f) return std::nullopt;
    const auto* array = (*f)[0]->get_ptr<const json::array_t*>();
    if (array == nullptr || array->size() != 3) return std::nullopt;
    Triangle triangle;
    for (std::size_t i = 0; i < 3; ++i) {
      const auto index = read_u64((*array)[i]);
      if (!index) return std::nullopt;
      triangle.vertices[i] = *index;
    }
    return triangle;
  }

  std::optional<NetworkErrorData> read_data(NetworkErrorShape shape, const json& value) const {
    switch (shape) {
      case NetworkErrorShape::None:
        if (!value.is_null()) return std::nullopt;
        return NoData{};
      case NetworkErrorShape::NodeLinks: {
        const auto f = record<1>(value, {"node_links"});
        if (!f) return std::nullopt;
        return NodeLinksData{*(*f)[0]};
      }
      case NetworkErrorShape::ChildLinks: {
        const auto f = record<1>(value, {"child_links"});
        if (!f) return std::nullopt;
        return ChildLinksData{*(*f)[0]};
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
        const auto* name = (*f)[0]->get_ptr<const json::string_t*>();
        if (name == nullptr) return std::nullopt;
        return FeatureNameData{*name};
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

  const DuplicateMap& duplicates_;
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
        for (const auto& [key, member] : node->get_ref<const json::object_t&>()) pending.emplace_back(&member, depth + 1);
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
    DomBuilder builder;
    if (!json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, /*strict=*/true,
                         /*ignore_comments=*/false)) {
      return std::nullopt;
    }
    return Reader(builder.duplicates()).read(builder.root());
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
