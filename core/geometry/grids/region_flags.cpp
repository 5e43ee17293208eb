#include "core/geometry/grids/region_flags.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/base/debug_text.h"
#include "core/base/log.h"
#include "core/geometry/errors/error.h"

namespace qvo::geometry {

namespace {

constexpr std::string_view kTarget = "qvo_geometry::grids::region_flags";

// Bits 0 to 5 of a voxet element are never region bits.
constexpr std::uint64_t kFirstVoxetRegionBit = 6;

ErrorReport invalid_region_flags() { return geometry::error_report(Error::InvalidRegionFlags{}); }

ErrorReport filter_mismatch() { return ErrorReport("Flag data to filter does not match index vector."); }

// The checks shared by both filters: whole elements, one keep entry each.
Outcome<Ok> check_filter(const FlagData& bytes, std::uint64_t esize, const std::vector<bool>& keep) {
  if (bytes.size() % esize != 0) return qvo::unexpected(invalid_region_flags());
  if (bytes.size() / esize != keep.size()) return qvo::unexpected(filter_mismatch());
  return Ok{};
}

}  // namespace

Outcome<RegionFlags> RegionFlags::from_metadata(std::vector<Region> regions, std::uint64_t flag_esize,
                                                std::uint64_t flag_offset, std::uint64_t flag_bit_length) {
  auto data = FlagBytes::create(flag_esize);
  if (!data) return qvo::unexpected(std::move(data).error());
  return RegionFlags(std::move(regions), std::move(*data), flag_offset, flag_bit_length);
}

RegionFlags RegionFlags::copy_without_data() const {
  return RegionFlags(regions_, *FlagBytes::create(data_.esize()), flag_offset_, flag_bit_length_);
}

Outcome<Ok> RegionFlags::add_flag_data(FlagData bytes) {
  if (bytes.size() % data_.esize() != 0) return qvo::unexpected(invalid_region_flags());
  data_.append(std::move(bytes));
  return Ok{};
}

void RegionFlags::add_flag_data_unchecked(FlagData bytes) { data_.append(std::move(bytes)); }

void RegionFlags::add_flag_data_unchecked_slice(FlagView bytes) { data_.append(bytes); }

FlagData RegionFlags::take_flag_data() { return data_.take(); }

std::size_t RegionFlags::len() const {
  QVO_DEBUG(kTarget, fmt::format("self.flag_data.len()={}, self.flag_esize={}", data_.byte_len(), data_.esize()));
  return data_.count();
}

std::optional<FlagView> RegionFlags::get_flags_for_nth_cell(std::uint64_t n) const { return data_.element(n); }

std::optional<RegionFlags> RegionFlags::recreate_for_indices(std::span<const std::uint64_t> indices) const {
  if (indices.empty()) return std::nullopt;
  return RegionFlags(regions_, data_.select(indices), flag_offset_, flag_bit_length_);
}

Outcome<Ok> RegionFlags::make_flag_data_for_indices(FlagData bytes, const std::vector<bool>& keep) {
  const std::size_t esize = data_.esize();
  if (auto checked = check_filter(bytes, esize, keep); !checked) return checked;
  std::size_t kept = static_cast<std::size_t>(std::count(keep.begin(), keep.end(), true));
  FlagData out;
  out.reserve(kept * esize);  // at most bytes.size()
  for (std::size_t i = 0; i < keep.size(); ++i) {
    if (!keep[i]) continue;
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(i * esize);
    out.insert(out.end(), first, first + static_cast<std::ptrdiff_t>(esize));
  }
  data_.replace(std::move(out));
  return Ok{};
}

Outcome<Ok> RegionFlags::make_flag_data_for_indices_with_condition(FlagData bytes, const std::vector<bool>& keep,
                                                                   const std::vector<bool>& condition) {
  const std::size_t esize = data_.esize();
  if (auto checked = check_filter(bytes, esize, keep); !checked) return checked;
  // Every kept element needs its condition: a short condition would drop
  // kept elements and shift every later element.
  if (condition.size() < keep.size()) return qvo::unexpected(filter_mismatch());
  std::size_t kept = static_cast<std::size_t>(std::count(keep.begin(), keep.end(), true));
  FlagData out;
  out.reserve(kept * esize);  // at most bytes.size()
  for (std::size_t i = 0; i < keep.size(); ++i) {
    if (!keep[i]) continue;
    if (condition[i]) {
      const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(i * esize);
      out.insert(out.end(), first, first + static_cast<std::ptrdiff_t>(esize));
    } else {
      out.insert(out.end(), esize, std::uint8_t{0});
    }
  }
  data_.replace(std::move(out));
  return Ok{};
}

FlagPositions RegionFlags::positive_flags_for_voxet_bits(FlagView element) {
  FlagPositions found;
  for (std::size_t k = 0; k < element.size(); ++k) {
    const std::uint8_t byte = element[k];
    if (byte == 0) continue;
    for (unsigned b = 0; b < 8; ++b) {
      const std::uint64_t bit = std::uint64_t{8} * k + b;
      if ((byte >> b) & 1U && bit >= kFirstVoxetRegionBit) found.push_back(bit);
    }
  }
  return found;
}

FlagPositions RegionFlags::positive_flags_for_sgrid_bits(FlagView element) const {
  FlagPositions found;
  if (regions_.empty()) return found;  // no region to name a bit
  std::uint64_t base = regions_.front().position;
  for (const Region& region : regions_) base = std::min(base, region.position);
  const std::uint64_t highest = std::uint64_t{8} * element.size() - 1;
  for (std::size_t k = element.size(); k-- > 0;) {
    const std::uint8_t byte = element[k];
    if (byte == 0) continue;
    for (unsigned b = 8; b-- > 0;) {
      if (((byte >> b) & 1U) == 0) continue;
      const std::uint64_t bit = std::uint64_t{8} * k + b;
      if (bit >= flag_bit_length_) {
        QVO_WARN(
            kTarget,
            fmt::format("Had a positive region flag outside of the valid range defined by flag_bit_length: {} vs {}",
                        highest - bit, flag_bit_length_));
        continue;
      }
      std::uint64_t position = 0;
      // A position past the largest number names no region.
      if (!__builtin_add_overflow(base, bit, &position)) found.push_back(position);
    }
  }
  return found;
}

std::string debug_string(const Region& region) {
  return fmt::format("Region {{ region_name: {}, position: {} }}", debug_quote(region.region_name), region.position);
}

}  // namespace qvo::geometry
