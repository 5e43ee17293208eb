#include "core/geometry/buffered/common_data.h"

#include <string>

#include "core/base/debug_text.h"
#include "core/geometry/primitives/primitives.h"

namespace qvo::geometry {

const ObjectAttributeValue& CommonData::index(const ObjectAttributeKey& key) const {
  return find_attribute(attributes, key);
}

ObjectAttributeValue& CommonData::index_mut(const ObjectAttributeKey& key) {
  for (auto& [k, value] : attributes) {
    if (k == key) return value;
  }
  attributes.emplace_back(key, ObjectAttributeValue{});
  return attributes.back().second;
}

std::string debug_string(const CachedProperty& property) {
  return std::string("Property { primitive_aligned: ") + (property.primitive_aligned ? "true" : "false") +
         ", raw: " + debug_string(property.raw) + " }";
}

std::string debug_string(const ObjectAttributes& attributes) {
  std::string out = "[";
  bool first = true;
  for (const auto& [key, value] : attributes) {
    if (!first) out += ", ";
    first = false;
    out += '(' + key_debug_text(key) + ", " + value_debug_text(value) + ')';
  }
  out += ']';
  return out;
}

std::string debug_string(const CommonData& data) {
  std::string out = "CommonData { name: " + debug_quote(data.name) + ", properties: [";
  bool first = true;
  for (const auto& property : data.properties) {
    if (!first) out += ", ";
    first = false;
    out += debug_string(property);
  }
  out += "], origin: " + debug_string(data.origin) + ", attributes: " + debug_string(data.attributes) +
         ", temporal_z_axis: " + (data.temporal_z_axis ? "true" : "false") + " }";
  return out;
}

}  // namespace qvo::geometry
