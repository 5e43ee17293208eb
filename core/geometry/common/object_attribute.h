// Object attributes of a geometry: pairs of a key and a small typed value.
//
// Keys are the bridge record `QVO3::ObjectAttributeKey` itself (the same
// variants and payloads cross to the class library), with the model's
// operations as free functions here: the text form both ways, the internal
// mark ("m_" keys are set and read by the system only) and a total order.
//
// Values are the model's own record: a time stamp keeps nanoseconds here,
// while the bridge carries whole milliseconds, so `to_bridge` rounds it
// down and `from_bridge` refuses a count outside the calendar's reach.
// Equality and ordering follow the payloads: floats compare as floats (NaN
// equals nothing, 0.0 equals -0.0), colours have no order, and values of
// two different variants have no order unless one of them is `NotSet`.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/attributes.h"
#include "bridge/segy.h"
#include "core/base/timestamp.h"
#include "core/base/error_report.h"
#include "core/geometry/color/color.h"

namespace qvo::geometry {

using SegyAttributeKey = QVO3::SegyAttributeKey;
using ObjectAttributeKey = QVO3::ObjectAttributeKey;

// Reads a key from its text form; never fails: a text that names no
// well-known key (or a malformed number or suffix) is a `Custom` key.
ObjectAttributeKey key_from_text(std::string_view text);
// The key's text form: "Color", "m_gid", "m_extended_header_7",
// "m_replace_download_web", a custom key's own text, ...
std::string key_to_text(const ObjectAttributeKey& key);
std::string key_to_text(const SegyAttributeKey& key);
// Internal keys are those whose text form begins with "m_".
bool is_internal(const ObjectAttributeKey& key);
// Total order: variant first, then the payload (SEG-Y variant and header
// number; replace flag, then absent before present suffix; texts byte-wise).
std::strong_ordering compare_keys(const ObjectAttributeKey& a, const ObjectAttributeKey& b);
// Diagnostic text: "Oname", "Segy(ExtraTextHeader(3))",
// "AdditionalDownload { replace: true, suffix: Some(\"web\") }", "Custom(\"x\")".
std::string key_debug_text(const ObjectAttributeKey& key);

// Placement of an image attached to a sub-feature; travels as JSON text in
// a `String` value under the key `SubfeatureImageMetadata`.
struct ImageMetadata {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> begin_image_coordinates;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> end_image_coordinates;
  double depth_extension = 0;
  bool operator==(const ImageMetadata&) const = default;
};

struct ObjectAttributeValue {
  struct NotSet {
    bool operator==(const NotSet&) const = default;
  };
  struct Integer {
    std::int64_t value = 0;
    bool operator==(const Integer&) const = default;
  };
  struct Float {
    double value = 0;
    bool operator==(const Float&) const = default;
  };
  struct String {
    std::string value;
    bool operator==(const String&) const = default;
  };
  struct Bool {
    bool value = false;
    bool operator==(const Bool&) const = default;
  };
  struct Color {
    geometry::Color value;
    bool operator==(const Color&) const = default;
  };
  // Calendar date, second of the day and nanoseconds, in UTC; a valid
  // date-time (`is_valid`), as every reader of the model makes it.
  struct TimeStamp {
    UtcDateTime value;
    bool operator==(const TimeStamp&) const = default;
  };
  using Variant = std::variant<NotSet, Integer, Float, String, Bool, Color, TimeStamp>;
  Variant value;

  // A `String` value holding the compact JSON text of the image placement.
  static ObjectAttributeValue image_metadata(const ImageMetadata& metadata);

  bool is_not_set() const { return std::holds_alternative<NotSet>(value); }

  // Floats compare as floats (NaN never equal), colours channel by channel.
  bool operator==(const ObjectAttributeValue&) const = default;
  friend std::partial_ordering operator<=>(const ObjectAttributeValue& a, const ObjectAttributeValue& b);
};

// What an attribute look-up answers for a key that is not there.
inline constinit const ObjectAttributeValue DEFAULT_OBJECT_ATTRIBUTE_VALUE{};

// The attributes of one geometry, in the order they were set.
using ObjectAttribute = std::pair<ObjectAttributeKey, ObjectAttributeValue>;
using ObjectAttributes = std::vector<ObjectAttribute>;

// The value of the first entry whose key equals `key`, else
// DEFAULT_OBJECT_ATTRIBUTE_VALUE.
const ObjectAttributeValue& find_attribute(const ObjectAttributes& attributes, const ObjectAttributeKey& key);

// The value's text form: "" for NotSet, decimal integers, floats with the
// shortest digits and no exponent ("NaN", "inf", "-inf"), texts unchanged,
// "true"/"false", colours as "r/g/b/a", time stamps as
// "timestamp: 2024-05-01 12:00:00 UTCs" (fraction only when not zero).
std::string value_to_text(const ObjectAttributeValue& value);
// Diagnostic text: "NotSet", "Integer(5)", "String(\"a\")", ...
std::string value_debug_text(const ObjectAttributeValue& value);

// null, booleans, numbers (integers that fit 64 signed bits, floats) and
// strings; anything else fails with "Unsupported JSON -> ObjectAttributeValue
// conversion: " and the input as compact JSON.
Outcome<ObjectAttributeValue> value_from_json(nlohmann::json json);

// The compact JSON text `image_metadata` stores:
// {"begin_image_coordinates":[1,2],"end_image_coordinates":null,"depth_extension":1.0}
// (a non-finite depth as null).
std::string image_metadata_json(const ImageMetadata& metadata);
// Reads the placement back from a `String` value: "No image metadata
// attribute found" for NotSet, "Expected a string attribute" for other
// variants, the JSON reader's text for malformed JSON.
Outcome<ImageMetadata> get_image_metadata(const ObjectAttributeValue& value);

// --- Bridge form. Keys are bridge records already; values convert.
QVO3::ObjectAttributeValue to_bridge(const ObjectAttributeValue& value);
// Fails for a time stamp outside the calendar's reach.
Outcome<ObjectAttributeValue> from_bridge(const QVO3::ObjectAttributeValue& value);
std::vector<QVO3::AttributePairXfer> to_bridge(const ObjectAttributes& attributes);
Outcome<ObjectAttributes> from_bridge(const std::vector<QVO3::AttributePairXfer>& attributes);

// Whole-buffer bridge bytes of one key or value; decoding refuses bytes
// left after the value, with the codec's texts ("Xcodec decode Error: ...").
std::vector<std::uint8_t> encode_key(const ObjectAttributeKey& key);
Outcome<ObjectAttributeKey> decode_key(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_value(const ObjectAttributeValue& value);
Outcome<ObjectAttributeValue> decode_value(std::span<const std::uint8_t> bytes);

namespace utils {

// Gives `target` the attributes of `source` it lacks: a key only source has
// is appended (in source order), an empty (NotSet) target value is filled
// from source, a set target value stays. Keys compare as `compare_keys`.
ObjectAttributes merge_attrs_inner(ObjectAttributes source, ObjectAttributes target);

}  // namespace utils

}  // namespace qvo::geometry

namespace QVO3 {

// The model's key order, found by argument-dependent lookup, so keys sort
// and serve as ordered-map keys directly.
inline std::strong_ordering operator<=>(const ObjectAttributeKey& a, const ObjectAttributeKey& b) {
  return qvo::geometry::compare_keys(a, b);
}

}  // namespace QVO3
