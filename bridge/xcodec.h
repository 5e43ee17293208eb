// The bridge binary encoding: every value that crosses between the class
// library and the flat exported functions travels in it. Fixed-width
// little-endian integers, 8-byte lengths and counts, 4-byte variant indices,
// a tag byte before an optional value; nothing is self-describing.
//
// One implementation serves both sides, told apart by a Policy:
//  - ClassLibrary: lengths and counts at most 2147483647 on reading and
//    writing, structural UTF-8 check, the class library's failure texts,
//    whole-buffer decodes refuse trailing bytes.
//  - Core: no length limit, strict UTF-8, the decoder's own debug texts
//    ("UnexpectedEnd { additional: 5 }", ...), bytes after a decoded
//    argument are ignored, and nesting is limited (kCoreDepthLimit) so that
//    caller bytes cannot recurse through boxed records without bound.
// Both throw serialization_error / deserialization_error; the core turns a
// decode failure into "Xcodec decode Error: " + what().
//
// Types: integers, bool, float, double, std::string, std::vector,
// std::optional, std::tuple, std::pair, std::array (fixed: no count),
// value_ptr, records (a `static constexpr auto fields` tuple of member
// pointers in declaration order: that one list drives reader and writer) and
// enumerations (a `using Variant = std::variant<...>` and a member `value`
// of that type; each alternative is a struct whose `fields` list its
// payload, empty for a unit variant).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "bridge/value_ptr.h"

namespace bridgecodec {

class serialization_error : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class deserialization_error : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

enum class Policy : std::uint8_t {
  ClassLibrary,
  Core,
};

// Largest string length or sequence count the class library reads or writes.
inline constexpr std::uint64_t kMaxLength = 2147483647;
// Nesting the core accepts in caller bytes; no bridge record comes near it.
inline constexpr std::uint64_t kCoreDepthLimit = 128;

class XcodecSerializer {
 public:
  explicit XcodecSerializer(Policy policy = Policy::ClassLibrary);

  Policy policy() const { return policy_; }

  void serialize_u8(std::uint8_t v) { out_.push_back(v); }
  void serialize_u16(std::uint16_t v) { put_le(v); }
  void serialize_u32(std::uint32_t v) { put_le(v); }
  void serialize_u64(std::uint64_t v) { put_le(v); }
  void serialize_f32(float v) { put_le(std::bit_cast<std::uint32_t>(v)); }
  void serialize_f64(double v) { put_le(std::bit_cast<std::uint64_t>(v)); }
  void serialize_bool(bool v) { out_.push_back(v ? 1 : 0); }
  void serialize_option_tag(bool present) { serialize_bool(present); }
  // "Length is too large" above kMaxLength (class library only).
  void serialize_len(std::uint64_t n);
  // Length check first, then length and bytes; the bytes are not checked.
  void serialize_str(std::string_view s);
  // Bytes as they are, without a count (fixed-size arrays, byte vectors).
  void serialize_raw(std::span<const std::uint8_t> bytes);
  void increase_container_depth();
  void decrease_container_depth() { ++depth_budget_; }

  const std::vector<std::uint8_t>& bytes() const { return out_; }
  std::vector<std::uint8_t> take_bytes() && { return std::move(out_); }

 private:
  template <class U>
  void put_le(U v) {
    for (std::size_t i = 0; i < sizeof(U); ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }

  Policy policy_;
  std::uint64_t depth_budget_;
  std::vector<std::uint8_t> out_;
};

class XcodecDeserializer {
 public:
  // Owns a copy of the input (the class library's way).
  explicit XcodecDeserializer(std::vector<std::uint8_t> input, Policy policy = Policy::ClassLibrary);
  // Reads the caller's bytes in place; they must outlive the stream.
  XcodecDeserializer(std::span<const std::uint8_t> input, Policy policy);
  XcodecDeserializer(const XcodecDeserializer&) = delete;
  XcodecDeserializer& operator=(const XcodecDeserializer&) = delete;

  Policy policy() const { return policy_; }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return in_.size() - pos_; }

