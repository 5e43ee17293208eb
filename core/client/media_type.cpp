#include "core/client/media_type.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/base/debug_text.h"

namespace qvo::client {
namespace {

// RFC 9110 token characters.
bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ == text_.size(); }
  char peek() const { return text_[pos_]; }
  std::size_t position() const { return pos_; }
  void skip_blanks() {
    while (!at_end() && is_blank(peek())) ++pos_;
  }
  bool take(char c) {
    if (at_end() || peek() != c) return false;
    ++pos_;
    return true;
  }
  std::string_view token() {
    const std::size_t start = pos_;
    while (!at_end() && is_token_char(peek())) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  // After the opening quote: up to the closing one, backslash escapes
  // resolved. False when the text ends first.
  bool quoted(std::string& out) {
    while (!at_end()) {
      const char c = text_[pos_++];
      if (c == '"') return true;
      if (c == '\\') {
        if (at_end()) return false;
        out += text_[pos_++];
      } else {
        out += c;
      }
    }
    return false;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

std::string invalid_character(const Reader& in) {
  const auto c = static_cast<unsigned char>(in.peek());
  const std::string shown = c >= 0x20 && c < 0x7f ? debug_quote(std::string(1, in.peek()))
                                                  : fmt::format("byte 0x{:02X}", static_cast<unsigned>(c));
  return "an invalid character " + shown + " was found at position " + std::to_string(in.position());
}

// How a JSON value that has the wrong type is named in an error.
std::string unexpected_json(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case nlohmann::json::value_t::number_integer:
      return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string:
      return "string " + debug_quote(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

}  // namespace

Result<MediaType, std::string> MediaType::parse(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  Reader in(text);
  MediaType out;
  const std::string_view type = in.token();
  if (type.empty()) {
    if (in.at_end()) return unexpected(std::string("the media type is empty"));
    if (in.peek() != '/') return unexpected(invalid_character(in));
    return unexpected(std::string("the type is missing before the slash (/)"));
  }
  if (!in.take('/')) {
    if (in.at_end() || is_blank(in.peek()) || in.peek() == ';') {
      return unexpected(std::string("a slash (/) was missing between the type and subtype"));
    }
    return unexpected(invalid_character(in));
  }
  const std::string_view subtype = in.token();
  if (subtype.empty()) {
    if (!in.at_end() && in.peek() != ';' && !is_blank(in.peek())) return unexpected(invalid_character(in));
    return unexpected(std::string("the subtype is missing after the slash (/)"));
  }
  out.type = lower(type);
  out.subtype = lower(subtype);
  while (true) {
    in.skip_blanks();
    if (in.at_end()) break;
    if (!in.take(';')) return unexpected(invalid_character(in));
    in.skip_blanks();
    // An empty parameter ("text/plain;") is allowed.
    if (in.at_end() || in.peek() == ';') continue;
    const std::string_view name = in.token();
    if (name.empty()) return unexpected(invalid_character(in));
    if (!in.take('=')) {
      if (in.at_end() || is_blank(in.peek()) || in.peek() == ';') {
        return unexpected(std::string("an equals sign (=) was missing between a parameter and its value"));
      }
      return unexpected(invalid_character(in));
    }
    std::string value;
    if (in.take('"')) {
      if (!in.quoted(value)) return unexpected(std::string("a quote (\") was missing from a parameter value"));
    } else {
      value = std::string(in.token());
      if (value.empty()) {
        if (in.at_end() || is_blank(in.peek()) || in.peek() == ';') {
          return unexpected(std::string("a parameter value was missing after the equals sign (=)"));
        }
        return unexpected(invalid_character(in));
      }
    }
    out.parameters.emplace_back(lower(name), std::move(value));
  }
  return out;
}

std::string MediaType::essence() const { return type + "/" + subtype; }

std::string MediaType::text() const {
  std::string out = essence();
  for (const auto& [name, value] : parameters) {
    out += "; ";
    out += name;
    out += '=';
    bool token = !value.empty();
    for (const char c : value) token = token && is_token_char(c);
    if (token) {
      out += value;
      continue;
    }
    out += '"';
    for (const char c : value) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out;
}

Result<MediaType, std::string> MimeMapper::deserializer(const nlohmann::json& value) {
  if (!value.is_string()) {
    return unexpected("invalid type: " + unexpected_json(value) + ", expected a media type string");
  }
  return MediaType::parse(value.get_ref<const std::string&>());
}

void OptionalMimeMapper::serializer(const std::optional<MediaType>& value, nlohmann::json& object,
                                    std::string_view key) {
  if (value) object[std::string(key)] = value->text();
}

Result<std::optional<MediaType>, std::string> OptionalMimeMapper::deserializer(const nlohmann::json& value) {
  if (value.is_null()) return std::optional<MediaType>();
  auto media_type = MimeMapper::deserializer(value);
  if (!media_type) return unexpected(std::move(media_type).error());
  return std::optional<MediaType>(std::move(media_type).value());
}

}  // namespace qvo::client
