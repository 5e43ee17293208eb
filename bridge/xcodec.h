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
//    argument are ignored.
// On both sides nesting is limited (kDepthLimit), so that bytes from the
// other side cannot recurse through boxed records until the stack runs out;
// each side refuses deeper values in its own words.
// Both throw serialization_error / deserialization_error; the core turns a
// decode failure into "Xcodec decode Error: " + what().
//
// Types: integers, bool, float, double, std::string, std::vector,
// std::optional, std::tuple, std::pair, std::array (fixed: no count),
// value_ptr, records (a `static constexpr auto fields`: a field_list, or a
// std::tuple, of member pointers in declaration order; that one list drives
// reader and writer, and must name every member once) and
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

#include "bridge/field_list.h"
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
// Records and enumerations nested inside one another that either side reads
// or writes; no bridge record comes near it.
inline constexpr std::uint64_t kDepthLimit = 128;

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
concept HasFields = requires {
  T::fields;
};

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

// Stands for any member in an aggregate initialisation: it converts to
// every type, so `T{member_probe{}...}` compiles exactly when T has at
// least as many members as there are probes.
struct member_probe {
  template <class U>
  operator U&() const;
  template <class U>
  operator U&&() const;
};

template <class T, std::size_t... I>
constexpr bool initialisable_from(std::index_sequence<I...>) {
  return requires { T{(static_cast<void>(I), member_probe{})...}; };
}

// The two spellings of a field list, walked alike: `each` calls a function
// with every member pointer in order.
template <class List>
struct fields_of;

template <auto A, auto B>
consteval bool same_member() {
  if constexpr (std::is_same_v<decltype(A), decltype(B)>)
    return A == B;
  else
    return false;
}

template <auto... Members>
struct fields_of<field_list<Members...>> {
  static constexpr std::size_t size = sizeof...(Members);
  template <class Fn>
  static constexpr void each(const field_list<Members...>&, Fn&& fn) {
    (fn(Members), ...);
  }
  template <auto A>
  static consteval std::size_t occurrences() {
    return (std::size_t{0} + ... + std::size_t{same_member<A, Members>()});
  }
  static consteval bool distinct() { return ((occurrences<Members>() == 1) && ... && true); }
};

template <class... Pointers>
struct fields_of<std::tuple<Pointers...>> {
  static constexpr std::size_t size = sizeof...(Pointers);
  template <class Fn>
  static constexpr void each(const std::tuple<Pointers...>& list, Fn&& fn) {
    std::apply([&](auto... member) { (fn(member), ...); }, list);
  }
};

template <class T>
using fields_type = fields_of<std::remove_cvref_t<decltype(T::fields)>>;

template <class T>
inline constexpr std::size_t field_count = fields_type<T>::size;

// Calls fn with every member pointer of T's field list, in order.
template <class T, class Fn>
constexpr void for_each_field(Fn&& fn) {
  fields_type<T>::each(T::fields, fn);
}

// No entry of the field list of T names the same member as another.
template <class T>
consteval bool fields_distinct() {
  if constexpr (requires { fields_type<T>::distinct(); }) {
    return fields_type<T>::distinct();
  } else {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      [[maybe_unused]] const auto differ = [](auto a, auto b) {
        if constexpr (std::is_same_v<decltype(a), decltype(b)>)
          return a != b;
        else
          return true;
      };
      [[maybe_unused]] const auto all_differ_from = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
        return ((I <= J || differ(std::get<I>(T::fields), std::get<J>(T::fields))) && ...);
      };
      return (all_differ_from(std::integral_constant<std::size_t, I>{}) && ... && true);
    }
    (std::make_index_sequence<field_count<T>>{});
  }
}

// Whether an aggregate T has exactly as many members as its `fields` list
// has entries: it takes that many initialisers and not one more.
template <class T>
consteval bool aggregate_has_field_count() {
  return initialisable_from<T>(std::make_index_sequence<field_count<T>>{}) &&
         !initialisable_from<T>(std::make_index_sequence<field_count<T> + 1>{});
}

