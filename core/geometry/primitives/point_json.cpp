#include "core/geometry/primitives/point_json.h"

#include <set>
#include <utility>
#include <vector>

namespace qvo::geometry {
namespace {

struct DuplicateKey {
  std::string key;
};

}  // namespace

Result<nlohmann::json, std::string> parse_json_strict(std::string_view text) {
  // The keys seen so far in each open object, innermost last.
  std::vector<std::set<std::string>> open_objects;
  auto watch = [&open_objects](int /*depth*/, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    if (event == Event::object_start) {
      open_objects.emplace_back();
    } else if (event == Event::object_end) {
      if (!open_objects.empty()) open_objects.pop_back();
    } else if (event == Event::key && !open_objects.empty()) {
      std::string key = parsed.get<std::string>();
      if (!open_objects.back().insert(key).second) throw DuplicateKey{std::move(key)};
    }
    return true;
  };
  try {
    return nlohmann::json::parse(text.begin(), text.end(), watch);
  } catch (const DuplicateKey& duplicate) {
    return unexpected("duplicate field `" + duplicate.key + "`");
  } catch (const nlohmann::json::exception& e) {
    return unexpected(std::string(e.what()));
  }
}

nlohmann::json object_schema(const RecordSchema& record) {
  nlohmann::json properties = nlohmann::json::object();
  nlohmann::json required = nlohmann::json::array();
  for (const SchemaProperty& property : record.properties) {
    nlohmann::json schema = record.coordinate;
    schema["description"] = property.description;
    properties[std::string(property.name)] = std::move(schema);
    required.push_back(property.name);
  }
  return {{"type", "object"},
          {"description", record.description},
          {"properties", std::move(properties)},
          {"required", std::move(required)}};
}

}  // namespace qvo::geometry
