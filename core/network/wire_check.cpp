// The wire checker walks received bytes the way the protocol's decoder
// reads them, so that every message it refuses is refused with the
// same text, and every message it accepts is one the protocol accepts.
//
// Why a walk of our own: libprotobuf keeps a known field with the wrong wire
// type as an unknown field and reports failures without any text. The call
// layer therefore checks first and parses with libprotobuf afterwards.
//
// Decoder details reproduced here (they decide which text a broken message
// gets, so they matter):
// - Reads inside a nested record are bounded by the end of the whole
//   message, not by the record's own length: a value that runs past the
//   record's end is read, and the record then fails with "delimited length
//   exceeded" (named by the enclosing field only); "buffer underflow" comes
//   only when the whole message ends first. Packed arrays work the same way.
// - A truncated varint is "invalid varint", as is one longer than ten bytes
//   or whose tenth byte exceeds 1.
// - The recursion budget is 100: entering a nested message or a group, and
//   skipping any unknown field, needs budget left; each nesting level uses
//   one.
// - A member of a oneof is named by the oneof, not by the member; names
//   are spelled as the protocol's records spell them (upper camel case
//   types, snake case fields, "r#" before a reserved word).
#include "core/network/wire_check.h"

#include "core/base/utf8.h"
#include "core/network/wire_names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <google/protobuf/descriptor.h>

namespace qvo::net {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;

// ---------------------------------------------------------------------------
// Per-type tables, built once per descriptor.

enum class WireType : std::uint8_t {
  Varint = 0,
  SixtyFourBit = 1,
  LengthDelimited = 2,
  StartGroup = 3,
  EndGroup = 4,
  ThirtyTwoBit = 5,
};

const char* wire_type_name(WireType wt) {
  switch (wt) {
    case WireType::Varint:
      return "Varint";
    case WireType::SixtyFourBit:
      return "SixtyFourBit";
    case WireType::LengthDelimited:
      return "LengthDelimited";
    case WireType::StartGroup:
      return "StartGroup";
    case WireType::EndGroup:
      return "EndGroup";
    case WireType::ThirtyTwoBit:
      return "ThirtyTwoBit";
  }
  return "";
}

enum class Kind : std::uint8_t { None, Varint, Fixed64, Fixed32, Bytes, String, Message, Group };

struct MessageInfo;

struct FieldInfo {
  Kind kind = Kind::None;
  bool packable = false;              // a repeated scalar: the packed form is accepted too
  const MessageInfo* sub = nullptr;   // Message and Group
  const std::string* name = nullptr;  // the field as named in texts (the oneof for members)
};

struct MessageInfo {
  std::string name;                                         // the record name as used in texts
  bool map_entry = false;                                   // map entries have no name of their own in texts
  std::vector<FieldInfo> dense;                             // indexed by field number
  std::vector<std::pair<std::uint32_t, FieldInfo>> sparse;  // sorted, for large numbers
  std::vector<std::unique_ptr<std::string>> names;

  std::uint32_t dense_count = 0;

  const FieldInfo* find(std::uint32_t number) const {
    if (number < dense_count) {
      const FieldInfo& f = dense[number];
      return f.kind == Kind::None ? nullptr : &f;
    }
    std::size_t lo = 0;
    std::size_t hi = sparse.size();
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (sparse[mid].first < number) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo < sparse.size() && sparse[lo].first == number ? &sparse[lo].second : nullptr;
  }
};

Kind kind_of(const FieldDescriptor& f) {
  switch (f.type()) {
    case FieldDescriptor::TYPE_INT32:
    case FieldDescriptor::TYPE_INT64:
    case FieldDescriptor::TYPE_UINT32:
    case FieldDescriptor::TYPE_UINT64:
    case FieldDescriptor::TYPE_SINT32:
    case FieldDescriptor::TYPE_SINT64:
    case FieldDescriptor::TYPE_BOOL:
    case FieldDescriptor::TYPE_ENUM:
      return Kind::Varint;
    case FieldDescriptor::TYPE_DOUBLE:
    case FieldDescriptor::TYPE_FIXED64:
    case FieldDescriptor::TYPE_SFIXED64:
      return Kind::Fixed64;
    case FieldDescriptor::TYPE_FLOAT:
    case FieldDescriptor::TYPE_FIXED32:
    case FieldDescriptor::TYPE_SFIXED32:
      return Kind::Fixed32;
    case FieldDescriptor::TYPE_STRING:
      return Kind::String;
    case FieldDescriptor::TYPE_BYTES:
      return Kind::Bytes;
    case FieldDescriptor::TYPE_MESSAGE:
      return Kind::Message;
    case FieldDescriptor::TYPE_GROUP:
      return Kind::Group;
  }
  return Kind::None;
}

// Builds the tables of a type and of every type reachable from it; `infos`
// owns them and breaks cycles (a type is registered before its fields).
class InfoBuilder {
 public:
  explicit InfoBuilder(std::unordered_map<const Descriptor*, std::unique_ptr<MessageInfo>>& infos) : infos_(infos) {}

