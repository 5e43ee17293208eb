// Media types ("image/tiff; application=geotiff") of the extended
// download's JSON records: the types of STAC assets and links and the
// requested data types. The mappers read and write them in those records.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/base/result.h"

namespace qvo::client {

struct MediaType {
  // Lower case: type, subtype and parameter names compare without case.
  std::string type;
  std::string subtype;
  // In the order given; values as written, quotes and escapes removed.
  std::vector<std::pair<std::string, std::string>> parameters;

  bool operator==(const MediaType&) const = default;

  // type "/" subtype, then ";" parameters of name "=" value, the value a
  // token or a quoted string; blanks around the whole text, around ";" and
  // before "=" are allowed where HTTP allows them. The error is the
  // parser's message ("a slash (/) was missing between the type and
  // subtype", ...).
  static Result<MediaType, std::string> parse(std::string_view text);

  // "type/subtype; name=value", a value quoted when it is not a token.
  std::string text() const;
  // "type/subtype".
  std::string essence() const;
};

// A required media-type member: a JSON string in the text form above.
struct MimeMapper {
  // The error: the parser's message, or "invalid type: ..., expected a
  // media type string" for a value that is not a string.
  static Result<MediaType, std::string> deserializer(const nlohmann::json& value);
};

// An optional media-type member.
struct OptionalMimeMapper {
  // Writes `object[key]` as the text form when there is a value; an absent
  // value writes nothing.
  static void serializer(const std::optional<MediaType>& value, nlohmann::json& object, std::string_view key);
  // JSON null reads as absent; otherwise as MimeMapper.
  static Result<std::optional<MediaType>, std::string> deserializer(const nlohmann::json& value);
};

}  // namespace qvo::client
