// Checks a received message the way the protocol's decoder reads it, so a
// malformed message is refused with the protocol's own failure text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace google::protobuf {
class Descriptor;
}

namespace qvo::net {

// nullopt when `data` decodes as `type`; otherwise the failure text,
// "failed to decode Protobuf message: " + "<Message>.<field>: " pairs
// (innermost first) + the reason.
std::optional<std::string> check_wire(const google::protobuf::Descriptor& type, std::string_view data);

}  // namespace qvo::net
