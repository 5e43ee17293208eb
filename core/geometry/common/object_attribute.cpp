#include "core/geometry/common/object_attribute.h"

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <type_traits>

#include "bridge/xcodec.h"
#include "core/base/debug_text.h"
#include "core/base/integer_text.h"
#include "core/base/number_text.h"

namespace qvo::geometry {
namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

constexpr std::string_view kExtendedHeaderPrefix = "m_extended_header_";
constexpr std::string_view kAdditionalDownloadPrefix = "m_additional_download";
constexpr std::string_view kReplaceDownloadPrefix = "m_replace_download";

// Text forms of the keys without payload, by variant index (empty where the
// variant carries data).
constexpr std::array<std::string_view, std::variant_size_v<ObjectAttributeKey::Variant>> kKeyTexts = {
    "Color",
    "m_coc",
    "m_gid",
    "oname",
    "m_captured_version",
    "m_subfeature_kind",
    "m_subfeature_image_metadata",
    "",
    "shapestyle",
    "shapetype",
    "",
    ""};
constexpr std::array<std::string_view, std::variant_size_v<ObjectAttributeKey::Variant>> kKeyNames = {
    "Color",
    "ConstrainedColor",
    "Id",
    "Oname",
    "CapturedVersion",
    "SubfeatureKind",
    "SubfeatureImageMetadata",
    "Segy",
    "ShapeStyle",
    "ShapeType",
    "AdditionalDownload",
    "Custom"};
// The SEG-Y keys without payload, by variant index.
constexpr std::array<std::string_view, 6> kSegyTexts = {"m_sample_interval", "m_trace_max_length", "m_text_header",
                                                        "m_binary_header",   "m_volume_label",     "m_segy_settings"};
constexpr std::array<std::string_view, 7> kSegyNames = {
    "SampleInterval", "MaxTraceLength", "TextHeader", "BinaryHeader", "VolumeLabel", "SegySettings", "ExtraTextHeader"};

ObjectAttributeKey parse_web_additional_data(std::string_view text, std::string_view prefix, bool replace) {
  const std::string_view rest = text.substr(prefix.size());
  if (rest.empty()) return {ObjectAttributeKey::AdditionalDownload{replace, std::nullopt}};
  if (rest.front() == '_') return {ObjectAttributeKey::AdditionalDownload{replace, std::string(rest.substr(1))}};
  return {ObjectAttributeKey::Custom{std::string(text)}};
}

// Milliseconds since the epoch, rounded towards the past.
std::int64_t to_milliseconds(const UtcDateTime& time) {
  return unix_seconds(time) * 1000 + static_cast<std::int64_t>(time.nanosecond / 1'000'000);
}

Outcome<UtcDateTime> from_milliseconds(std::int64_t milliseconds) {
  std::int64_t seconds = milliseconds / 1000;
  std::int64_t rest = milliseconds % 1000;
  if (rest < 0) {
    seconds -= 1;
    rest += 1000;
  }
  auto time = utc_from_unix(seconds, static_cast<std::uint32_t>(rest) * 1'000'000U);
  if (!time) {
    return unexpected(ErrorReport("Time stamp out of range: " + std::to_string(milliseconds) +
                                  " milliseconds since 1970-01-01T00:00:00 UTC"));
  }
  return *time;
}

// "2024-05-01 12:00:00.5": the date-time with a blank between date and time
// and the shortest exact fraction.
std::string date_time_with_blank(const UtcDateTime& time) {
  std::string text = format_timestamp(time, {FractionDigits::Shortest, ZoneSuffix::None});
  // The year may carry a sign, never a "T"; the first "T" parts date and time.
  if (const auto t = text.find('T'); t != std::string::npos) text[t] = ' ';
  return text;
}

template <class T>
Outcome<T> decode_whole(std::span<const std::uint8_t> bytes) {
  try {
    bridgecodec::XcodecDeserializer reader(bytes, bridgecodec::Policy::Core);
    T value = bridgecodec::Deserializable<T>::deserialize(reader);
    reader.expect_end();
    return value;
  } catch (const bridgecodec::deserialization_error& e) {
    return unexpected(ErrorReport(std::string("Xcodec decode Error: ") + e.what()));
  }
}

// --- Image metadata JSON.

std::string describe_json(const nlohmann::json& json) {
  switch (json.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return json.get<bool>() ? "boolean `true`" : "boolean `false`";
    case nlohmann::json::value_t::number_integer:
      return "integer `" + std::to_string(json.get<std::int64_t>()) + "`";
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + std::to_string(json.get<std::uint64_t>()) + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + format_double(json.get<double>(), NumberStyle::Debug) + "`";
    case nlohmann::json::value_t::string:
      return "string " + debug_quote(json.get_ref<const std::string&>());
    case nlohmann::json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

using Pair = std::pair<std::uint32_t, std::uint32_t>;

Result<std::uint32_t, std::string> read_u32(const nlohmann::json& json) {
  if (json.is_number_unsigned() && json.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
    return static_cast<std::uint32_t>(json.get<std::uint64_t>());
  }
  if (json.is_number_integer()) return unexpected("invalid value: " + describe_json(json) + ", expected u32");
  return unexpected("invalid type: " + describe_json(json) + ", expected u32");
}

// null (or a missing member) is no pair; otherwise exactly two integers.
Result<std::optional<Pair>, std::string> read_pair(const nlohmann::json& json) {
  if (json.is_null()) return std::optional<Pair>();
  if (!json.is_array()) return unexpected("invalid type: " + describe_json(json) + ", expected a tuple of size 2");
  if (json.size() != 2) {
    return unexpected("invalid length " + std::to_string(json.size()) + ", expected a tuple of size 2");
  }
  auto first = read_u32(json[0]);
  if (!first) return unexpected(std::move(first).error());
  auto second = read_u32(json[1]);
  if (!second) return unexpected(std::move(second).error());
  return std::optional<Pair>(Pair{*first, *second});
}

// A number; null stands for the non-finite depth the writer writes as null.
Result<double, std::string> read_depth(const nlohmann::json& json) {
  if (json.is_null()) return std::numeric_limits<double>::quiet_NaN();
  if (json.is_number()) return json.get<double>();
  return unexpected("invalid type: " + describe_json(json) + ", expected f64");
}

constexpr std::array<std::string_view, 3> kImageMetadataKeys = {"begin_image_coordinates", "end_image_coordinates",
                                                                "depth_extension"};

struct RepeatedKey {
  std::string key;
};

// Parses the JSON text; a known member given twice in the outermost object
// is refused (unknown members may repeat, they are skipped anyway).
Result<nlohmann::json, std::string> parse_image_metadata_json(const std::string& text) {
  std::size_t depth = 0;
  std::array<bool, 3> seen{};
  auto watch = [&](int /*depth*/, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    if (event == Event::object_start || event == Event::array_start) {
      ++depth;
    } else if (event == Event::object_end || event == Event::array_end) {
      --depth;
    } else if (event == Event::key && depth == 1) {
      const auto& key = parsed.get_ref<const std::string&>();
      for (std::size_t i = 0; i < kImageMetadataKeys.size(); ++i) {
        if (key == kImageMetadataKeys[i]) {
          if (seen[i]) throw RepeatedKey{key};
          seen[i] = true;
        }
      }
    }
    return true;
  };
  try {
    return nlohmann::json::parse(text, watch);
  } catch (const RepeatedKey& repeated) {
    return unexpected("duplicate field `" + repeated.key + "`");
  } catch (const nlohmann::json::exception& e) {
    return unexpected(std::string(e.what()));
  }
}

Result<ImageMetadata, std::string> read_image_metadata(const nlohmann::json& json) {
  ImageMetadata out;
  if (json.is_array()) {
    if (json.size() != 3) {
      return unexpected("invalid length " + std::to_string(json.size()) +
                        ", expected struct ImageMetadata with 3 elements");
    }
    auto begin = read_pair(json[0]);
    if (!begin) return unexpected(std::move(begin).error());
    auto end = read_pair(json[1]);
    if (!end) return unexpected(std::move(end).error());
    auto depth = read_depth(json[2]);
    if (!depth) return unexpected(std::move(depth).error());
    return ImageMetadata{*begin, *end, *depth};
  }
  if (!json.is_object()) return unexpected("invalid type: " + describe_json(json) + ", expected struct ImageMetadata");
  if (const auto it = json.find(kImageMetadataKeys[0]); it != json.end()) {
    auto pair = read_pair(*it);
    if (!pair) return unexpected(std::move(pair).error());
    out.begin_image_coordinates = *pair;
  }
  if (const auto it = json.find(kImageMetadataKeys[1]); it != json.end()) {
    auto pair = read_pair(*it);
    if (!pair) return unexpected(std::move(pair).error());
    out.end_image_coordinates = *pair;
  }
  const auto it = json.find(kImageMetadataKeys[2]);
  if (it == json.end()) return unexpected(std::string("missing field `depth_extension`"));
  auto depth = read_depth(*it);
  if (!depth) return unexpected(std::move(depth).error());
  out.depth_extension = *depth;
  return out;
}

void append_pair(std::string& out, const std::optional<Pair>& pair) {
  if (!pair) {
    out += "null";
    return;
  }
  out += '[';
  out += std::to_string(pair->first);
  out += ',';
  out += std::to_string(pair->second);
  out += ']';
}

}  // namespace

// --- Keys.

ObjectAttributeKey key_from_text(std::string_view text) {
  if (text.starts_with(kExtendedHeaderPrefix)) {
    // The shared integer grammar: one optional "+", digits only.
    if (const auto number = parse_integer<std::uint16_t>(text.substr(kExtendedHeaderPrefix.size()))) {
      return {ObjectAttributeKey::Segy{{SegyAttributeKey::ExtraTextHeader{*number}}}};
    }
  }
  for (std::size_t i = 0; i < kKeyTexts.size(); ++i) {
    if (!kKeyTexts[i].empty() && text == kKeyTexts[i]) return *bridgecodec::unit_variant<ObjectAttributeKey>(i);
  }
  for (std::size_t i = 0; i < kSegyTexts.size(); ++i) {
    if (text == kSegyTexts[i]) return {ObjectAttributeKey::Segy{*bridgecodec::unit_variant<SegyAttributeKey>(i)}};
  }
  if (text.starts_with(kAdditionalDownloadPrefix))
    return parse_web_additional_data(text, kAdditionalDownloadPrefix, false);
  if (text.starts_with(kReplaceDownloadPrefix)) return parse_web_additional_data(text, kReplaceDownloadPrefix, true);
  return {ObjectAttributeKey::Custom{std::string(text)}};
}

std::string key_to_text(const SegyAttributeKey& key) {
  if (const auto* extra = std::get_if<SegyAttributeKey::ExtraTextHeader>(&key.value)) {
    return std::string(kExtendedHeaderPrefix) + std::to_string(extra->value);
  }
  return std::string(kSegyTexts[key.value.index()]);
}

std::string key_to_text(const ObjectAttributeKey& key) {
  return std::visit(Overloaded{
                        [](const ObjectAttributeKey::Segy& segy) { return key_to_text(segy.value); },
                        [](const ObjectAttributeKey::AdditionalDownload& download) {
                          std::string text(download.replace ? kReplaceDownloadPrefix : kAdditionalDownloadPrefix);
                          if (download.suffix) text += "_" + *download.suffix;
                          return text;
                        },
                        [](const ObjectAttributeKey::Custom& custom) { return custom.value; },
                        [&key](const auto&) { return std::string(kKeyTexts[key.value.index()]); },
                    },
                    key.value);
}

bool is_internal(const ObjectAttributeKey& key) { return key_to_text(key).starts_with("m_"); }

std::strong_ordering compare_keys(const ObjectAttributeKey& a, const ObjectAttributeKey& b) {
  if (a.value.index() != b.value.index()) return a.value.index() <=> b.value.index();
  return std::visit(
      [&b](const auto& left) -> std::strong_ordering {
        using T = std::decay_t<decltype(left)>;
        const T& right = std::get<T>(b.value);
        if constexpr (std::is_same_v<T, ObjectAttributeKey::Segy>) {
          if (left.value.value.index() != right.value.value.index()) {
            return left.value.value.index() <=> right.value.value.index();
          }
          const auto* l = std::get_if<SegyAttributeKey::ExtraTextHeader>(&left.value.value);
          const auto* r = std::get_if<SegyAttributeKey::ExtraTextHeader>(&right.value.value);
          if (l == nullptr || r == nullptr) return std::strong_ordering::equal;
          return l->value <=> r->value;
        } else if constexpr (std::is_same_v<T, ObjectAttributeKey::AdditionalDownload>) {
          if (left.replace != right.replace) return left.replace <=> right.replace;
          return left.suffix <=> right.suffix;
        } else if constexpr (std::is_same_v<T, ObjectAttributeKey::Custom>) {
          return left.value <=> right.value;
        } else {
          return std::strong_ordering::equal;
        }
      },
      a.value);
}

std::string key_debug_text(const ObjectAttributeKey& key) {
  const std::string name(kKeyNames[key.value.index()]);
  return std::visit(
      Overloaded{
          [&name](const ObjectAttributeKey::Segy& segy) {
            std::string inner(kSegyNames[segy.value.value.index()]);
            if (const auto* extra = std::get_if<SegyAttributeKey::ExtraTextHeader>(&segy.value.value)) {
              inner += "(" + std::to_string(extra->value) + ")";
            }
            return name + "(" + inner + ")";
          },
          [&name](const ObjectAttributeKey::AdditionalDownload& download) {
            return name + " { replace: " + (download.replace ? "true" : "false") +
                   ", suffix: " + (download.suffix ? "Some(" + debug_quote(*download.suffix) + ")" : "None") + " }";
          },
          [&name](const ObjectAttributeKey::Custom& custom) { return name + "(" + debug_quote(custom.value) + ")"; },
          [&name](const auto&) { return name; },
      },
      key.value);
}

// --- Values.

std::partial_ordering operator<=>(const ObjectAttributeValue& a, const ObjectAttributeValue& b) {
  using V = ObjectAttributeValue;
  const bool a_unset = a.is_not_set();
  const bool b_unset = b.is_not_set();
  if (a_unset || b_unset) {
    if (a_unset && b_unset) return std::partial_ordering::equivalent;
    // A colour has no order, not even against NotSet.
    if (std::holds_alternative<V::Color>(a.value) || std::holds_alternative<V::Color>(b.value)) {
      return std::partial_ordering::unordered;
    }
    return a_unset ? std::partial_ordering::less : std::partial_ordering::greater;
  }
  if (a.value.index() != b.value.index()) return std::partial_ordering::unordered;
  return std::visit(
      [&b](const auto& left) -> std::partial_ordering {
        using T = std::decay_t<decltype(left)>;
        const T& right = std::get<T>(b.value);
        if constexpr (std::is_same_v<T, V::Color> || std::is_same_v<T, V::NotSet>) {
          return std::partial_ordering::unordered;
        } else {
          return left.value <=> right.value;
        }
      },
      a.value);
}

const ObjectAttributeValue& find_attribute(const ObjectAttributes& attributes, const ObjectAttributeKey& key) {
  for (const auto& [k, v] : attributes) {
    if (k == key) return v;
  }
  return DEFAULT_OBJECT_ATTRIBUTE_VALUE;
}

std::string value_to_text(const ObjectAttributeValue& value) {
  using V = ObjectAttributeValue;
  return std::visit(Overloaded{
                        [](const V::NotSet&) { return std::string(); },
                        [](const V::Integer& v) { return std::to_string(v.value); },
                        [](const V::Float& v) { return format_double(v.value, NumberStyle::Positional); },
                        [](const V::String& v) { return v.value; },
                        [](const V::Bool& v) { return std::string(v.value ? "true" : "false"); },
                        [](const V::Color& v) {
                          return format_float(v.value.r, NumberStyle::Positional) + "/" +
                                 format_float(v.value.g, NumberStyle::Positional) + "/" +
                                 format_float(v.value.b, NumberStyle::Positional) + "/" +
                                 format_float(v.value.a, NumberStyle::Positional);
                        },
                        [](const V::TimeStamp& v) { return "timestamp: " + date_time_with_blank(v.value) + " UTCs"; },
                    },
                    value.value);
}

std::string value_debug_text(const ObjectAttributeValue& value) {
  using V = ObjectAttributeValue;
  return std::visit(
      Overloaded{
          [](const V::NotSet&) { return std::string("NotSet"); },
          [](const V::Integer& v) { return "Integer(" + std::to_string(v.value) + ")"; },
          [](const V::Float& v) { return "Float(" + format_double(v.value, NumberStyle::Debug) + ")"; },
          [](const V::String& v) { return "String(" + debug_quote(v.value) + ")"; },
          [](const V::Bool& v) { return std::string(v.value ? "Bool(true)" : "Bool(false)"); },
          [](const V::Color& v) { return "Color(" + debug_string(v.value) + ")"; },
          [](const V::TimeStamp& v) {
            return "TimeStamp(" + format_timestamp(v.value, {FractionDigits::Shortest, ZoneSuffix::Z}) + ")";
          },
      },
      value.value);
}

Outcome<ObjectAttributeValue> value_from_json(nlohmann::json json) {
  using V = ObjectAttributeValue;
  using T = nlohmann::json::value_t;
  switch (json.type()) {
    case T::null:
      return V{V::NotSet{}};
    case T::boolean:
      return V{V::Bool{json.get<bool>()}};
    case T::number_integer:
      return V{V::Integer{json.get<std::int64_t>()}};
    case T::number_unsigned:
      if (json.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return V{V::Integer{static_cast<std::int64_t>(json.get<std::uint64_t>())}};
      }
      break;
    case T::number_float:
      return V{V::Float{json.get<double>()}};
    case T::string:
      return V{V::String{std::move(json.get_ref<std::string&>())}};
    default:
      break;
  }
  // Replacement characters rather than a throw for text that is not UTF-8.
  return unexpected(ErrorReport("Unsupported JSON -> ObjectAttributeValue conversion: " +
                                json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
}

std::string image_metadata_json(const ImageMetadata& metadata) {
  std::string out = "{\"begin_image_coordinates\":";
  append_pair(out, metadata.begin_image_coordinates);
  out += ",\"end_image_coordinates\":";
  append_pair(out, metadata.end_image_coordinates);
  out += ",\"depth_extension\":";
  out += std::isfinite(metadata.depth_extension) ? format_double(metadata.depth_extension, NumberStyle::Debug) : "null";
  out += '}';
  return out;
}

ObjectAttributeValue ObjectAttributeValue::image_metadata(const ImageMetadata& metadata) {
  return {String{image_metadata_json(metadata)}};
}

Outcome<ImageMetadata> get_image_metadata(const ObjectAttributeValue& value) {
  if (value.is_not_set()) return unexpected(ErrorReport("No image metadata attribute found"));
  const auto* text = std::get_if<ObjectAttributeValue::String>(&value.value);
  if (text == nullptr) return unexpected(ErrorReport("Expected a string attribute"));
  auto parsed = parse_image_metadata_json(text->value);
  if (!parsed) return unexpected(ErrorReport(std::move(parsed).error()));
  auto metadata = read_image_metadata(*parsed);
  if (!metadata) return unexpected(ErrorReport(std::move(metadata).error()));
  return *metadata;
}

// --- Bridge form.

QVO3::ObjectAttributeValue to_bridge(const ObjectAttributeValue& value) {
  using V = ObjectAttributeValue;
  using B = QVO3::ObjectAttributeValue;
  return std::visit(
      Overloaded{
          [](const V::NotSet&) { return B{B::NotSet{}}; },
          [](const V::Integer& v) { return B{B::Integer{v.value}}; },
          [](const V::Float& v) { return B{B::Float{v.value}}; },
          [](const V::String& v) { return B{B::String{v.value}}; },
          [](const V::Bool& v) { return B{B::Bool{v.value}}; },
          [](const V::Color& v) { return B{B::Color{v.value}}; },
          [](const V::TimeStamp& v) { return B{B::TimeStamp{QVO3::DateTimeHelper{to_milliseconds(v.value)}}}; },
      },
      value.value);
}

Outcome<ObjectAttributeValue> from_bridge(const QVO3::ObjectAttributeValue& value) {
  using V = ObjectAttributeValue;
  using B = QVO3::ObjectAttributeValue;
  return std::visit(Overloaded{
                        [](const B::NotSet&) -> Outcome<V> { return V{V::NotSet{}}; },
                        [](const B::Integer& v) -> Outcome<V> { return V{V::Integer{v.value}}; },
                        [](const B::Float& v) -> Outcome<V> { return V{V::Float{v.value}}; },
                        [](const B::String& v) -> Outcome<V> { return V{V::String{v.value}}; },
                        [](const B::Bool& v) -> Outcome<V> { return V{V::Bool{v.value}}; },
                        [](const B::Color& v) -> Outcome<V> { return V{V::Color{v.value}}; },
                        [](const B::TimeStamp& v) -> Outcome<V> {
                          auto time = from_milliseconds(v.value.milliseconds_since_unix_epoch);
                          if (!time) return unexpected(std::move(time).error());
                          return V{V::TimeStamp{*time}};
                        },
                    },
                    value.value);
}

std::vector<QVO3::AttributePairXfer> to_bridge(const ObjectAttributes& attributes) {
  std::vector<QVO3::AttributePairXfer> out;
  out.reserve(attributes.size());
  for (const auto& [key, value] : attributes) out.push_back({key, to_bridge(value)});
  return out;
}

Outcome<ObjectAttributes> from_bridge(const std::vector<QVO3::AttributePairXfer>& attributes) {
  ObjectAttributes out;
  out.reserve(attributes.size());
  for (const auto& pair : attributes) {
    auto value = from_bridge(pair.value);
    if (!value) return unexpected(std::move(value).error());
    out.emplace_back(pair.key, std::move(*value));
  }
  return out;
}

std::vector<std::uint8_t> encode_key(const ObjectAttributeKey& key) {
  return bridgecodec::encode(key, bridgecodec::Policy::Core);
}

Outcome<ObjectAttributeKey> decode_key(std::span<const std::uint8_t> bytes) {
  return decode_whole<ObjectAttributeKey>(bytes);
}

std::vector<std::uint8_t> encode_value(const ObjectAttributeValue& value) {
  return bridgecodec::encode(to_bridge(value), bridgecodec::Policy::Core);
}

Outcome<ObjectAttributeValue> decode_value(std::span<const std::uint8_t> bytes) {
  auto bridge = decode_whole<QVO3::ObjectAttributeValue>(bytes);
  if (!bridge) return unexpected(std::move(bridge).error());
  auto value = from_bridge(*bridge);
  if (!value) {
    // Bytes that cannot be a value fail like the codec's own refusals.
    ErrorReport report = std::move(value).error();
    std::string message = "Xcodec decode Error: " + report.message();
    return unexpected(std::move(report).context(std::move(message)));
  }
  return value;
}

namespace utils {

ObjectAttributes merge_attrs_inner(ObjectAttributes source, ObjectAttributes target) {
  // Position of the first target entry of each key; appended entries join.
  std::map<ObjectAttributeKey, std::size_t> first;
  for (std::size_t i = 0; i < target.size(); ++i) first.emplace(target[i].first, i);
  for (auto& [key, value] : source) {
    const auto [it, inserted] = first.try_emplace(key, target.size());
    if (inserted) {
      target.emplace_back(std::move(key), std::move(value));
    } else if (target[it->second].second.is_not_set()) {
      target[it->second].second = std::move(value);
    }
  }
  return target;
}

}  // namespace utils

}  // namespace qvo::geometry
