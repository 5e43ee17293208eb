#include "core/network/wire_text.h"

#include <cstdint>
#include <string_view>

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include "core/base/debug_text.h"
#include "core/base/number_text.h"
#include "core/network/wire/options.pb.h"
#include "core/network/wire_names.h"

namespace qvo::net {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

}  // namespace

std::string enum_value_text(const EnumDescriptor& type, int number) {
  const auto* value = type.FindValueByNumber(number);
  if (value == nullptr) return std::to_string(number);
  // A value name that begins with its enumeration's name is shown without
  // it: SrsAxisMapping_TRADITIONAL_GIS -> TraditionalGis,
  // ColorMapTypeDiscrete -> Discrete.
  const std::string name = decoder_type_name(value->name());
  const std::string prefix = decoder_type_name(type.name());
  if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) return name.substr(prefix.size());
  return name;
}

namespace {

void append_message(std::string& out, const Message& message);

// One value of a field: element `index` of a repeated field, or the
// singular value when index < 0.
void append_value(std::string& out, const Message& message, const FieldDescriptor& field, int index) {
  const Reflection& r = *message.GetReflection();
  const bool rep = index >= 0;
  switch (field.cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
      out += std::to_string(rep ? r.GetRepeatedInt32(message, &field, index) : r.GetInt32(message, &field));
      break;
    case FieldDescriptor::CPPTYPE_INT64:
      out += std::to_string(rep ? r.GetRepeatedInt64(message, &field, index) : r.GetInt64(message, &field));
      break;
    case FieldDescriptor::CPPTYPE_UINT32:
      out += std::to_string(rep ? r.GetRepeatedUInt32(message, &field, index) : r.GetUInt32(message, &field));
      break;
    case FieldDescriptor::CPPTYPE_UINT64:
      out += std::to_string(rep ? r.GetRepeatedUInt64(message, &field, index) : r.GetUInt64(message, &field));
      break;
    case FieldDescriptor::CPPTYPE_DOUBLE:
      out += format_double(rep ? r.GetRepeatedDouble(message, &field, index) : r.GetDouble(message, &field),
                           NumberStyle::Debug);
      break;
    case FieldDescriptor::CPPTYPE_FLOAT:
      out += format_float(rep ? r.GetRepeatedFloat(message, &field, index) : r.GetFloat(message, &field),
                          NumberStyle::Debug);
      break;
    case FieldDescriptor::CPPTYPE_BOOL:
      out += (rep ? r.GetRepeatedBool(message, &field, index) : r.GetBool(message, &field)) ? "true" : "false";
      break;
    case FieldDescriptor::CPPTYPE_ENUM:
      out += enum_value_text(*field.enum_type(),
                             rep ? r.GetRepeatedEnumValue(message, &field, index) : r.GetEnumValue(message, &field));
      break;
    case FieldDescriptor::CPPTYPE_STRING: {
      std::string scratch;
      const std::string& value = rep ? r.GetRepeatedStringReference(message, &field, index, &scratch)
                                     : r.GetStringReference(message, &field, &scratch);
      if (field.type() == FieldDescriptor::TYPE_BYTES) {
        out += '[';
        for (std::size_t i = 0; i < value.size(); ++i) {
          if (i > 0) out += ", ";
          out += std::to_string(static_cast<unsigned char>(value[i]));
        }
        out += ']';
      } else {
        out += debug_quote(value);
      }
      break;
    }
    case FieldDescriptor::CPPTYPE_MESSAGE:
      append_message(out, rep ? r.GetRepeatedMessage(message, &field, index) : r.GetMessage(message, &field));
      break;
  }
}

bool is_secret(const FieldDescriptor& field) { return field.options().GetExtension(wire::secret); }

void append_field(std::string& out, const Message& message, const FieldDescriptor& field) {
  const Reflection& r = *message.GetReflection();
  if (is_secret(field)) {
    out += "<redacted>";
  } else if (field.is_repeated()) {
    out += '[';
    const int n = r.FieldSize(message, &field);
    for (int i = 0; i < n; ++i) {
      if (i > 0) out += ", ";
      append_value(out, message, field, i);
    }
    out += ']';
  } else if (field.has_presence()) {
    if (!r.HasField(message, &field)) {
      out += "None";
    } else {
      out += "Some(";
      append_value(out, message, field, -1);
      out += ')';
    }
  } else {
    append_value(out, message, field, -1);
  }
}

void append_message(std::string& out, const Message& message) {
  const Descriptor& type = *message.GetDescriptor();
  const Reflection& r = *message.GetReflection();
  out += type.name();
  bool first = true;
  for (int i = 0; i < type.field_count(); ++i) {
    const FieldDescriptor& field = *type.field(i);
    out += first ? " { " : ", ";
    first = false;
    const auto* oneof = field.real_containing_oneof();
    if (oneof == nullptr) {
      out += field.name();
      out += ": ";
      append_field(out, message, field);
      continue;
    }
    // A oneof shows once, where its first member is declared.
    if (oneof->field(0) != &field) {
      out.resize(out.size() - 2);
      continue;
    }
    out += oneof->name();
    out += ": ";
    const FieldDescriptor* set = r.GetOneofFieldDescriptor(message, oneof);
    if (set == nullptr) {
      out += "None";
      continue;
    }
    out += "Some(" + decoder_type_name(set->name()) + "(";
    if (is_secret(*set)) {
      out += "<redacted>";
    } else {
      append_value(out, message, *set, -1);
    }
    out += "))";
  }
  if (!first) out += " }";
}

}  // namespace

std::string debug_text(const Message& message) {
  std::string out;
  append_message(out, message);
  return out;
}

}  // namespace qvo::net
