// A model-tree link: places an element or a geometry below a parent link.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace qvo::client {

// What a link's `ref_id` names; the value is the bridge index.
enum class TargetTypeXfer : std::uint32_t {
  Element = 0,
  Geometry = 1,
  Unknown = 2,
};

std::string_view target_type_name(TargetTypeXfer type);

// Fields in declaration order, which is also the bridge order.
struct NodeLinkXfer {
  std::int64_t id = 0;
  std::int64_t ref_id = 0;
  TargetTypeXfer target_type = TargetTypeXfer::Unknown;
  std::int64_t parent_id = 0;
  std::int32_t owner_id = 0;
  std::int64_t sibling_rank = 0;
  bool operator==(const NodeLinkXfer&) const = default;
};

// Reads a JSON list of links, as the server puts them into its error
// records. Each link is an object with the members "id", "ref_id",
// "target_type" (the type's name), "parent_id", "owner_id" and
// "sibling_rank" (other members ignored) or an array of those six values in
// that order. Integers must be integers of the field's range. nullopt when
// the value is not such a list; never throws.
std::optional<std::vector<NodeLinkXfer>> node_links_from_json(const nlohmann::json& value);

}  // namespace qvo::client
