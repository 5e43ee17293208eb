#include "core/conversions/node_link.h"

#include <array>
#include <cstddef>
#include <limits>

#include <nlohmann/json.hpp>

namespace qvo::client {
namespace {

using json = nlohmann::json;

constexpr std::array<std::string_view, 6> kFields = {"id",        "ref_id",   "target_type",
                                                     "parent_id", "owner_id", "sibling_rank"};

template <class Int>
std::optional<Int> read_int(const json& value) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) return std::nullopt;
    return static_cast<Int>(n);
  }
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (n < std::numeric_limits<Int>::min() || n > std::numeric_limits<Int>::max()) return std::nullopt;
    return static_cast<Int>(n);
  }
  return std::nullopt;
}

std::optional<TargetTypeXfer> read_target_type(const json& value) {
  if (!value.is_string()) return std::nullopt;
  const auto& name = value.get_ref<const std::string&>();
  for (auto type : {TargetTypeXfer::Element, TargetTypeXfer::Geometry, TargetTypeXfer::Unknown}) {
    if (name == target_type_name(type)) return type;
  }
  return std::nullopt;
}

std::optional<NodeLinkXfer> read_link(const json& value) {
  std::array<const json*, kFields.size()> fields{};
  if (value.is_object()) {
    for (std::size_t i = 0; i < kFields.size(); ++i) {
      const auto it = value.find(kFields[i]);
      if (it == value.end()) return std::nullopt;
      fields[i] = &*it;
    }
  } else if (value.is_array() && value.size() == kFields.size()) {
    for (std::size_t i = 0; i < kFields.size(); ++i) fields[i] = &value[i];
  } else {
    return std::nullopt;
  }
  const auto id = read_int<std::int64_t>(*fields[0]);
  const auto ref_id = read_int<std::int64_t>(*fields[1]);
  const auto target_type = read_target_type(*fields[2]);
  const auto parent_id = read_int<std::int64_t>(*fields[3]);
  const auto owner_id = read_int<std::int32_t>(*fields[4]);
  const auto sibling_rank = read_int<std::int64_t>(*fields[5]);
  if (!id || !ref_id || !target_type || !parent_id || !owner_id || !sibling_rank) return std::nullopt;
  return NodeLinkXfer{*id, *ref_id, *target_type, *parent_id, *owner_id, *sibling_rank};
}

}  // namespace

std::string_view target_type_name(TargetTypeXfer type) {
  switch (type) {
    case TargetTypeXfer::Element:
      return "Element";
    case TargetTypeXfer::Geometry:
      return "Geometry";
    case TargetTypeXfer::Unknown:
      return "Unknown";
  }
  return "Unknown";
}

std::optional<std::vector<NodeLinkXfer>> node_links_from_json(const json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<NodeLinkXfer> links;
  // The elements are already in memory, so their number is a safe bound.
  links.reserve(value.size());
  for (const auto& element : value) {
    auto link = read_link(element);
    if (!link) return std::nullopt;
    links.push_back(*link);
  }
  return links;
}

}  // namespace qvo::client
