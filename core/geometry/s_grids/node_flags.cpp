#include "core/geometry/s_grids/node_flags.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/base/log.h"
#include "core/geometry/errors/error.h"

namespace qvo::geometry {

namespace {

constexpr std::string_view kTarget = "qvo_geometry::s_grids::node_flags";

constexpr std::size_t kColumns = 32;
// The longest field name; the Unicode drawing ends every name in the same
// column, after kColumns + kLongestName characters.
constexpr std::size_t kLongestName = 19;

constexpr std::string_view kBar = "│";
constexpr std::string_view kCorner = "└";
constexpr std::string_view kRule = "─";

bool in_some_field(unsigned bit) {
  return std::any_of(SGridFlags::kFields.begin(), SGridFlags::kFields.end(),
                     [bit](const SGridFlagField& field) { return (field.mask >> bit) & 1U; });
}

std::string_view truth(bool value) { return value ? "true" : "false"; }

}  // namespace

std::optional<std::string_view> SGridFlags::invalid_field(std::span<const SGridFlagField> fields) {
  for (const SGridFlagField& field : fields) {
    if (field.shift > 31) return field.name;
    const std::uint64_t reach = std::uint64_t{field.mask >> field.shift} + field.shift;
    if (reach > 0xFFFFFFFFULL) return field.name;
    // One run of set bits starting at the shift.
    const std::uint32_t run = field.mask >> field.shift;
    if (run == 0 || (run & (run + 1)) != 0 || (run << field.shift) != field.mask) return field.name;
    for (const SGridFlagField& other : fields) {
      if (other.name != field.name && (other.mask & field.mask) != 0) return field.name;
    }
  }
  return std::nullopt;
}

void SGridFlags::assert_valid() {
  if (auto name = invalid_field(kFields)) {
    throw std::logic_error(fmt::format("SGridFlags field {} does not fit the flag word", *name));
  }
}

std::vector<SGridFlags> SGridFlags::from_vec(FlagView bytes) {
  std::vector<SGridFlags> words;
  words.reserve(bytes.size() / 4);
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    words.emplace_back(std::uint32_t{bytes[i]} << 24 | std::uint32_t{bytes[i + 1]} << 16 |
                       std::uint32_t{bytes[i + 2]} << 8 | std::uint32_t{bytes[i + 3]});
  }
  return words;
}

std::vector<std::uint8_t> SGridFlags::into_binary_flags(std::span<const SGridFlags> words) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(words.size() * 4);
  for (SGridFlags word : words) {
    const std::uint32_t bits = word.bits();
    bytes.push_back(static_cast<std::uint8_t>(bits >> 24));
    bytes.push_back(static_cast<std::uint8_t>(bits >> 16));
    bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
    bytes.push_back(static_cast<std::uint8_t>(bits));
  }
  return bytes;
}

std::string SGridFlags::debug_text(bool pretty) const {
  std::string out = pretty ? "SGridFlags {\n" : "SGridFlags { ";
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    const SGridFlagField& field = kFields[i];
    if (pretty) {
      fmt::format_to(std::back_inserter(out), "    {}: {},\n", field.name, truth(get(field)));
    } else {
      fmt::format_to(std::back_inserter(out), "{}{}: {}", i == 0 ? "" : ", ", field.name, truth(get(field)));
    }
  }
  out += pretty ? "}" : " }";
  return out;
}

std::string SGridFlags::number_text(int radix, bool upper, bool alternate) const {
  std::string digits;
  if (radix == 2) {
    digits = fmt::format("{:b}", bits_);
  } else {
    digits = upper ? fmt::format("{:X}", bits_) : fmt::format("{:x}", bits_);
  }
  std::string_view prefix = !alternate ? "" : radix == 2 ? "0b" : "0x";
  return fmt::format("SGridFlags({}{})", prefix, digits);
}

void SGridFlags::fmt_ascii(std::string& out, std::string_view pad) const {
  out += pad;
  fmt::format_to(std::back_inserter(out), "{:032b}\n", bits_);
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    const SGridFlagField& field = kFields[i];
    out += pad;
    if (i == 0) out += pad;
    const bool value = get(field);
    std::string columns(kColumns, '.');
    columns[kColumns - 1 - field.shift] = value ? '1' : '0';
    fmt::format_to(std::back_inserter(out), "{} {}: {}\n", columns, field.name, truth(value));
  }
}

