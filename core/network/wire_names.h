// Record, field and value names as the protocol spells them in its texts
// (decoding failures, diagnostic texts): upper camel case for records and
// values, snake case for fields, "r#" before a reserved word.
#pragma once

#include <string>
#include <vector>

namespace qvo::net {

// Words of an identifier: split at non-alphanumeric characters, between a
// lower-case letter and an upper-case one, and before the last capital of a
// run of capitals followed by a lower-case letter. Digits start no word.
std::vector<std::string> split_words(const std::string& s);

// "SHPCollection" -> "ShpCollection", "segy_2d" -> "Segy2d".
std::string decoder_type_name(const std::string& proto_name);

// "Type" -> "r#type", "PropertyId" -> "property_id".
std::string decoder_field_name(const std::string& proto_name);

}  // namespace qvo::net