  const MessageInfo* get(const Descriptor& type) {
    if (auto it = infos_.find(&type); it != infos_.end()) return it->second.get();
    auto owned = std::make_unique<MessageInfo>();
    MessageInfo* info = owned.get();
    infos_.emplace(&type, std::move(owned));
    info->name = decoder_type_name(type.name());
    info->map_entry = type.map_key() != nullptr;

    std::uint32_t max_number = 0;
    for (int i = 0; i < type.field_count(); ++i) {
      max_number = std::max(max_number, static_cast<std::uint32_t>(type.field(i)->number()));
    }
    // Dense up to a few thousand numbers (AttributeValue uses 999).
    static constexpr std::uint32_t kDenseLimit = 4096;
    info->dense.resize(std::min(max_number, kDenseLimit) + 1);
    for (int i = 0; i < type.field_count(); ++i) {
      const FieldDescriptor& f = *type.field(i);
      FieldInfo fi;
      fi.kind = kind_of(f);
      fi.packable = f.is_repeated() && f.is_packable();
      if (fi.kind == Kind::Message || fi.kind == Kind::Group) fi.sub = get(*f.message_type());
      const auto* oneof = f.real_containing_oneof();
      info->names.push_back(std::make_unique<std::string>(decoder_field_name(oneof ? oneof->name() : f.name())));
      fi.name = info->names.back().get();
      const auto number = static_cast<std::uint32_t>(f.number());
      if (number < info->dense.size()) {
        info->dense[number] = fi;
      } else {
        info->sparse.emplace_back(number, fi);
      }
    }
    info->dense_count = static_cast<std::uint32_t>(info->dense.size());
    std::sort(info->sparse.begin(), info->sparse.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return info;
  }

 private:
  std::unordered_map<const Descriptor*, std::unique_ptr<MessageInfo>>& infos_;
};

// Tables of the generated pool live as long as the process; descriptors of
// other pools may die and their addresses be reused, so those get tables
// built for the one check.
const MessageInfo* generated_info(const Descriptor& type) {
  static std::mutex mutex;
  static auto* infos = new std::unordered_map<const Descriptor*, std::unique_ptr<MessageInfo>>();
  const std::lock_guard lock(mutex);
  return InfoBuilder(*infos).get(type);
}

// ---------------------------------------------------------------------------
// The walk.

constexpr int kRecursionLimit = 100;

enum class Reason : std::uint8_t {
  WireType,
  InvalidVarint,
  BufferUnderflow,
  DelimitedLengthExceeded,
  RecursionLimit,
  InvalidTag,
  InvalidKey,
  InvalidWireTypeValue,
  UnexpectedEndGroup,
  InvalidString,
};

class Walker {
 public:
  Walker(const std::uint8_t* begin, const std::uint8_t* end) : p_(begin), end_(end) {}

  // The top level reads keys until the message ends; the message's end is
  // the buffer's end, so no length check follows.
  bool top(const MessageInfo& m) { return body(m, end_, kRecursionLimit); }

  std::string text() const {
    std::string out = "failed to decode Protobuf message: ";
    for (const auto& [message, field_name] : stack_) {
      out += *message;
      out += '.';
      out += *field_name;
      out += ": ";
    }
    switch (reason_) {
      case Reason::WireType:
        out += "invalid wire type: ";
        out += wire_type_name(found_);
        out += " (expected ";
        out += wire_type_name(expected_);
        out += ')';
        break;
      case Reason::InvalidVarint:
        out += "invalid varint";
        break;
      case Reason::BufferUnderflow:
        out += "buffer underflow";
        break;
      case Reason::DelimitedLengthExceeded:
        out += "delimited length exceeded";
        break;
      case Reason::RecursionLimit:
        out += "recursion limit reached";
        break;
      case Reason::InvalidTag:
        out += "invalid tag value: 0";
        break;
      case Reason::InvalidKey:
        out += "invalid key value: " + std::to_string(value_);
        break;
      case Reason::InvalidWireTypeValue:
        out += "invalid wire type value: " + std::to_string(value_);
        break;
      case Reason::UnexpectedEndGroup:
        out += "unexpected end group tag";
        break;
      case Reason::InvalidString:
        out += "invalid string value: data is not UTF-8 encoded";
        break;
    }
    return out;
  }

