#include "core/network/server_version.h"

#include <cstddef>
#include <optional>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "core/network/wire/stubs/qvo_network_api.stubs.h"

namespace qvo::net {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

// The character at `pos` for an error text: printable ASCII quoted, any
// other character as its code point, so control characters and stray bytes
// from the server stay readable.
std::string describe_char(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead >= 0x20 && lead < 0x7F) return fmt::format("'{}'", static_cast<char>(lead));
  if (lead < 0x80) return fmt::format("U+{:04X}", lead);
  std::size_t length = 0;
  char32_t code = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
  }
  if (length == 0 || pos + length > text.size()) return fmt::format("byte 0x{:02X}", lead);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return fmt::format("byte 0x{:02X}", lead);
    code = (code << 6) | (next & 0x3F);
  }
  return fmt::format("U+{:04X}", static_cast<std::uint32_t>(code));
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Result<SemanticVersion, std::string> version() {
    if (text_.empty()) return unexpected(std::string("empty string, expected a semver version"));
    SemanticVersion v;
    if (auto error = number("major", v.major)) return unexpected(std::move(*error));
    if (auto error = dot("major", "minor")) return unexpected(std::move(*error));
    if (auto error = number("minor", v.minor)) return unexpected(std::move(*error));
    if (auto error = dot("minor", "patch")) return unexpected(std::move(*error));
    if (auto error = number("patch", v.patch)) return unexpected(std::move(*error));
    if (at('-')) {
      ++pos_;
      if (auto error = identifiers("pre-release identifier", true, v.pre_release)) return unexpected(std::move(*error));
    }
    if (at('+')) {
      ++pos_;
      if (auto error = identifiers("build metadata", false, v.build)) return unexpected(std::move(*error));
    }
    if (pos_ < text_.size()) {
      return unexpected(fmt::format("unexpected character {} after {}", describe_char(text_, pos_),
                                    v.build.empty()
                                        ? (v.pre_release.empty() ? "patch version number" : "pre-release identifier")
                                        : "build metadata"));
    }
    return v;
  }

 private:
  bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

  std::optional<std::string> number(std::string_view what, std::uint64_t& out) {
    if (pos_ == text_.size()) return fmt::format("unexpected end of input while parsing {} version number", what);
    if (!is_digit(text_[pos_])) {
      return fmt::format("unexpected character {} while parsing {} version number", describe_char(text_, pos_), what);
    }
    const std::size_t start = pos_;
    std::uint64_t value = 0;
    for (; pos_ < text_.size() && is_digit(text_[pos_]); ++pos_) {
      const auto digit = static_cast<std::uint64_t>(text_[pos_] - '0');
      if (value > (UINT64_MAX - digit) / 10) return fmt::format("{} version number is too large", what);
      value = value * 10 + digit;
    }
    if (pos_ - start > 1 && text_[start] == '0') return fmt::format("invalid leading zero in {} version number", what);
    out = value;
    return std::nullopt;
  }

  std::optional<std::string> dot(std::string_view before, std::string_view after) {
    if (pos_ == text_.size()) return fmt::format("unexpected end of input while parsing {} version number", after);
    if (text_[pos_] != '.') {
      return fmt::format("unexpected character {} after {} version number", describe_char(text_, pos_), before);
    }
    ++pos_;
    return std::nullopt;
  }

  // Dot-separated identifiers up to "+" or the end. Numeric pre-release
  // identifiers compare as numbers, hence no leading zeros there; build
  // metadata carries no order and may have them.
  std::optional<std::string> identifiers(std::string_view what, bool numeric_rules, std::vector<std::string>& out) {
    for (;;) {
      const std::size_t start = pos_;
      while (pos_ < text_.size() && is_identifier_char(text_[pos_])) ++pos_;
      const std::string_view identifier = text_.substr(start, pos_ - start);
      if (identifier.empty()) {
        if (pos_ < text_.size() && text_[pos_] != '.' && text_[pos_] != '+') {
          return fmt::format("unexpected character {} while parsing {}", describe_char(text_, pos_), what);
        }
        return fmt::format("empty identifier segment in {}", what);
      }
      bool numeric = true;
      for (char c : identifier) numeric = numeric && is_digit(c);
      if (numeric_rules && numeric && identifier.size() > 1 && identifier.front() == '0') {
        return fmt::format("invalid leading zero in {}", what);
      }
      out.emplace_back(identifier);
      if (!at('.')) return std::nullopt;
      ++pos_;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

Result<SemanticVersion, std::string> SemanticVersion::parse(std::string_view text) { return Parser(text).version(); }

Result<Ok, std::string> check_server_version(std::string_view semver) {
  auto version = SemanticVersion::parse(semver);
  if (!version) return unexpected(std::move(version).error());
  static const SemanticVersion required = *SemanticVersion::parse(kRequiredServerVersion);
  // A pre-release of 3.17.0 or later would be accepted only by a
  // requirement naming a pre-release itself; ours names none.
  const bool accepted = version->pre_release.empty() && version->major == required.major &&
                        std::tie(version->minor, version->patch) >= std::tie(required.minor, required.patch);
  if (!accepted) {
    return unexpected(fmt::format("Qvo-Api requires feature level {} but server only supports level {}",
                                  kRequiredServerVersion, semver));
  }
  return Ok{};
}

Result<std::string, ServerVersionFailure> verify_server_version(const QvoNetworkApiClient& api,
                                                                const Metadata& metadata) {
  auto answer = api.get_version(wire::GetVersionRequest{}, metadata);
  if (!answer) return unexpected(ServerVersionFailure(std::move(answer).error()));
  std::string semver = std::move(*answer->message.mutable_semver());
  if (auto checked = check_server_version(semver); !checked) {
    return unexpected(ServerVersionFailure(std::move(checked).error()));
  }
  return semver;
}

}  // namespace qvo::net
