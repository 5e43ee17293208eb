// libFuzzer target of the bridge codec over every record and enumeration
// type it is instantiated for (the QVO3_<HEADER>_CODEC_TYPES lists), on both
// sides. Built with Clang when QVO_BUILD_FUZZERS is on; scripts/fuzz-short
// runs it.
//
// Input: two little-endian selector bytes, then the buffer. The selector's
// lowest bit picks the side (class library or core), the rest the type
// (modulo the number of types). The buffer is decoded as that side decodes
// a whole value: the class library refuses bytes left over, the core
// ignores them.
//
// Besides crashes and sanitizer reports it checks that
//  - a decode fails only with a deserialization_error carrying one of the
//    side's texts;
//  - whatever decodes encodes back to exactly the bytes that were read, and
//    those bytes decode again to an equal value (values holding a NaN are
//    not equal to themselves; for them the bytes are the comparison).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "bridge/attributes.h"
#include "bridge/colors.h"
#include "bridge/commits.h"
#include "bridge/data_tables.h"
#include "bridge/downloads.h"
#include "bridge/enumerations.h"
#include "bridge/feature_classes.h"
#include "bridge/features.h"
#include "bridge/fileformat.h"
#include "bridge/locks.h"
#include "bridge/model_tree.h"
#include "bridge/node_link.h"
#include "bridge/profiles.h"
#include "bridge/query_filters.h"
#include "bridge/result.h"
#include "bridge/result_values.h"
#include "bridge/sections.h"
#include "bridge/segy.h"
#include "bridge/serializable_error.h"
#include "bridge/sfs.h"
#include "bridge/spatial.h"
#include "bridge/uploads.h"
#include "bridge/users.h"
#include "bridge/web_setup.h"
#include "bridge/writer_options.h"
#include "bridge/xcodec.h"

namespace {

using bridgecodec::Policy;

void check(bool condition) {
  if (!condition) std::abort();
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool known_failure(std::string_view text, Policy policy) {
  if (policy == Policy::ClassLibrary) {
    for (std::string_view exact :
         {"Input is not large enough", "Length is too large", "Invalid boolean value", "Unknown variant index for enum",
          "Too many nested containers", "Some input bytes were not read"}) {
      if (text == exact) return true;
    }
    return starts_with(text, "Invalid UTF8 string: ");
  }
  for (std::string_view prefix : {"UnexpectedEnd { additional: ", "UnexpectedVariant { ", "InvalidBooleanValue(",
                                  "Utf8 { inner: Utf8Error { ", "OtherString(\""}) {
    if (starts_with(text, prefix)) return true;
  }
  return false;
}

// Decodes one T from the start of `bytes` as `policy`'s side does; the
// number of bytes read goes to `read`.
template <class T>
T decode_whole(std::span<const std::uint8_t> bytes, Policy policy, std::size_t& read) {
  bridgecodec::XcodecDeserializer d(bytes, policy);
  T value = bridgecodec::Deserializable<T>::deserialize(d);
  if (policy == Policy::ClassLibrary) d.expect_end();
  read = d.position();
  return value;
}

template <class T>
void round_trip(std::span<const std::uint8_t> bytes, Policy policy) {
  std::size_t read = 0;
  T value;
  try {
    value = decode_whole<T>(bytes, policy, read);
  } catch (const bridgecodec::deserialization_error& e) {
    check(known_failure(e.what(), policy));
    return;
  }
  const std::vector<std::uint8_t> written = bridgecodec::encode(value, policy);
  check(written.size() == read && std::equal(written.begin(), written.end(), bytes.begin()));

  std::size_t read_again = 0;
  const T again = decode_whole<T>(written, policy, read_again);
  check(read_again == written.size());
  if (value == value) check(again == value);
}

using RoundTrip = void (*)(std::span<const std::uint8_t>, Policy);

#define QVO_FUZZ_ROUND_TRIP(T) &round_trip<T>,

// Every type of every codec list, list by list.
constexpr RoundTrip kTypes[] = {
    QVO3_ATTRIBUTES_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)          //
    QVO3_COLORS_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)              //
    QVO3_COMMITS_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)             //
    QVO3_DATA_TABLES_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)         //
    QVO3_DOWNLOADS_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)           //
    QVO3_ENUMERATIONS_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)        //
    QVO3_FEATURE_CLASSES_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)     //
    QVO3_FEATURES_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)            //
    QVO3_FILEFORMAT_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)          //
    QVO3_LOCKS_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)               //
    QVO3_MODEL_TREE_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)          //
    QVO3_NODE_LINK_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)           //
    QVO3_PROFILES_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)            //
    QVO3_QUERY_FILTERS_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)       //
    QVO3_RESULT_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)              //
    QVO3_RESULT_VALUES_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)       //
    QVO3_SECTIONS_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)            //
    QVO3_SEGY_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)                //
    QVO3_SERIALIZABLE_ERROR_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)  //
    QVO3_SFS_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)                 //
    QVO3_SPATIAL_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)             //
    QVO3_UPLOADS_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)             //
    QVO3_USERS_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)               //
    QVO3_WEB_SETUP_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)           //
    QVO3_WRITER_OPTIONS_CODEC_TYPES(QVO_FUZZ_ROUND_TRIP)      //
};

#undef QVO_FUZZ_ROUND_TRIP

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned selector = data[0] | (unsigned{data[1]} << 8);
  const Policy policy = (selector & 1) != 0 ? Policy::Core : Policy::ClassLibrary;
  constexpr std::size_t count = sizeof(kTypes) / sizeof(kTypes[0]);
  kTypes[(selector >> 1) % count](std::span<const std::uint8_t>(data + 2, size - 2), policy);
  return 0;
}
