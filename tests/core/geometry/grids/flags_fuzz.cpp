// Region flags and node flags over arbitrary metadata and bytes: nothing may
// read past the bytes, and what the stores hand back must add up.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/geometry/grids/region_flags.h"
#include "core/geometry/s_grids/node_flags.h"

namespace {

using qvo::geometry::BufferedNodeFlags;
using qvo::geometry::FlagData;
using qvo::geometry::Region;
using qvo::geometry::RegionFlags;
using qvo::geometry::SGridFlags;

void check(bool condition) {
  if (!condition) std::abort();
}

void exercise(RegionFlags& flags, const FlagData& bytes) {
  flags.add_flag_data_unchecked_slice(bytes);
  const std::size_t esize = flags.flag_esize();
  check(flags.len() == bytes.size() / esize);
  std::vector<std::uint64_t> indices;
  std::vector<bool> keep;
  for (std::size_t n = 0; n <= flags.len() + 1; ++n) {
    auto element = flags.get_flags_for_nth_cell(n);
    check(element.has_value() == (n < flags.len()));
    if (!element) continue;
    check(element->size() == esize);
    (void)RegionFlags::positive_flags_for_voxet_bits(*element);
    (void)flags.positive_flags_for_sgrid_bits(*element);
    indices.push_back(bytes[n * esize] % (flags.len() + 2));
    keep.push_back(bytes[n * esize] & 1U);
  }
  if (auto picked = flags.recreate_for_indices(indices)) check(picked->flag_data().size() % esize == 0);

  std::size_t chunks = 0, covered = 0;
  auto stream = flags.region_flag_data_stream();
  while (auto chunk = stream.next()) {
    ++chunks;
    covered += chunk->size();
  }
  check(covered == bytes.size() && chunks == stream.size());

  FlagData whole(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(flags.len() * esize));
  std::vector<bool> condition(keep.size());
  for (std::size_t i = 0; i < condition.size(); ++i) condition[i] = !keep[i];
  RegionFlags filtered = flags.copy_without_data();
  (void)filtered.make_flag_data_for_indices(whole, keep);
  (void)filtered.make_flag_data_for_indices_with_condition(whole, keep, condition);
  (void)filtered.make_flag_data_for_indices_with_condition(bytes, keep, {});
  check(flags.take_flag_data().size() == bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const FlagData bytes(data + 3, data + size);

  std::vector<Region> regions;
  for (std::uint8_t i = 0; i < (data[2] & 3); ++i) regions.push_back(Region{"r", std::uint64_t{data[2]} >> 2 << i});
  auto flags = RegionFlags::from_metadata(regions, data[0] & 0x0F, data[2], data[1]);
  check(flags.has_value() == ((data[0] & 0x0F) != 0));
  if (!flags) return 0;
  exercise(*flags, bytes);

  const auto words = SGridFlags::from_vec(bytes);
  check(words.size() == bytes.size() / 4);
  check(FlagData(SGridFlags::into_binary_flags(words)) == FlagData(bytes.begin(), bytes.begin() + words.size() * 4));

  auto nodes = BufferedNodeFlags::with_capacity(bytes.size(), flags->flag_esize());
  check(nodes.has_value());
  nodes->add_flag_data_unchecked(bytes);
  std::vector<std::uint64_t> all;
  for (std::uint64_t n = 0; n < nodes->count(); ++n) all.push_back(n);
  if (auto copy = nodes->subclone(all)) check(copy->flag_data().size() == nodes->count() * nodes->flag_esize());
  auto stream = nodes->stream();
  std::size_t covered = 0;
  while (auto chunk = stream->next()) covered += chunk->size();
  check(covered == bytes.size());
  return 0;
}
