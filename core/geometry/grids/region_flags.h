// Region flags of a voxet or an S-grid: which named regions each element
// (cell or node) belongs to.
//
// Every region has a bit position; every element has `flag_esize` flag
// bytes, in the element order of the grid's bound. Bit b (0 = least
// significant) of the element's byte k is bit number 8*k + b. Grid files
// describe their flag file by element size, start offset and number of
// valid bits; the wire header carries the same metadata, and the bytes
// travel as a stream of chunks.
//
// The offset is metadata only: it says where the flag data began in its
// source file, whose reader starts reading there, so the stored bytes begin
// with element 0 and element n is always bytes n*esize up to (n+1)*esize.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/base/error_report.h"
#include "core/geometry/grids/flag_bytes.h"

namespace qvo::geometry {

struct Region {
  std::string region_name;
  std::uint64_t position = 0;  // bit position in an element's flags

  bool operator==(const Region&) const = default;
};

class RegionFlags {
 public:
  // Flags with no bytes yet. The geometry error InvalidRegionFlags when
  // flag_esize is 0: no element could be addressed.
  static Outcome<RegionFlags> from_metadata(std::vector<Region> regions, std::uint64_t flag_esize,
                                            std::uint64_t flag_offset, std::uint64_t flag_bit_length);

  // The regions and the three numbers, without bytes.
  RegionFlags copy_without_data() const;

  const std::vector<Region>& regions() const { return regions_; }
  std::uint64_t flag_esize() const { return data_.esize(); }
  std::uint64_t flag_offset() const { return flag_offset_; }
  std::uint64_t flag_bit_length() const { return flag_bit_length_; }
  // Every flag byte, element after element.
  FlagView flag_data() const { return data_.bytes(); }

  // Appends whole elements: InvalidRegionFlags (and nothing appended) when
  // the byte count is not a multiple of the element size.
  Outcome<Ok> add_flag_data(FlagData bytes);
  // Appends any byte count; a trailing partial element is not counted.
  void add_flag_data_unchecked(FlagData bytes);
  void add_flag_data_unchecked_slice(FlagView bytes);

  // Hands the bytes out and leaves the flags with none.
  FlagData take_flag_data();

  // Number of whole elements.
  std::size_t len() const;

  // The flag bytes of element n; nothing past the last whole element.
  std::optional<FlagView> get_flags_for_nth_cell(std::uint64_t n) const;

  // New flags with the same metadata holding the listed elements' bytes in
  // list order (indices past the end contribute nothing); nothing for an
  // empty list.
  std::optional<RegionFlags> recreate_for_indices(std::span<const std::uint64_t> indices) const;

  // The bytes in element chunks over a share of them: later writes to the
  // flags copy first, so the sequence keeps the bytes as they were.
  FlagChunks region_flag_data_stream() const { return data_.chunks(); }

  // Replaces the bytes by the elements of `bytes` whose keep entry is true.
  // Fails (flags unchanged) with InvalidRegionFlags for a partial element and
  // with "Flag data to filter does not match index vector." when keep does
  // not have one entry per element.
  Outcome<Ok> make_flag_data_for_indices(FlagData bytes, const std::vector<bool>& keep);
  // The same, and a kept element whose condition entry is false becomes
  // zero bytes. A condition shorter than keep fails like a wrong keep.
  Outcome<Ok> make_flag_data_for_indices_with_condition(FlagData bytes, const std::vector<bool>& keep,
                                                        const std::vector<bool>& condition);

  // The set bits of a voxet element, bit numbers 6 and up, ascending (bits
  // 0 to 5 are never region bits of a voxet).
  static FlagPositions positive_flags_for_voxet_bits(FlagView element);
  // The region positions of an S-grid element's set bits: the lowest region
  // position plus the bit number, in descending order. Set bits at or above
  // flag_bit_length are logged and skipped. Flags without regions give no
  // positions.
  FlagPositions positive_flags_for_sgrid_bits(FlagView element) const;

  // Equal metadata and equal bytes.
  bool operator==(const RegionFlags& other) const = default;

 private:
  RegionFlags(std::vector<Region> regions, FlagBytes data, std::uint64_t flag_offset, std::uint64_t flag_bit_length)
      : regions_(std::move(regions)),
        data_(std::move(data)),
        flag_offset_(flag_offset),
        flag_bit_length_(flag_bit_length) {}

  std::vector<Region> regions_;
  FlagBytes data_;
  std::uint64_t flag_offset_;
  std::uint64_t flag_bit_length_;
};

std::string debug_string(const Region& region);

}  // namespace qvo::geometry
