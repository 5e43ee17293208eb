#include "core/geometry/grids/region_flags.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/base/log.h"
#include "tests/core/base/log_capture.h"
#include "core/geometry/errors/error.h"

namespace qvo::geometry {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char kCorrupt[] = "Voxet Region Flags data is corrupt.";
constexpr char kMismatch[] = "Flag data to filter does not match index vector.";

RegionFlags make(std::uint64_t esize, Bytes bytes = {}, std::vector<Region> regions = {}, std::uint64_t offset = 0,
                 std::uint64_t bit_length = 8) {
  auto flags = RegionFlags::from_metadata(std::move(regions), esize, offset, bit_length);
  EXPECT_TRUE(flags.has_value());
  flags->add_flag_data_unchecked(std::move(bytes));
  return std::move(*flags);
}

Bytes to_bytes(std::optional<FlagView> view) { return view ? Bytes(view->begin(), view->end()) : Bytes{}; }
Bytes to_bytes(FlagView view) { return Bytes(view.begin(), view.end()); }

std::vector<Bytes> drain(FlagChunks chunks) {
  std::vector<Bytes> out;
  while (auto chunk = chunks.next()) out.push_back(to_bytes(*chunk));
  return out;
}

void expect_region_flags_error(const ErrorReport& report) {
  EXPECT_EQ(report.message(), kCorrupt);
  ASSERT_TRUE((qvo::geometry::error_of(report) != nullptr));
  EXPECT_NE(qvo::geometry::error_of(report)->get_if<Error::InvalidRegionFlags>(), nullptr);
}

TEST(RegionFlagsTest, AppendTakesWholeElementsOnly) {
  RegionFlags flags = make(2);
  ASSERT_TRUE(flags.add_flag_data({1, 2, 3, 4, 5, 6}).has_value());
  EXPECT_EQ(flags.len(), 3U);

  auto failed = flags.add_flag_data({7, 8, 9});
  ASSERT_FALSE(failed.has_value());
  expect_region_flags_error(failed.error());
  EXPECT_EQ(to_bytes(flags.flag_data()), (Bytes{1, 2, 3, 4, 5, 6}));

  // The unchecked appends take anything; a trailing partial element is
  // neither counted nor addressable.
  flags.add_flag_data_unchecked_slice(Bytes{7, 8, 9});
  EXPECT_EQ(flags.len(), 4U);
  EXPECT_EQ(to_bytes(flags.get_flags_for_nth_cell(3)), (Bytes{7, 8}));
  EXPECT_FALSE(flags.get_flags_for_nth_cell(4).has_value());
}

TEST(RegionFlagsTest, ElementSizeZeroIsRefused) {
  auto made = RegionFlags::from_metadata({{"a", 1}}, 0, 0, 8);
  ASSERT_FALSE(made.has_value());
  expect_region_flags_error(made.error());
}

TEST(RegionFlagsTest, ElementsIgnoreTheSourceOffset) {
  // The offset says where the bytes began in their file; element n is
  // always bytes n*esize up to (n+1)*esize and never reads past the end.
  for (std::uint64_t offset :
       {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{5}, std::numeric_limits<std::uint64_t>::max()}) {
    SCOPED_TRACE(offset);
    RegionFlags flags = make(2, {1, 2, 3, 4, 5}, {}, offset);
    EXPECT_EQ(to_bytes(flags.get_flags_for_nth_cell(0)), (Bytes{1, 2}));
    EXPECT_EQ(to_bytes(flags.get_flags_for_nth_cell(1)), (Bytes{3, 4}));
    EXPECT_FALSE(flags.get_flags_for_nth_cell(2).has_value());
    EXPECT_FALSE(flags.get_flags_for_nth_cell(std::numeric_limits<std::uint64_t>::max()).has_value());
    EXPECT_EQ(flags.recreate_for_indices(std::vector<std::uint64_t>{1})->flag_offset(), offset);
  }
}

TEST(RegionFlagsTest, StreamKeepsTheBytesItWasMadeFrom) {
  RegionFlags flags = make(2, {1, 2, 3, 4, 5});
  FlagChunks chunks = flags.region_flag_data_stream();
  EXPECT_EQ(chunks.size(), 3U);

  flags.add_flag_data_unchecked({6});
  ASSERT_TRUE(flags.add_flag_data({7, 8}).has_value());
  EXPECT_EQ(drain(chunks), (std::vector<Bytes>{{1, 2}, {3, 4}, {5}}));
  EXPECT_EQ(to_bytes(flags.flag_data()), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(RegionFlagsTest, TakeHandsTheBytesOutOnce) {
  RegionFlags flags = make(2, {1, 2, 3, 4});
  FlagChunks chunks = flags.region_flag_data_stream();  // shares the bytes
  EXPECT_EQ(flags.take_flag_data(), (Bytes{1, 2, 3, 4}));
  EXPECT_TRUE(flags.take_flag_data().empty());
  EXPECT_EQ(flags.len(), 0U);
  EXPECT_EQ(to_bytes(chunks.bytes()), (Bytes{1, 2, 3, 4}));

  RegionFlags empty = flags.copy_without_data();
  EXPECT_EQ(empty.flag_esize(), 2U);
  EXPECT_TRUE(empty.flag_data().empty());
}

TEST(RegionFlagsTest, RecreateForIndicesPicksElementsInListOrder) {
  const std::vector<Region> regions = {{"top", 6}, {"base", 7}};
  RegionFlags flags = make(2, {1, 2, 3, 4, 5, 6, 7}, regions, 3, 12);
  EXPECT_FALSE(flags.recreate_for_indices({}).has_value());

  auto picked = flags.recreate_for_indices(std::vector<std::uint64_t>{2, 0, 99, 3});
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(to_bytes(picked->flag_data()), (Bytes{5, 6, 1, 2}));
  EXPECT_EQ(picked->regions(), regions);
  EXPECT_EQ(picked->flag_esize(), 2U);
  EXPECT_EQ(picked->flag_offset(), 3U);
  EXPECT_EQ(picked->flag_bit_length(), 12U);
}

TEST(RegionFlagsTest, FiltersReplaceTheBytesOrFailLeavingThemAlone) {
  struct Case {
    std::string name;
    Bytes bytes;
    std::vector<bool> keep;
    std::optional<std::vector<bool>> condition;
    Bytes expected;  // when no error
    std::string error;
  };
  const std::vector<Case> cases = {
      {"keep", {1, 2, 3, 4, 5, 6}, {true, false, true}, std::nullopt, {1, 2, 5, 6}, ""},
      {"keep none", {1, 2, 3, 4}, {false, false}, std::nullopt, {}, ""},
      {"keep too short", {1, 2, 3, 4, 5, 6}, {true, true}, std::nullopt, {}, kMismatch},
      {"keep too long", {1, 2}, {true, true}, std::nullopt, {}, kMismatch},
      {"partial element", {1, 2, 3}, {true, true}, std::nullopt, {}, kCorrupt},
      {"condition",
       {1, 2, 3, 4, 5, 6},
       {true, true, true},
       std::vector<bool>{true, false, true},
       {1, 2, 0, 0, 5, 6},
       ""},
      {"condition and keep",
       {1, 2, 3, 4, 5, 6},
       {false, true, true},
       std::vector<bool>{true, false, true},
       {0, 0, 5, 6},
       ""},
      {"condition longer", {1, 2}, {true}, std::vector<bool>{true, false}, {1, 2}, ""},
      {"condition shorter", {1, 2, 3, 4, 5, 6}, {true, true, true}, std::vector<bool>{true, true}, {}, kMismatch},
      {"condition, partial element", {1, 2, 3}, {true}, std::vector<bool>{true}, {}, kCorrupt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegionFlags flags = make(2, {9, 9});
    auto result = c.condition ? flags.make_flag_data_for_indices_with_condition(c.bytes, c.keep, *c.condition)
                              : flags.make_flag_data_for_indices(c.bytes, c.keep);
    if (c.error.empty()) {
      ASSERT_TRUE(result.has_value()) << result.error().message();
      EXPECT_EQ(to_bytes(flags.flag_data()), c.expected);
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().message(), c.error);
      EXPECT_EQ(to_bytes(flags.flag_data()), (Bytes{9, 9}));
    }
  }
}

TEST(RegionFlagsTest, VoxetBitsFromSixUpAscending) {
  struct Case {
    Bytes element;
    std::vector<std::uint64_t> bits;
  };
  const std::vector<Case> cases = {
      {{0x41, 0x01}, {6, 8}},
      {{0x3F}, {}},
      {{0x00, 0x80}, {15}},
      {{0xC0, 0xFF}, {6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RegionFlags::positive_flags_for_voxet_bits(c.element).to_vector(), c.bits)
        << testing::PrintToString(c.element);
  }
}

TEST(RegionFlagsTest, SGridBitsNameRegionPositionsDescending) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::string name;
    std::uint64_t esize;
    std::uint64_t bit_length;
    std::vector<Region> regions;
    Bytes element;
    std::vector<std::uint64_t> positions;
  };
  const std::vector<Case> cases = {
      {"bit above the bit length", 1, 4, {{"a", 3}, {"b", 5}}, {0x12}, {4}},
      {"lowest position is the base", 1, 8, {{"b", 5}, {"a", 3}}, {0x81}, {10, 3}},
      {"two bytes", 2, 16, {{"a", 0}}, {0x01, 0x82}, {15, 9, 0}},
      {"zero element", 2, 16, {{"a", 0}}, {0x00, 0x00}, {}},
      {"no regions", 1, 8, {}, {0xFF}, {}},
      {"position past the largest number", 1, 8, {{"a", kMax}}, {0x03}, {kMax}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegionFlags flags = make(c.esize, {}, c.regions, 0, c.bit_length);
    EXPECT_EQ(flags.positive_flags_for_sgrid_bits(c.element).to_vector(), c.positions);
  }
}

TEST(RegionFlagsTest, SGridBitAboveTheBitLengthIsLogged) {
  auto sink = std::make_shared<log::testing::CaptureSink>();
  log::ScopedLogger logger(std::make_shared<log::Logger>(log::Filter::parse("warn"), sink, false));
  RegionFlags flags = make(1, {}, {{"a", 3}, {"b", 5}}, 0, 4);
  EXPECT_EQ(flags.positive_flags_for_sgrid_bits(Bytes{0x12}).to_vector(), (std::vector<std::uint64_t>{4}));
  const auto lines = sink->untimed();
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_NE(lines[0].find("WARN"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("qvo_geometry::grids::region_flags"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("Had a positive region flag outside of the valid range defined by flag_bit_length: 3 vs 4"),
            std::string::npos)
      << lines[0];
}

TEST(RegionFlagsTest, RegionDebugText) {
  EXPECT_EQ(debug_string(Region{"a\"b", 3}), "Region { region_name: \"a\\\"b\", position: 3 }");
}

TEST(RegionFlagsThreadsTest, StreamReadsWhileTheFlagsChange) {
  Bytes original(4096);
  for (std::size_t i = 0; i < original.size(); ++i) original[i] = static_cast<std::uint8_t>(i);
  RegionFlags flags = make(4, original);
  FlagChunks chunks = flags.region_flag_data_stream();

  Bytes seen;
  std::thread reader([&chunks, &seen] {
    while (auto chunk = chunks.next()) seen.insert(seen.end(), chunk->begin(), chunk->end());
  });
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(flags.add_flag_data({1, 2, 3, 4}).has_value());
  Bytes taken = flags.take_flag_data();
  reader.join();

  EXPECT_EQ(seen, original);
  EXPECT_EQ(taken.size(), original.size() + 256);
}

}  // namespace
}  // namespace qvo::geometry