  std::uint8_t read_byte();
  std::uint8_t deserialize_u8() { return read_byte(); }
  std::uint16_t deserialize_u16() { return get_le<std::uint16_t>(); }
  std::uint32_t deserialize_u32() { return get_le<std::uint32_t>(); }
  std::uint64_t deserialize_u64() { return get_le<std::uint64_t>(); }
  float deserialize_f32() { return std::bit_cast<float>(get_le<std::uint32_t>()); }
  double deserialize_f64() { return std::bit_cast<double>(get_le<std::uint64_t>()); }
  bool deserialize_bool();
  bool deserialize_option_tag();
  // "Length is too large" above kMaxLength (class library only).
  std::uint64_t deserialize_len();
  std::string deserialize_str();
  // Exactly n bytes; the span stays valid as long as the input does.
  std::span<const std::uint8_t> take(std::size_t n);
  // Reads a variant index and refuses one at or above `variant_count`.
  std::uint32_t deserialize_variant_index(std::size_t variant_count);
  void increase_container_depth();
  void decrease_container_depth() { ++depth_budget_; }

  // Whole-buffer rule: "Some input bytes were not read" when bytes are left.
  void expect_end() const;

  // Fails a read that lacks `missing` bytes, in the policy's words.
  [[noreturn]] void fail_short(std::uint64_t missing) const;

 private:
  template <class U>
  U get_le() {
    const auto b = take(sizeof(U));
    U v = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i) v |= static_cast<U>(static_cast<U>(b[i]) << (8 * i));
    return v;
  }

  std::vector<std::uint8_t> owned_;
  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
  Policy policy_;
  std::uint64_t depth_budget_;
};

template <class T>
struct Serializable;  // static void serialize(const T&, XcodecSerializer&)
template <class T>
struct Deserializable;  // static T deserialize(XcodecDeserializer&)

// ---------------------------------------------------------------------------
// Classification

template <class T>
concept Enumeration = requires(T t) {
  typename T::Variant;
  requires std::is_same_v<decltype(t.value), typename T::Variant>;
};

template <class T>
concept HasFields = requires { T::fields; };

template <class T>
concept Record = HasFields<T> && !Enumeration<T>;