// The `fields` list drives both the reader and the writer, so a member
// left out of it would silently never travel: the list must name each
// member of T once. An aggregate is counted by initialisation; a record
// with constructors of its own is counted by binding all its members at
// once, which compiles only with exactly as many names as members.
template <class T>
constexpr void check_fields_cover_members([[maybe_unused]] const T& value) {
  static_assert(fields_distinct<T>(), "the fields list of a bridge record names a member twice");
  constexpr std::size_t n = field_count<T>;
  if constexpr (std::is_aggregate_v<T>) {
    static_assert(aggregate_has_field_count<T>(),
                  "the fields list of a bridge record must name each of its members once");
  } else if constexpr (n == 0) {
    static_assert(std::is_empty_v<T>, "the fields list of a bridge record must name each of its members once");
  } else if constexpr (n == 1) {
    [[maybe_unused]] const auto& [a] = value;
  } else if constexpr (n == 2) {
    [[maybe_unused]] const auto& [a, b] = value;
  } else if constexpr (n == 3) {
    [[maybe_unused]] const auto& [a, b, c] = value;
  } else if constexpr (n == 4) {
    [[maybe_unused]] const auto& [a, b, c, d] = value;
  } else if constexpr (n == 5) {
    [[maybe_unused]] const auto& [a, b, c, d, e] = value;
  } else if constexpr (n == 6) {
    [[maybe_unused]] const auto& [a, b, c, d, e, f] = value;
  } else if constexpr (n == 7) {
    [[maybe_unused]] const auto& [a, b, c, d, e, f, g] = value;
  } else if constexpr (n == 8) {
    [[maybe_unused]] const auto& [a, b, c, d, e, f, g, h] = value;
  } else if constexpr (n == 9) {
    [[maybe_unused]] const auto& [a, b, c, d, e, f, g, h, i] = value;
  } else if constexpr (n == 10) {
    [[maybe_unused]] const auto& [a, b, c, d, e, f, g, h, i, j] = value;
  } else if constexpr (n == 11) {
    [[maybe_unused]] const auto& [a, b, c, d, e, f, g, h, i, j, k] = value;
  } else if constexpr (n == 12) {
    [[maybe_unused]] const auto& [a, b, c, d, e, f, g, h, i, j, k, l] = value;
  } else {
    static_assert(n <= 12, "a bridge record with constructors of its own has at most 12 members");
  }
}

// Payload fields only: the caller decides about depth.
template <class T>
void write_fields(const T& value, XcodecSerializer& s) {
  check_fields_cover_members(value);
  for_each_field<T>(
      [&](auto member) { Serializable<field_type<decltype(value.*member)>>::serialize(value.*member, s); });
}