void SGridFlags::fmt_unicode(std::string& out, std::string_view pad) const {
  out += pad;
  fmt::format_to(std::back_inserter(out), "{:032b}\n", bits_);
  out += pad;
  for (unsigned bit = kColumns; bit-- > 0;) out += in_some_field(bit) ? kBar : std::string_view(" ");
  out += '\n';
  for (const SGridFlagField& field : kFields) {
    out += pad;
    // Columns of the unnamed bits above every field, then a bar for each
    // field above this one, then this field's corner.
    for (unsigned bit = kColumns; bit-- > field.shift + 1;) out += in_some_field(bit) ? kBar : std::string_view(" ");
    out += kCorner;
    const std::size_t used = kColumns - field.shift;  // columns written so far
    const std::size_t rule = kColumns + kLongestName - 1 - field.name.size() - used;
    for (std::size_t i = 0; i < rule; ++i) out += kRule;
    const bool value = get(field);
    fmt::format_to(std::back_inserter(out), " {}: {} ({:0{}b})\n", field.name, truth(value), value ? 1 : 0,
                   std::popcount(field.mask));
  }
}

std::string debug_string(const SGridFlags& flags) { return flags.debug_text(); }

BufferedNodeFlags BufferedNodeFlags::new_empty() { return BufferedNodeFlags(*FlagBytes::create(4)); }

Outcome<BufferedNodeFlags> BufferedNodeFlags::with_capacity(std::uint64_t vertex_count, std::uint64_t flag_esize) {
  auto data = FlagBytes::create(flag_esize);
  if (!data) return qvo::unexpected(std::move(data).error());
  data->reserve(vertex_count, flag_esize);
  return BufferedNodeFlags(std::move(*data));
}

std::size_t BufferedNodeFlags::count() const {
  QVO_DEBUG(kTarget, fmt::format("self.flag_data.len()={}, self.flag_esize={}", data_.byte_len(), data_.esize()));
  return data_.count();
}

std::optional<FlagView> BufferedNodeFlags::get_flags_for_nth_vertex(std::uint64_t n) const { return data_.element(n); }

Outcome<Ok> BufferedNodeFlags::push_flag_data_for_vertex(FlagView bytes) {
  if (bytes.size() != data_.esize()) {
    return qvo::unexpected(geometry::error_report(Error::InvalidRegionFlags{}));
  }
  data_.append(bytes);
  return Ok{};
}

void BufferedNodeFlags::add_flag_data_unchecked(FlagData bytes) { data_.append(std::move(bytes)); }

std::optional<BufferedNodeFlags> BufferedNodeFlags::subclone(std::span<const std::uint64_t> indices) const {
  if (indices.empty()) return std::nullopt;
  return BufferedNodeFlags(data_.select(indices));
}

FlagData BufferedNodeFlags::take_flag_data() { return data_.take(); }

Outcome<BufferedNodeFlags> BufferedNodeFlags::buffer() && { return std::move(*this); }

std::unique_ptr<FlagChunkSource> BufferedNodeFlags::stream() { return std::make_unique<FlagChunks>(data_.chunks()); }

}  // namespace qvo::geometry

fmt::format_context::iterator fmt::formatter<qvo::geometry::SGridFlags>::format(const qvo::geometry::SGridFlags& flags,
                                                                                format_context& ctx) const {
  std::string out;
  switch (type) {
    case '?':
      out = flags.debug_text(alternate);
      break;
    case 'b':
      out = flags.number_text(2, false, alternate);
      break;
    case 'x':
    case 'X':
      out = flags.number_text(16, type == 'X', alternate);
      break;
    default:
      if (alternate) {
        flags.fmt_unicode(out, pad());
      } else {
        flags.fmt_ascii(out, pad());
      }
  }
  return std::copy(out.begin(), out.end(), ctx.out());
}

fmt::format_context::iterator fmt::formatter<qvo::geometry::DisplayAscii>::format(const qvo::geometry::DisplayAscii& d,
                                                                                  format_context& ctx) const {
  std::string out;
  d.flags().fmt_ascii(out, pad());
  return std::copy(out.begin(), out.end(), ctx.out());
}

fmt::format_context::iterator fmt::formatter<qvo::geometry::DisplayUnicode>::format(
    const qvo::geometry::DisplayUnicode& d, format_context& ctx) const {
  std::string out;
  d.flags().fmt_unicode(out, pad());
  return std::copy(out.begin(), out.end(), ctx.out());
}
