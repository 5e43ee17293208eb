// JSON forms of points, vectors and boxes, and the JSON-schema data of
// points and vectors.
//
// Writing: a point is the object {"x", "y", "z"} in this order, a vector
// {"u", "v", "w"}, a box {"o", "u", "v", "w"}; a non-finite float is
// written as null. Reading takes the keys in any order, ignores unknown
// keys and needs every one; a float coordinate must be a JSON number (null
// is refused), an integer coordinate a JSON integer in range. A key given
// twice can only be seen while parsing: `parse_json_strict` refuses it,
// and `read_json` parses strictly and converts.
//
// The schema data (names, identities, descriptions) is kept as data for the
// schema generator of the records that embed points and vectors.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "core/base/result.h"
#include "core/geometry/primitives/point.h"
#include "core/geometry/primitives/primitives.h"

namespace qvo::geometry {

namespace json_detail {

template <class Json, class T>
Json coordinate_to_json(const T& value) {
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(value)) return Json(nullptr);
  }
  return Json(value);
}

template <class Json, class T>
void coordinate_from_json(const Json& object, const char* key, T& out) {
  const Json& value = object.at(key);
  if constexpr (std::is_integral_v<T>) {
    if (value.is_number_float()) {
      throw Json::type_error::create(302, std::string("type must be an integer number, but is a floating point number"),
                                     &value);
    }
    constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (value.is_number_unsigned() && value.template get<std::uint64_t>() > kLargest) {
      throw Json::out_of_range::create(406, std::string("integer number out of range"), &value);
    }
  }
  out = value.template get<T>();
}

}  // namespace json_detail

template <class Json, class T>
void to_json(Json& j, const PointT<T>& p) {
  j = Json::object();
  j["x"] = json_detail::coordinate_to_json<Json>(p.x);
  j["y"] = json_detail::coordinate_to_json<Json>(p.y);
  j["z"] = json_detail::coordinate_to_json<Json>(p.z);
}

template <class Json, class T>
void from_json(const Json& j, PointT<T>& p) {
  PointT<T> read;
  json_detail::coordinate_from_json(j, "x", read.x);
  json_detail::coordinate_from_json(j, "y", read.y);
  json_detail::coordinate_from_json(j, "z", read.z);
  p = read;
}

template <class Json, class T>
void to_json(Json& j, const Vec3T<T>& v) {
  j = Json::object();
  j["u"] = json_detail::coordinate_to_json<Json>(v.u);
  j["v"] = json_detail::coordinate_to_json<Json>(v.v);
  j["w"] = json_detail::coordinate_to_json<Json>(v.w);
}

template <class Json, class T>
void from_json(const Json& j, Vec3T<T>& v) {
  Vec3T<T> read;
  json_detail::coordinate_from_json(j, "u", read.u);
  json_detail::coordinate_from_json(j, "v", read.v);
  json_detail::coordinate_from_json(j, "w", read.w);
  v = read;
}

template <class Json>
void to_json(Json& j, const BoundingBox& box) {
  j = Json::object();
  j["o"] = Json(box.o);
  j["u"] = Json(box.u);
  j["v"] = Json(box.v);
  j["w"] = Json(box.w);
}

template <class Json>
void from_json(const Json& j, BoundingBox& box) {
  BoundingBox read;
  read.o = j.at("o").template get<Point>();
  read.u = j.at("u").template get<Vec3>();
  read.v = j.at("v").template get<Vec3>();
  read.w = j.at("w").template get<Vec3>();
  box = read;
}

// Parses JSON text, refusing a key that appears twice in one object
// ("duplicate field `x`") and any syntax error (the parser's text).
Result<nlohmann::json, std::string> parse_json_strict(std::string_view text);

// Strict parse, then conversion; the failure is the reason as text.
template <class T>
Result<T, std::string> read_json(std::string_view text) {
  auto parsed = parse_json_strict(text);
  if (!parsed) return unexpected(std::move(parsed).error());
  try {
    return parsed->template get<T>();
  } catch (const nlohmann::json::exception& e) {
    return unexpected(std::string(e.what()));
  }
}

// The compact JSON text of a value (non-finite floats as null).
template <class T>
std::string write_json(const T& value) {
  return nlohmann::json(value).dump();
}

// --- JSON-schema data.

// The schema name and identity of a coordinate type, and its own schema.
template <class T>
struct CoordinateSchema;
template <>
struct CoordinateSchema<double> {
  static constexpr std::string_view kName = "double";
  static constexpr std::string_view kIdentity = "double";
  static nlohmann::json schema() { return {{"type", "number"}, {"format", "double"}}; }
};
template <>
struct CoordinateSchema<std::int64_t> {
  static constexpr std::string_view kName = "int64";
  static constexpr std::string_view kIdentity = "int64";
  static nlohmann::json schema() { return {{"type", "integer"}, {"format", "int64"}}; }
};

struct SchemaProperty {
  std::string_view name;
  std::string_view description;
};

// The schema of a record with three required coordinate properties.
struct RecordSchema {
  std::string name;      // e.g. "Point_double"
  std::string identity;  // e.g. "qvo_geometryhelper::types::point::Point_{T}<double>"
  std::string_view description;
  std::array<SchemaProperty, 3> properties;
  nlohmann::json coordinate;  // the coordinate type's own schema
};

inline constexpr std::string_view kPointSchemaDescription =
    "Common definition of a 3d point data structure\nabstracts over the actual type of the coordinate";
inline constexpr std::string_view kVec3SchemaDescription =
    "A data structure to represent a 3d vector\nAbstract over the actual value type of the vector";

template <class T>
RecordSchema point_schema() {
  using C = CoordinateSchema<T>;
  return {"Point_" + std::string(C::kName),
          "qvo_geometryhelper::types::point::Point_{T}<" + std::string(C::kIdentity) + ">",
          kPointSchemaDescription,
          {{{"x", "Coordinate of the first dimension"},
            {"y", "Coordinate of the second dimension"},
            {"z", "Coordinate of the third dimension"}}},
          C::schema()};
}

template <class T>
RecordSchema vec3_schema() {
  using C = CoordinateSchema<T>;
  return {
      "Vec3_" + std::string(C::kName),
      "qvo_geometryhelper::types::vector::Vec3_{T}<" + std::string(C::kIdentity) + ">",
      kVec3SchemaDescription,
      {{{"u", "First value of the vector"}, {"v", "Second value of the vector"}, {"w", "Third value of the vector"}}},
      C::schema()};
}

// The object schema of a record: "type": "object", "description", the
// properties (the coordinate schema with each one's "description") and all
// three "required".
nlohmann::json object_schema(const RecordSchema& record);

}  // namespace qvo::geometry
