// JSON forms of the selection areas (polygon.h):
//
//   Polygon            {"points": [[x, y], ...]}
//   PolygonType        "Hole" or "Outer"
//   ExtensiblePolygons {"polygons": [...], "polygon_types": [...],
//                       "z_range": [min, max] or null}
//
// Writing gives the keys in the JSON library's (alphabetical) order and a
// non-finite coordinate as null.
// Reading takes the keys in any order and ignores unknown ones; every key
// but "z_range" is needed. A value of the wrong shape is refused with a
// text naming what was expected: "invalid type: integer `5`, expected
// struct Polygon", "... expected struct ExtensiblePolygons", "... expected
// variant identifier" for a type that is not a string, and "unknown variant
// `X`, expected `Hole` or `Outer`".
#pragma once

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/geometry/primitives/point_json.h"
#include "core/geometry/primitives/polygon.h"

namespace qvo::geometry {

namespace json_detail {

// What a JSON value is, in the words of the refusal texts.
template <class Json>
std::string describe_value(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "boolean `" + j.dump() + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + j.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + j.dump() + "`";
    case Json::value_t::string:
      return "string " + j.dump();
    case Json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

template <class Json>
[[noreturn]] void refuse(const Json& j, const std::string& expected) {
  throw Json::type_error::create(302, "invalid type: " + describe_value(j) + ", expected " + expected, &j);
}

template <class Json>
Json point2_to_json(const Point2& p) {
  return Json::array({coordinate_to_json<Json>(p.x), coordinate_to_json<Json>(p.y)});
}

template <class Json>
Point2 point2_from_json(const Json& j) {
  if (!j.is_array() || j.size() != 2) refuse(j, "a tuple of size 2");
  return {j[0].template get<double>(), j[1].template get<double>()};
}

}  // namespace json_detail

template <class Json>
void to_json(Json& j, const Polygon& polygon) {
  Json points = Json::array();
  for (const Point2& p : polygon.points) points.push_back(json_detail::point2_to_json<Json>(p));
  j = Json::object();
  j["points"] = std::move(points);
}

template <class Json>
void from_json(const Json& j, Polygon& polygon) {
  if (!j.is_object()) json_detail::refuse(j, "struct Polygon");
  const Json& points = j.at("points");
  if (!points.is_array()) json_detail::refuse(points, "a sequence");
  std::vector<Point2> read;
  for (const Json& p : points) read.push_back(json_detail::point2_from_json(p));
  polygon.points = std::move(read);
}

template <class Json>
void to_json(Json& j, const PolygonType& type) {
  j = std::string(to_string(type));
}

template <class Json>
void from_json(const Json& j, PolygonType& type) {
  if (!j.is_string()) json_detail::refuse(j, "variant identifier");
  const auto& name = j.template get_ref<const typename Json::string_t&>();
  if (name == "Hole") {
    type = PolygonType::Hole;
  } else if (name == "Outer") {
    type = PolygonType::Outer;
  } else {
    throw Json::type_error::create(302, "unknown variant `" + name + "`, expected `Hole` or `Outer`", &j);
  }
}

template <class Json>
void to_json(Json& j, const ExtensiblePolygons& area) {
  j = Json::object();
  j["polygons"] = Json(area.polygons);
  j["polygon_types"] = Json(area.polygon_types);
  if (area.z_range) {
    j["z_range"] = Json::array({json_detail::coordinate_to_json<Json>(area.z_range->first),
                                json_detail::coordinate_to_json<Json>(area.z_range->second)});
  } else {
    j["z_range"] = nullptr;
  }
}

template <class Json>
void from_json(const Json& j, ExtensiblePolygons& area) {
  if (!j.is_object()) json_detail::refuse(j, "struct ExtensiblePolygons");
  ExtensiblePolygons read;
  read.polygons = j.at("polygons").template get<std::vector<Polygon>>();
  read.polygon_types = j.at("polygon_types").template get<std::vector<PolygonType>>();
  if (const auto range = j.find("z_range"); range != j.end() && !range->is_null()) {
    const Point2 bounds = json_detail::point2_from_json(*range);
    read.z_range = std::pair{bounds.x, bounds.y};
  }
  area = std::move(read);
}

}  // namespace qvo::geometry