 private:
  bool fail(Reason reason) {
    reason_ = reason;
    return false;
  }

  bool check_wire_type(WireType expected, WireType found) {
    if (expected == found) return true;
    expected_ = expected;
    found_ = found;
    return fail(Reason::WireType);
  }

  std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }

  // Reads to the end of the whole message at most.
  bool varint(std::uint64_t& out) {
    if (p_ < end_ && *p_ < 0x80) {
      out = *p_++;
      return true;
    }
    std::uint64_t value = 0;
    const std::size_t n = std::min<std::size_t>(remaining(), 10);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t byte = p_[i];
      value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
      if (byte < 0x80) {
        if (i == 9 && byte >= 0x02) return fail(Reason::InvalidVarint);
        p_ += i + 1;
        out = value;
        return true;
      }
    }
    return fail(Reason::InvalidVarint);
  }

  bool key(std::uint32_t& tag, WireType& wt) {
    std::uint64_t k;
    if (!varint(k)) return false;
    if (k > 0xFFFFFFFFULL) {
      value_ = k;
      return fail(Reason::InvalidKey);
    }
    const std::uint64_t w = k & 7;
    if (w > 5) {
      value_ = w;
      return fail(Reason::InvalidWireTypeValue);
    }
    wt = static_cast<WireType>(w);
    tag = static_cast<std::uint32_t>(k) >> 3;
    if (tag == 0) return fail(Reason::InvalidTag);
    return true;
  }

  // A length prefix and the check that the whole message holds that much.
  bool length(std::size_t& out) {
    std::uint64_t len;
    if (!varint(len)) return false;
    if (len > remaining()) return fail(Reason::BufferUnderflow);
    out = static_cast<std::size_t>(len);
    return true;
  }

  // Reads the fields of one record up to `limit`. Reads are bounded by the
  // whole message only, so the caller compares the end with the limit.
  bool body(const MessageInfo& m, const std::uint8_t* limit, int budget) {
    while (p_ < limit) {
      std::uint32_t tag;
      WireType wt;
      if (!key(tag, wt)) return false;
      if (!field(m, tag, wt, budget)) return false;
    }
    return true;
  }

  // One field after its key; the scalar cases stay inline because geometry
  // is mostly doubles in small records.
  __attribute__((always_inline)) bool field(const MessageInfo& m, std::uint32_t tag, WireType wt, int budget) {
    const FieldInfo* f = m.find(tag);
    if (f == nullptr) return skip(tag, wt, budget);
    if (f->kind == Kind::Fixed64 && wt == WireType::SixtyFourBit && remaining() >= 8) {
      p_ += 8;
      return true;
    }
    bool ok;
    switch (f->kind) {
      case Kind::Fixed64:
        ok = fixed(*f, wt, 8, WireType::SixtyFourBit);
        break;
      case Kind::Fixed32:
        ok = fixed(*f, wt, 4, WireType::ThirtyTwoBit);
        break;
      case Kind::Varint:
        if (f->packable && wt == WireType::LengthDelimited) {
          ok = packed_varints();
        } else {
          std::uint64_t ignored;
          ok = check_wire_type(WireType::Varint, wt) && varint(ignored);
        }
        break;
      case Kind::Bytes:
      case Kind::String:
        ok = bytes(*f, wt);
        break;
      case Kind::Message:
        ok = message(*f, wt, budget);
        break;
      case Kind::Group:
        ok = group(*f, tag, wt, budget);
        break;
      case Kind::None:
      default:
        ok = true;
        break;
    }
    if (!ok && !m.map_entry) stack_.emplace_back(&m.name, f->name);
    return ok;
  }

  bool fixed(const FieldInfo& f, WireType wt, std::size_t size, WireType expected) {
    if (f.packable && wt == WireType::LengthDelimited) return packed_fixed(size);
    if (!check_wire_type(expected, wt)) return false;
    if (remaining() < size) return fail(Reason::BufferUnderflow);
    p_ += size;
    return true;
  }

  bool bytes(const FieldInfo& f, WireType wt) {
    if (!check_wire_type(WireType::LengthDelimited, wt)) return false;
    std::size_t len;
    if (!length(len)) return false;
    const std::uint8_t* begin = p_;
    p_ += len;
    if (f.kind == Kind::String && !is_valid_utf8(std::string_view(reinterpret_cast<const char*>(begin), len))) {
      return fail(Reason::InvalidString);
    }
    return true;
  }

