// Node flags of an S-grid: one 32-bit flag word per node, its binary form
// and text forms, and the store of the flag bytes of all vertices.
//
// Bits 0 to 28 are 29 named one-bit fields; bits 29 to 31 belong to none
// but are kept, copied and converted like the others. DEAD_CELL and the
// three DEAD_CELL_*_BORDER fields describe the cell whose lowest corner
// (smallest i, j, k) is the node carrying the word; the other fields
// describe the node itself (SPLIT_MASK: the node has split nodes).
//
// Binary form: four bytes per word, most significant first, words in
// vertex order. A store of element size 4 holds exactly that.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "core/base/result.h"
#include "core/base/error_report.h"
#include "core/geometry/grids/flag_bytes.h"

namespace qvo::geometry {

// One field of the flag word: its bits and its name.
struct SGridFlagField {
  std::uint32_t mask = 0;
  std::uint32_t shift = 0;
  std::string_view name;
};

class DisplayAscii;
class DisplayUnicode;

class SGridFlags {
 public:
  // clang-format off
  static constexpr SGridFlagField NEXT_U_MASK{0x1, 0, "NEXT_U_MASK"};
  static constexpr SGridFlagField NEXT_V_MASK{0x2, 1, "NEXT_V_MASK"};
  static constexpr SGridFlagField NEXT_W_MASK{0x4, 2, "NEXT_W_MASK"};
  static constexpr SGridFlagField PREVIOUS_U_MASK{0x8, 3, "PREVIOUS_U_MASK"};
  static constexpr SGridFlagField PREVIOUS_V_MASK{0x10, 4, "PREVIOUS_V_MASK"};
  static constexpr SGridFlagField PREVIOUS_W_MASK{0x20, 5, "PREVIOUS_W_MASK"};
  static constexpr SGridFlagField PAINTED_MASK0{0x40, 6, "PAINTED_MASK0"};
  static constexpr SGridFlagField PAINTED_MASK1{0x80, 7, "PAINTED_MASK1"};
  static constexpr SGridFlagField PAINTED_MASK2{0x100, 8, "PAINTED_MASK2"};
  static constexpr SGridFlagField UNINITIALIZED_MASK{0x200, 9, "UNINITIALIZED_MASK"};
  static constexpr SGridFlagField CONSTRAINT_MASK{0x400, 10, "CONSTRAINT_MASK"};
  static constexpr SGridFlagField SPLIT_MASK{0x800, 11, "SPLIT_MASK"};
  static constexpr SGridFlagField FACE_U_CUT{0x1000, 12, "FACE_U_CUT"};
  static constexpr SGridFlagField FACE_V_CUT{0x2000, 13, "FACE_V_CUT"};
  static constexpr SGridFlagField FACE_W_CUT{0x4000, 14, "FACE_W_CUT"};
  static constexpr SGridFlagField ON_U_BORDER{0x8000, 15, "ON_U_BORDER"};
  static constexpr SGridFlagField ON_V_BORDER{0x10000, 16, "ON_V_BORDER"};
  static constexpr SGridFlagField ON_W_BORDER{0x20000, 17, "ON_W_BORDER"};
  static constexpr SGridFlagField U_CUT{0x40000, 18, "U_CUT"};
  static constexpr SGridFlagField V_CUT{0x80000, 19, "V_CUT"};
  static constexpr SGridFlagField W_CUT{0x100000, 20, "W_CUT"};
  static constexpr SGridFlagField FULL_NEIGHBOR_MASK{0x200000, 21, "FULL_NEIGHBOR_MASK"};
  static constexpr SGridFlagField FAULT_END_MASK{0x400000, 22, "FAULT_END_MASK"};
  static constexpr SGridFlagField DEAD_CELL{0x800000, 23, "DEAD_CELL"};
  static constexpr SGridFlagField DEAD_CELL_U_BORDER{0x1000000, 24, "DEAD_CELL_U_BORDER"};
  static constexpr SGridFlagField DEAD_CELL_V_BORDER{0x2000000, 25, "DEAD_CELL_V_BORDER"};
  static constexpr SGridFlagField DEAD_CELL_W_BORDER{0x4000000, 26, "DEAD_CELL_W_BORDER"};
  static constexpr SGridFlagField DEAD_NODE{0x8000000, 27, "DEAD_NODE"};
  static constexpr SGridFlagField DEAD_NODE_ON_BORDER{0x10000000, 28, "DEAD_NODE_ON_BORDER"};