template <class T>
void read_fields(T& value, XcodecDeserializer& d) {
  check_fields_cover_members<T>(value);
  for_each_field<T>(
      [&](auto member) { value.*member = Deserializable<field_type<decltype(value.*member)>>::deserialize(d); });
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

// Calls a function with every member pointer of record T's field list, in
// order, whichever spelling the list has.
using detail::for_each_field;

// ---------------------------------------------------------------------------
// Scalars

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct Serializable<T> {
  static void serialize(T v, XcodecSerializer& s) {
    using U = std::make_unsigned_t<T>;
    const auto u = static_cast<U>(v);
    if constexpr (sizeof(T) == 1)
      s.serialize_u8(u);
    else if constexpr (sizeof(T) == 2)
      s.serialize_u16(u);
    else if constexpr (sizeof(T) == 4)
      s.serialize_u32(u);
    else
      s.serialize_u64(u);
  }
};
template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct Deserializable<T> {
  static T deserialize(XcodecDeserializer& d) {
    if constexpr (sizeof(T) == 1)
      return static_cast<T>(d.deserialize_u8());
    else if constexpr (sizeof(T) == 2)
      return static_cast<T>(d.deserialize_u16());
    else if constexpr (sizeof(T) == 4)
      return static_cast<T>(d.deserialize_u32());
    else
      return static_cast<T>(d.deserialize_u64());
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
requires detail::is_vector<T>::value struct Serializable<T> {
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
requires detail::is_vector<T>::value struct Deserializable<T> {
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
requires detail::is_optional<T>::value struct Serializable<T> {
  static void serialize(const T& v, XcodecSerializer& s) {
    s.serialize_option_tag(v.has_value());
    if (v) Serializable<typename T::value_type>::serialize(*v, s);
  }
};
template <class T>
requires detail::is_optional<T>::value struct Deserializable<T> {
  static T deserialize(XcodecDeserializer& d) {
    if (!d.deserialize_option_tag()) return std::nullopt;
    return Deserializable<typename T::value_type>::deserialize(d);
  }
};

template <class T>
requires detail::is_tuple_like<T>::value struct Serializable<T> {
  static void serialize(const T& v, XcodecSerializer& s) {
    detail::write_tuple(v, s, std::make_index_sequence<std::tuple_size_v<T>>{});
  }
};
template <class T>
requires detail::is_tuple_like<T>::value struct Deserializable<T> {
  static T deserialize(XcodecDeserializer& d) {
    T out{};
    detail::read_tuple(out, d, std::make_index_sequence<std::tuple_size_v<T>>{});
    return out;
  }
};

// A fixed-size array: its elements without a count.
template <class T>
requires detail::is_array<T>::value struct Serializable<T> {
  static void serialize(const T& v, XcodecSerializer& s) {
    for (const auto& e : v) Serializable<typename T::value_type>::serialize(e, s);
  }
};
template <class T>
requires detail::is_array<T>::value struct Deserializable<T> {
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
//
// The whole work for one record or enumeration type is in write_record and
// read_record. They are not inline: every family of bridge records
// declares them for its types with BRIDGECODEC_EXTERN (below) and defines
// them once, in its codec source, with BRIDGECODEC_INSTANTIATE. A unit
// that encodes or decodes a record then calls those instead of
// instantiating the codec for the record and everything inside it again.

namespace detail {

template <class T>
void write_record(const T& v, XcodecSerializer& s);
template <class T>
T read_record(XcodecDeserializer& d);

}  // namespace detail

template <class T>
requires(Record<T> || Enumeration<T>) struct Serializable<T> {
  static void serialize(const T& v, XcodecSerializer& s) { detail::write_record(v, s); }
};
template <class T>
requires(Record<T> || Enumeration<T>) struct Deserializable<T> {
  static T deserialize(XcodecDeserializer& d) { return detail::read_record<T>(d); }
};

template <class T>
void detail::write_record(const T& v, XcodecSerializer& s) {
  s.increase_container_depth();
  if constexpr (Enumeration<T>) {
    s.serialize_u32(static_cast<std::uint32_t>(v.value.index()));
    std::visit([&](const auto& alt) { write_fields(alt, s); }, v.value);
  } else {
    write_fields(v, s);
  }
  s.decrease_container_depth();
}

template <class T>
T detail::read_record(XcodecDeserializer& d) {
  d.increase_container_depth();
  if constexpr (Enumeration<T>) {
    constexpr const auto& table = reader_table<T>;
    const std::uint32_t index = d.deserialize_variant_index(table.size());
    T out = table[index](d);
    d.decrease_container_depth();
    return out;
  } else {
    T out{};
    read_fields(out, d);
    d.decrease_container_depth();
    return out;
  }
}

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
  }
  (std::make_index_sequence<std::variant_size_v<typename E::Variant>>{});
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

// For a record or enumeration type T (a name without commas), at namespace
// scope: BRIDGECODEC_EXTERN(T) after the type in its header, so that no
// unit instantiates its codec; BRIDGECODEC_INSTANTIATE(T) in the one
// source of its family that does.
#define BRIDGECODEC_EXTERN(T)                                                                          \
  extern template void bridgecodec::detail::write_record<T>(const T&, bridgecodec::XcodecSerializer&); \
  extern template T bridgecodec::detail::read_record<T>(bridgecodec::XcodecDeserializer&);
#define BRIDGECODEC_INSTANTIATE(T)                                                              \
  template void bridgecodec::detail::write_record<T>(const T&, bridgecodec::XcodecSerializer&); \
  template T bridgecodec::detail::read_record<T>(bridgecodec::XcodecDeserializer&);