namespace detail {

template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_tuple_like : std::false_type {};
template <class... Ts>
struct is_tuple_like<std::tuple<Ts...>> : std::true_type {};
template <class A, class B>
struct is_tuple_like<std::pair<A, B>> : std::true_type {};
template <class T>
struct is_array : std::false_type {};
template <class T, std::size_t N>
struct is_array<std::array<T, N>> : std::true_type {};

template <class T>
using field_type = std::remove_cvref_t<T>;

// Payload fields only: the caller decides about depth.
template <class T>
void write_fields(const T& value, XcodecSerializer& s) {
  std::apply([&](auto... member) { (Serializable<field_type<decltype(value.*member)>>::serialize(value.*member, s), ...); },
             T::fields);
}

template <class T>
void read_fields(T& value, XcodecDeserializer& d) {
  std::apply([&](auto... member) { ((value.*member = Deserializable<field_type<decltype(value.*member)>>::deserialize(d)), ...); },
             T::fields);
}

template <class E, std::size_t I>
E read_alternative(XcodecDeserializer& d) {
  using Alt = std::variant_alternative_t<I, typename E::Variant>;
  Alt alt{};
  read_fields(alt, d);
  E out{};
  out.value.template emplace<I>(std::move(alt));
  return out;
}

template <class E, std::size_t... I>
constexpr auto make_reader_table(std::index_sequence<I...>) {
  return std::array<E (*)(XcodecDeserializer&), sizeof...(I)>{&read_alternative<E, I>...};
}

// One reader per variant, in declaration order; made at compile time, so it
// exists before any thread can race to build it.
template <class E>
inline constexpr auto reader_table =
    make_reader_table<E>(std::make_index_sequence<std::variant_size_v<typename E::Variant>>{});

template <class Tuple, std::size_t... I>
void write_tuple(const Tuple& t, XcodecSerializer& s, std::index_sequence<I...>) {
  (Serializable<std::tuple_element_t<I, Tuple>>::serialize(std::get<I>(t), s), ...);
}

template <class Tuple, std::size_t... I>
void read_tuple(Tuple& t, XcodecDeserializer& d, std::index_sequence<I...>) {
  ((std::get<I>(t) = Deserializable<std::tuple_element_t<I, Tuple>>::deserialize(d)), ...);
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Scalars

template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct Serializable<T> {
  static void serialize(T v, XcodecSerializer& s) {
    using U = std::make_unsigned_t<T>;
    const auto u = static_cast<U>(v);
    if constexpr (sizeof(T) == 1) s.serialize_u8(u);
    else if constexpr (sizeof(T) == 2) s.serialize_u16(u);
    else if constexpr (sizeof(T) == 4) s.serialize_u32(u);
    else s.serialize_u64(u);
  }
};
template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct Deserializable<T> {
  static T deserialize(XcodecDeserializer& d) {
    if constexpr (sizeof(T) == 1) return static_cast<T>(d.deserialize_u8());
    else if constexpr (sizeof(T) == 2) return static_cast<T>(d.deserialize_u16());
    else if constexpr (sizeof(T) == 4) return static_cast<T>(d.deserialize_u32());
    else return static_cast<T>(d.deserialize_u64());
  }
};

template <>
struct Serializable<bool> {
  static void serialize(bool v, XcodecSerializer& s) { s.serialize_bool(v); }
};
template <>
struct Deserializable<bool> {
  static bool deserialize(XcodecDeserializer& d) { return d.deserialize_bool(); }
};
template <>
struct Serializable<float> {
  static void serialize(float v, XcodecSerializer& s) { s.serialize_f32(v); }
};
template <>
struct Deserializable<float> {
  static float deserialize(XcodecDeserializer& d) { return d.deserialize_f32(); }
};
template <>
struct Serializable<double> {
  static void serialize(double v, XcodecSerializer& s) { s.serialize_f64(v); }
};
template <>
struct Deserializable<double> {
  static double deserialize(XcodecDeserializer& d) { return d.deserialize_f64(); }
};

template <>
struct Serializable<std::string> {
  static void serialize(const std::string& v, XcodecSerializer& s) { s.serialize_str(v); }
};
template <>
struct Deserializable<std::string> {
  static std::string deserialize(XcodecDeserializer& d) { return d.deserialize_str(); }
};

// ---------------------------------------------------------------------------
// Containers

template <class T>
  requires detail::is_vector<T>::value
struct Serializable<T> {
  static void serialize(const T& v, XcodecSerializer& s) {
    s.serialize_len(v.size());
    using E = typename T::value_type;
    if constexpr (std::is_same_v<E, std::uint8_t>) {
      s.serialize_raw(v);
    } else {
      for (const auto& e : v) Serializable<E>::serialize(e, s);
    }
  }
};

template <class T>
  requires detail::is_vector<T>::value
struct Deserializable<T> {
  static T deserialize(XcodecDeserializer& d) {
    using E = typename T::value_type;
    static_assert(!std::is_empty_v<E>, "an element must take bytes, or a count could spin for ever");
    const std::uint64_t count = d.deserialize_len();
    T out;
    if constexpr (std::is_same_v<E, std::uint8_t>) {
      // Byte by byte in effect: the first missing byte is the failure.
      if (count > d.remaining()) {
        (void)d.take(d.remaining());
        d.fail_short(1);
      }
      const auto b = d.take(static_cast<std::size_t>(count));
      out.assign(b.begin(), b.end());
    } else {
      // Grows as elements arrive: a large count in a short buffer fails at
      // the end of the input instead of allocating the announced size.
      for (std::uint64_t i = 0; i < count; ++i) out.push_back(Deserializable<E>::deserialize(d));
    }
    return out;
  }
};

template <class T>
  requires detail::is_optional<T>::value
struct Serializable<T> {
  static void serialize(const T& v, XcodecSerializer& s) {
    s.serialize_option_tag(v.has_value());
    if (v) Serializable<typename T::value_type>::serialize(*v, s);
  }
};
template <class T>
  requires detail::is_optional<T>::value
struct Deserializable<T> {
  static T deserialize(XcodecDeserializer& d) {
    if (!d.deserialize_option_tag()) return std::nullopt;
    return Deserializable<typename T::value_type>::deserialize(d);
  }
};

template <class T>
  requires detail::is_tuple_like<T>::value
struct Serializable<T> {
  static void serialize(const T& v, XcodecSerializer& s) {
    detail::write_tuple(v, s, std::make_index_sequence<std::tuple_size_v<T>>{});
  }
};
template <class T>
  requires detail::is_tuple_like<T>::value
struct Deserializable<T> {
  static T deserialize(XcodecDeserializer& d) {
    T out{};
    detail::read_tuple(out, d, std::make_index_sequence<std::tuple_size_v<T>>{});
    return out;
  }
};

// A fixed-size array: its elements without a count.
template <class T>
  requires detail::is_array<T>::value
struct Serializable<T> {
  static void serialize(const T& v, XcodecSerializer& s) {
    for (const auto& e : v) Serializable<typename T::value_type>::serialize(e, s);
  }
};
template <class T>
  requires detail::is_array<T>::value
struct Deserializable<T> {
  static T deserialize(XcodecDeserializer& d) {
    T out{};
    for (auto& e : out) e = Deserializable<typename T::value_type>::deserialize(d);
    return out;
  }
};

template <class T>
struct Serializable<value_ptr<T>> {
  // A box emptied by a move holds nothing to write.
  static void serialize(const value_ptr<T>& v, XcodecSerializer& s) {
    if (v.get() == nullptr) throw serialization_error("An empty boxed value cannot be encoded");
    Serializable<T>::serialize(*v, s);
  }
};
template <class T>
struct Deserializable<value_ptr<T>> {
  static value_ptr<T> deserialize(XcodecDeserializer& d) { return value_ptr<T>(Deserializable<T>::deserialize(d)); }
};

// ---------------------------------------------------------------------------
// Records and enumerations: one level of depth around each.

template <Record T>
struct Serializable<T> {
  static void serialize(const T& v, XcodecSerializer& s) {
    s.increase_container_depth();
    detail::write_fields(v, s);
    s.decrease_container_depth();
  }
};
template <Record T>
struct Deserializable<T> {
  static T deserialize(XcodecDeserializer& d) {
    d.increase_container_depth();
    T out{};
    detail::read_fields(out, d);
    d.decrease_container_depth();
    return out;
  }
};

template <Enumeration T>
struct Serializable<T> {
  static void serialize(const T& v, XcodecSerializer& s) {
    s.increase_container_depth();
    s.serialize_u32(static_cast<std::uint32_t>(v.value.index()));
    std::visit([&](const auto& alt) { detail::write_fields(alt, s); }, v.value);
    s.decrease_container_depth();
  }
};
template <Enumeration T>
struct Deserializable<T> {
  static T deserialize(XcodecDeserializer& d) {
    d.increase_container_depth();
    constexpr const auto& table = detail::reader_table<T>;
    const std::uint32_t index = d.deserialize_variant_index(table.size());
    T out = table[index](d);
    d.decrease_container_depth();
    return out;
  }
};

// The enumeration value holding unit variant `index`; nullopt when there is
// no such variant or it carries data.
template <Enumeration E>
std::optional<E> unit_variant(std::size_t index) {
  std::optional<E> out;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (void)((I == index && std::is_empty_v<std::variant_alternative_t<I, typename E::Variant>>
                ? (out.emplace(), out->value.template emplace<I>(), true)
                : false) ||
           ...);
  }(std::make_index_sequence<std::variant_size_v<typename E::Variant>>{});
  return out;
}

// ---------------------------------------------------------------------------
// Whole values

template <class T>
std::vector<std::uint8_t> encode(const T& value, Policy policy = Policy::ClassLibrary) {
  XcodecSerializer s(policy);
  Serializable<T>::serialize(value, s);
  return std::move(s).take_bytes();
}

// Reads one T from the start of `bytes`. ClassLibrary: the value must fill
// the buffer ("Some input bytes were not read"); Core: bytes after the value
// are ignored, as the exported entries do with their argument buffers.
template <class T>
T decode(std::span<const std::uint8_t> bytes, Policy policy = Policy::ClassLibrary) {
  XcodecDeserializer d(bytes, policy);
  T out = Deserializable<T>::deserialize(d);
  if (policy == Policy::ClassLibrary) d.expect_end();
  return out;
}

// A caller's buffer: a null address counts as empty, whatever the length.
template <class T>
T decode(const std::uint8_t* data, std::size_t size, Policy policy) {
  return decode<T>(data == nullptr ? std::span<const std::uint8_t>() : std::span<const std::uint8_t>(data, size),
                   policy);
}

}  // namespace bridgecodec