  // Every field in bit order: the order of every listing and drawing.
  static constexpr std::array<SGridFlagField, 29> kFields{
      NEXT_U_MASK,     NEXT_V_MASK,        NEXT_W_MASK,        PREVIOUS_U_MASK,    PREVIOUS_V_MASK, PREVIOUS_W_MASK,
      PAINTED_MASK0,   PAINTED_MASK1,      PAINTED_MASK2,      UNINITIALIZED_MASK, CONSTRAINT_MASK, SPLIT_MASK,
      FACE_U_CUT,      FACE_V_CUT,         FACE_W_CUT,         ON_U_BORDER,        ON_V_BORDER,     ON_W_BORDER,
      U_CUT,           V_CUT,              W_CUT,              FULL_NEIGHBOR_MASK, FAULT_END_MASK,  DEAD_CELL,
      DEAD_CELL_U_BORDER, DEAD_CELL_V_BORDER, DEAD_CELL_W_BORDER, DEAD_NODE,       DEAD_NODE_ON_BORDER};
  // clang-format on

  constexpr SGridFlags() = default;
  constexpr explicit SGridFlags(std::uint32_t bits) : bits_(bits) {}

  constexpr std::uint32_t bits() const { return bits_; }

  constexpr bool get(const SGridFlagField& field) const { return ((bits_ & field.mask) >> field.shift) != 0; }
  // Sets or clears the field's bit; every other bit stays.
  constexpr void set(const SGridFlagField& field, bool value) {
    bits_ = (bits_ & ~field.mask) | (static_cast<std::uint32_t>(value) << field.shift);
  }

  // The first field of `fields` that is not a contiguous run of bits
  // starting at its shift inside the word, or that shares a bit with a
  // field of another name; nothing when the table is sound.
  static std::optional<std::string_view> invalid_field(std::span<const SGridFlagField> fields);
  // Checks the field table; a broken table is a programming error and
  // throws std::logic_error naming the field.
  static void assert_valid();

  // Words from their binary form; a trailing group of one to three bytes is
  // ignored.
  static std::vector<SGridFlags> from_vec(FlagView bytes);
  // The binary form of the words.
  static std::vector<std::uint8_t> into_binary_flags(std::span<const SGridFlags> words);

  // "SGridFlags { NEXT_U_MASK: true, ... }"; `pretty` gives one field per
  // line, indented.
  std::string debug_text(bool pretty = false) const;
  // "SGridFlags(101)", with `alternate` "SGridFlags(0b101)"; radix 2 or 16.
  std::string number_text(int radix, bool upper, bool alternate) const;

  // The drawings over 32 columns (column 0 = bit 31): every line begins
  // with `pad` (the ASCII drawing's first field line twice).
  void fmt_ascii(std::string& out, std::string_view pad = {}) const;
  void fmt_unicode(std::string& out, std::string_view pad = {}) const;

  DisplayAscii display_ascii() const;
  DisplayUnicode display_unicode() const;

  bool operator==(const SGridFlags&) const = default;

 private:
  std::uint32_t bits_ = 0;
};

// Wrappers whose display form is one drawing, whatever the format flags.
class DisplayAscii {
 public:
  explicit DisplayAscii(SGridFlags flags) : flags_(flags) {}
  SGridFlags flags() const { return flags_; }

 private:
  SGridFlags flags_;
};
class DisplayUnicode {
 public:
  explicit DisplayUnicode(SGridFlags flags) : flags_(flags) {}
  SGridFlags flags() const { return flags_; }

 private:
  SGridFlags flags_;
};

inline DisplayAscii SGridFlags::display_ascii() const { return DisplayAscii(*this); }
inline DisplayUnicode SGridFlags::display_unicode() const { return DisplayUnicode(*this); }

std::string debug_string(const SGridFlags& flags);

class BufferedNodeFlags;

// A source of node flags: a store in memory, or the node flags of a
// downloaded S-grid.
class ReadableNodeFlags {
 public:
  virtual ~ReadableNodeFlags() = default;
  // Consumes the source: all its flag data in a store.
  virtual Outcome<BufferedNodeFlags> buffer() && = 0;
  // The flag data vertex by vertex, in chunks of the element size.
  virtual std::unique_ptr<FlagChunkSource> stream() = 0;
};

// The flag bytes of all vertices of one S-grid, `flag_esize` bytes each
// (with 4, the vertex's flag word in binary form). Copies share the bytes
// until one writes.
class BufferedNodeFlags final : public ReadableNodeFlags {
 public:
  // No data, element size 4.
  static BufferedNodeFlags new_empty();
  // No data, room for `vertex_count` vertices (a hint, capped); the
  // geometry error InvalidRegionFlags for element size 0.
  static Outcome<BufferedNodeFlags> with_capacity(std::uint64_t vertex_count, std::uint64_t flag_esize);