  __attribute__((noinline)) bool message(const FieldInfo& f, WireType wt, int budget) {
    if (!check_wire_type(WireType::LengthDelimited, wt)) return false;
    if (budget == 0) return fail(Reason::RecursionLimit);
    std::size_t len;
    if (!length(len)) return false;
    const std::uint8_t* const limit = p_ + len;
    if (!body(*f.sub, limit, budget - 1)) return false;
    if (p_ != limit) return fail(Reason::DelimitedLengthExceeded);
    return true;
  }

  __attribute__((noinline)) bool group(const FieldInfo& f, std::uint32_t tag, WireType wt, int budget) {
    if (!check_wire_type(WireType::StartGroup, wt)) return false;
    if (budget == 0) return fail(Reason::RecursionLimit);
    for (;;) {
      std::uint32_t inner_tag;
      WireType inner_wt;
      if (!key(inner_tag, inner_wt)) return false;
      if (inner_wt == WireType::EndGroup) return inner_tag == tag || fail(Reason::UnexpectedEndGroup);
      if (!field(*f.sub, inner_tag, inner_wt, budget - 1)) return false;
    }
  }

  // Each value may run past the array's end (into the rest of the message);
  // that shows only once the array is read.
  bool packed_varints() {
    std::size_t len;
    if (!length(len)) return false;
    const std::uint8_t* const limit = p_ + len;
    while (p_ < limit) {
      // Values are plain ASCII-like bytes most of the time.
      if (*p_ < 0x80) {
        ++p_;
        continue;
      }
      std::uint64_t ignored;
      if (!varint(ignored)) return false;
    }
    if (p_ != limit) return fail(Reason::DelimitedLengthExceeded);
    return true;
  }

  // Reading element by element, the last (partial) element either ends past
  // the array (delimited length exceeded) or past the message (buffer
  // underflow); both are decided without visiting the elements.
  bool packed_fixed(std::size_t size) {
    std::size_t len;
    if (!length(len)) return false;
    const std::uint8_t* const limit = p_ + len;
    const std::size_t read = (len + size - 1) / size * size;
    if (read > remaining()) return fail(Reason::BufferUnderflow);
    p_ += read;
    if (p_ != limit) return fail(Reason::DelimitedLengthExceeded);
    return true;
  }

  // Skips an unknown field, groups included.
  bool skip(std::uint32_t tag, WireType wt, int budget) {
    if (budget == 0) return fail(Reason::RecursionLimit);
    std::uint64_t len = 0;
    switch (wt) {
      case WireType::Varint: {
        std::uint64_t ignored;
        if (!varint(ignored)) return false;
        break;
      }
      case WireType::ThirtyTwoBit:
        len = 4;
        break;
      case WireType::SixtyFourBit:
        len = 8;
        break;
      case WireType::LengthDelimited:
        if (!varint(len)) return false;
        break;
      case WireType::StartGroup:
        for (;;) {
          std::uint32_t inner_tag;
          WireType inner_wt;
          if (!key(inner_tag, inner_wt)) return false;
          if (inner_wt == WireType::EndGroup) {
            if (inner_tag != tag) return fail(Reason::UnexpectedEndGroup);
            break;
          }
          if (!skip(inner_tag, inner_wt, budget - 1)) return false;
        }
        break;
      case WireType::EndGroup:
        return fail(Reason::UnexpectedEndGroup);
    }
    if (len > remaining()) return fail(Reason::BufferUnderflow);
    p_ += len;
    return true;
  }

  const std::uint8_t* p_;
  const std::uint8_t* const end_;
  Reason reason_ = Reason::InvalidVarint;
  WireType expected_ = WireType::Varint;
  WireType found_ = WireType::Varint;
  std::uint64_t value_ = 0;
  // (message, field) pairs, innermost first; filled only on failure.
  std::vector<std::pair<const std::string*, const std::string*>> stack_;
};

}  // namespace

std::optional<std::string> check_wire(const Descriptor& type, std::string_view data) {
  std::unordered_map<const Descriptor*, std::unique_ptr<MessageInfo>> local;
  const MessageInfo* info =
      type.file()->pool() == DescriptorPool::generated_pool() ? generated_info(type) : InfoBuilder(local).get(type);
  const auto* begin = reinterpret_cast<const std::uint8_t*>(data.data());
  Walker walker(begin, begin + data.size());
  if (walker.top(*info)) return std::nullopt;
  return walker.text();
}

}  // namespace qvo::net
