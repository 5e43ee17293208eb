// libFuzzer target for the small text readers of the client core: features
// JSON, media types, timestamps and wildcard patterns (Clang only; see
// scripts/fuzz-short). The first input byte picks the reader; the rest is
// its text. Besides crashes it checks that what a reader accepts survives a
// round trip through its writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/base/timestamp.h"
#include "core/client/media_type.h"
#include "core/client/model_tree_items.h"
#include "core/base/wildcard.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void timestamps(std::string_view text) {
  for (const auto syntax : {qvo::TimestampSyntax::Naive, qvo::TimestampSyntax::Rfc3339}) {
    const auto time = qvo::parse_timestamp(text, syntax);
    if (!time) continue;
    check(qvo::is_valid(*time));
    const auto again = qvo::parse_timestamp(qvo::format_timestamp(*time), qvo::TimestampSyntax::Naive);
    check(again && *again == *time);
    check(qvo::utc_from_unix(qvo::unix_seconds(*time), time->nanosecond) == time);
  }
}

void media_types(std::string_view text) {
  const auto media_type = qvo::client::MediaType::parse(text);
  if (!media_type) return;
  const auto again = qvo::client::MediaType::parse(media_type->text());
  check(again && *again == *media_type);
}

void wildcards(std::string_view data) {
  const std::size_t split = data.find('\n');
  if (split == std::string_view::npos) return;
  (void)qvo::helper::pseudo_regex::wildcard_cmp(data.substr(0, split), data.substr(split + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      (void)qvo::helper::node_tree::parse_features_json(text);
      break;
    case 1:
      media_types(text);
      break;
    case 2:
      timestamps(text);
      break;
    default:
      wildcards(text);
      break;
  }
  return 0;
}