  std::size_t flag_esize() const { return data_.esize(); }
  // Every byte, a trailing partial vertex included.
  FlagView flag_data() const { return data_.bytes(); }

  // Whole vertices.
  std::size_t count() const;

  // The bytes of vertex n; nothing when there is no whole vertex n.
  std::optional<FlagView> get_flags_for_nth_vertex(std::uint64_t n) const;

  // Appends one vertex: InvalidRegionFlags (nothing appended) unless the
  // byte count is the element size.
  Outcome<Ok> push_flag_data_for_vertex(FlagView bytes);
  // Appends any byte count.
  void add_flag_data_unchecked(FlagData bytes);

  // A store of its own with the listed vertices' bytes in list order;
  // indices without a whole vertex contribute nothing; nothing for an empty
  // list.
  std::optional<BufferedNodeFlags> subclone(std::span<const std::uint64_t> indices) const;

  // Hands the bytes out and leaves the store empty with the same element
  // size.
  FlagData take_flag_data();
  // Consumes the store: its bytes.
  FlagData into_bytes() && { return std::move(data_).into_bytes(); }

  // The store itself; never fails.
  Outcome<BufferedNodeFlags> buffer() && override;
  std::unique_ptr<FlagChunkSource> stream() override;
  // The same sequence as stream(), by value.
  FlagChunks chunks() const { return data_.chunks(); }

  // Equal element size, and one shared buffer or equal bytes.
  bool operator==(const BufferedNodeFlags& other) const { return data_ == other.data_; }

  // For tests and diagnostics: the handles on the buffer.
  std::size_t use_count() const { return data_.use_count(); }

 private:
  explicit BufferedNodeFlags(FlagBytes data) : data_(std::move(data)) {}

  FlagBytes data_;
};

}  // namespace qvo::geometry

// Format specifications of a flag word: "{}" the ASCII drawing, "{:#}" the
// Unicode drawing (a width pads every line's start), "{:?}" and "{:#?}" the
// debug form, "{:b}", "{:x}", "{:X}" the number ("#" adds "0b" or "0x").
template <>
struct fmt::formatter<qvo::geometry::SGridFlags> {
  char fill = ' ';
  std::size_t width = 0;
  bool alternate = false;
  char type = 0;

  // [[fill]align][#][width][type], fill one ASCII character.
  constexpr format_parse_context::iterator parse(format_parse_context& ctx) {
    auto it = ctx.begin();
    const auto end = ctx.end();
    auto is_align = [](char c) { return c == '<' || c == '>' || c == '^'; };
    if (it != end && it + 1 != end && *it != '}' && is_align(it[1])) {
      fill = *it;
      it += 2;
    } else if (it != end && is_align(*it)) {
      ++it;
    }
    if (it != end && *it == '#') {
      alternate = true;
      ++it;
    }
    while (it != end && *it >= '0' && *it <= '9') {
      width = width * 10 + static_cast<std::size_t>(*it - '0');
      ++it;
    }
    if (it != end && (*it == '?' || *it == 'b' || *it == 'x' || *it == 'X')) type = *it++;
    if (it != end && *it != '}') throw format_error("invalid format string for SGridFlags");
    return it;
  }

  format_context::iterator format(const qvo::geometry::SGridFlags& flags, format_context& ctx) const;

  // The start of every drawing line: the padding of an empty text.
  std::string pad() const { return std::string(width, fill); }
};

template <>
struct fmt::formatter<qvo::geometry::DisplayAscii> : fmt::formatter<qvo::geometry::SGridFlags> {
  format_context::iterator format(const qvo::geometry::DisplayAscii& d, format_context& ctx) const;
};
template <>
struct fmt::formatter<qvo::geometry::DisplayUnicode> : fmt::formatter<qvo::geometry::SGridFlags> {
  format_context::iterator format(const qvo::geometry::DisplayUnicode& d, format_context& ctx) const;
};
