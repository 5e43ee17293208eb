// The diagnostic text of a wire record, for logs and debugging: the record's
// name and its fields in declaration order, e.g.
//   Point3 { x: 1.0, y: 2.0, z: 0.0 }
//   RequestSrs { axis_mapping: Some(TraditionalGis), param: Some(SrsId(4)) }
// Fields marked secret (passwords) are never shown.
#pragma once

#include <string>

namespace google::protobuf {
class EnumDescriptor;
class Message;
}  // namespace google::protobuf

namespace qvo::net {

std::string debug_text(const google::protobuf::Message& message);

// How an enumeration value shows in diagnostic text; a number that names no
// value shows as the number.
std::string enum_value_text(const google::protobuf::EnumDescriptor& type, int number);

}  // namespace qvo::net
