#include "core/geometry/buffered/buffered_voxet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/geometry/grids/interfaces.h"
#include "tests/core/geometry/buffered/cached_property_fixtures.h"

namespace qvo::geometry {
namespace {

static_assert(ReadableVoxet<BufferedVoxet>);

using fixtures::cached_property;
using fixtures::cached_values;

const GridOrientation kUnitAxes{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

BufferedVoxet make_voxet(const GridBound& bound, CachedProperties properties = {}, ElevationValues elevation = {},
                         const GridOrientation& axes = kUnitAxes, const Point& origin = {}) {
  return BufferedVoxet("v", origin, bound, axes, std::move(properties), {}, false, std::nullopt, std::move(elevation));
}

ElevationValues elevation_of(const std::vector<std::optional<double>>& values) {
  BufferedPropertyValues<double> out;
  for (const auto& value : values) out.push(value);
  return out;
}

TEST(BufferedVoxetTest, BoundingBoxUsesDefinedElevationOnlyOverHorizontalAxes) {
  const GridBound bound{{1, 2, 0}, {4, 6, 1}};
  const GridOrientation tilted{{1, 0, 1}, {0, 1, 0}, {0, 0, 1}};
  struct Case {
    std::string name;
    ElevationValues elevation;
    GridOrientation axes;
    BoundingBox expected;
  };
  const std::vector<Case> cases = {
      {"no values", std::nullopt, kUnitAxes, {{11, 22, 30}, {3, 0, 0}, {0, 4, 0}, {0, 0, 1}}},
      {"all missing",
       elevation_of({std::nullopt, std::nullopt}),
       kUnitAxes,
       {{11, 22, 30}, {3, 0, 0}, {0, 4, 0}, {0, 0, 1}}},
      {"one value", elevation_of({std::nullopt, 7.5}), kUnitAxes, {{11, 22, 7.5}, {3, 0, 0}, {0, 4, 0}, {0, 0, 0}}},
      {"range", elevation_of({5, std::nullopt, -2, 3}), kUnitAxes, {{11, 22, -2}, {3, 0, 0}, {0, 4, 0}, {0, 0, 7}}},
      {"tilted u ignores values", elevation_of({5, -2}), tilted, {{11, 22, 31}, {3, 0, 3}, {0, 4, 0}, {0, 0, 1}}},
  };
  for (const auto& c : cases) {
    const auto voxet = make_voxet(bound, {}, c.elevation, c.axes, {10, 20, 30});
    EXPECT_EQ(voxet.get_bounding_box(), c.expected) << c.name;
  }
}

TEST(BufferedVoxetTest, CellCornersInCornerOrderAndNothingPastTheLastCell) {
  // Absolute indices: lower (1, 0, 0) places cell 0 at i = 1.
  const auto voxet = make_voxet({{1, 0, 0}, {3, 2, 1}}, {}, {}, {{2, 0, 0}, {0, 3, 0}, {0, 0, 5}}, {100, 0, 0});
  const auto corners = voxet.get_points_for_cell(3);  // (i, j, k) = (2, 1, 0)
  ASSERT_TRUE(corners.has_value());
  const std::array<Point, 8> expected = {Point{104, 3, 0}, Point{106, 3, 0}, Point{104, 6, 0}, Point{106, 6, 0},
                                         Point{104, 3, 5}, Point{106, 3, 5}, Point{104, 6, 5}, Point{106, 6, 5}};
  EXPECT_EQ(*corners, expected);
  EXPECT_FALSE(voxet.get_points_for_cell(4).has_value());
}

TEST(BufferedVoxetTest, SegmentationViewAnswersForAVoxet) {
  auto voxet = make_voxet({{0, 0, 0}, {2, 3, 4}}, {}, {}, kUnitAxes, {10, 0, 0});
  const SegmentationGrid& grid = voxet;
  EXPECT_FALSE(grid.get_collapsed_cells().has_value());
  EXPECT_FALSE(grid.get_flags().has_value());
  EXPECT_EQ(grid.get_cell_bounds(), (GridBound{{0, 0, 0}, {2, 3, 4}}));
  EXPECT_EQ(grid.get_vertex_bounds(), (GridBound{{0, 0, 0}, {3, 4, 5}}));
  // Node 3 + 3*4 = 15 is (0, 1, 1); the corner does not matter.
  EXPECT_EQ(grid.get_point(15, 0), (Point{10, 1, 1}));
  EXPECT_EQ(grid.get_point(15, 7), (Point{10, 1, 1}));
  EXPECT_THROW(grid.get_point(60, 0), GridInvariantFault);
  EXPECT_EQ(grid.get_prop_alignment(), PropAlignment::Cell);
  EXPECT_EQ(grid.get_region_flags_alignment(), PropAlignment::Cell);
  EXPECT_EQ(grid.get_regions_type(), RegionsType::VoxetBits);
  EXPECT_EQ(grid.get_region_flags(), nullptr);
  EXPECT_EQ(&grid.get_metadata(), &voxet.metadata);
}

TEST(BufferedVoxetTest, RegionFlagsStreamPerCellAndTakeLeavesNone) {
  auto flags = RegionFlags::from_metadata({{"r", 0}}, 2, 0, 16);
  ASSERT_TRUE(flags.has_value());
  flags->add_flag_data_unchecked({1, 2, 3, 4, 5});
  auto voxet = BufferedVoxet("v", {}, {{0, 0, 0}, {3, 1, 1}}, kUnitAxes, {}, {}, false, std::move(*flags), {});
  auto stream = voxet.region_flag_data_stream();
  ASSERT_TRUE(stream.has_value());
  EXPECT_EQ(stream->size(), 3U);  // 5 bytes of 2: rounded up
  EXPECT_NE(static_cast<const SegmentationGrid&>(voxet).get_region_flags(), nullptr);
  auto taken = voxet.take_region_flags();
  ASSERT_TRUE(taken.has_value() && taken->has_value());
  EXPECT_EQ((*taken)->len(), 2U);
  EXPECT_FALSE(voxet.region_flag_data_stream().has_value());
  EXPECT_FALSE(voxet.take_region_flags()->has_value());
}

TEST(BufferedVoxetTest, CopiesShareValuesUntilErosionWrites) {
  auto voxet = make_voxet({{0, 0, 0}, {2, 1, 1}}, {cached_property<double>("p", {1.0, 2.0}, true)});
  const BufferedVoxet copy = voxet;
  const auto* before = copy.metadata.properties[0].raw.data.get<double>().get();
  EXPECT_EQ(voxet.metadata.properties[0].raw.data.get<double>().get(), before);
  ASSERT_TRUE(voxet.erode_voxet_edges("p", 0).has_value());
  EXPECT_NE(voxet.metadata.properties[0].raw.data.get<double>().get(), before);
  EXPECT_EQ(cached_values<double>(copy.metadata.properties[0]), (std::vector<std::optional<double>>{1.0, 2.0}));
  EXPECT_EQ(cached_values<double>(voxet.metadata.properties[0]),
            (std::vector<std::optional<double>>{std::nullopt, std::nullopt}));
}

// An 8 x 3 x 3 grid whose cells with i in 2..5 are opaque: along i the
// span after the first opaque cell is 3..5, along j and k 1..2.
const erosion::Extents kSlab{8, 3, 3};
std::vector<std::uint8_t> slab_opaque() {
  std::vector<std::uint8_t> opaque(72, 0);
  for (std::uint64_t c = 0; c < opaque.size(); ++c) opaque[c] = (c % 8 >= 2 && c % 8 <= 5) ? 1 : 0;
  return opaque;
}
std::uint64_t slab_index(std::uint64_t x, std::uint64_t y, std::uint64_t z) { return x + 8 * (y + 3 * z); }

TEST(BufferedVoxetTest, InteriorIsTheSpanAfterTheFirstOpaqueCellOnAllThreeAxes) {
  const auto interior = erosion::interior_cells(kSlab, slab_opaque());
  for (std::uint64_t z = 0; z < 3; ++z) {
    for (std::uint64_t y = 0; y < 3; ++y) {
      for (std::uint64_t x = 0; x < 8; ++x) {
        const bool expected = x >= 3 && x <= 5 && y >= 1 && z >= 1;
        EXPECT_EQ(interior[slab_index(x, y, z)], expected ? 1 : 0) << x << "," << y << "," << z;
      }
    }
  }
}

TEST(BufferedVoxetTest, ErosionKeepsInteriorAndWindowedCells) {
  std::vector<std::optional<double>> values(72);
  for (std::uint64_t c = 0; c < 72; ++c) {
    if (c % 8 >= 2 && c % 8 <= 5) values[c] = 1.0 + static_cast<double>(c);
  }
  values[0] = 1e-13;  // approximately 0: transparent
  struct Case {
    std::string name;
    std::int64_t depth;
    std::uint64_t cell;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"interior cell, depth 0", 0, slab_index(3, 1, 1), true},
      {"rim cell, depth 0", 0, slab_index(2, 1, 1), false},
      {"depth above an extent counts as 0", 4, slab_index(2, 1, 1), false},
      {"window reaches only i - 1 and i", 1, slab_index(2, 2, 2), false},
      {"window reaches i + 1 at depth 2", 2, slab_index(2, 2, 2), true},
      {"window of the first row stays in it", 2, slab_index(4, 0, 2), false},
      {"interior cell, depth 1", 1, slab_index(5, 2, 2), true},
  };
  for (const auto& c : cases) {
    auto voxet = make_voxet({{0, 0, 0}, {8, 3, 3}}, {cached_property<double>("p", values, true)});
    ASSERT_TRUE(voxet.erode_voxet_edges("p", c.depth).has_value()) << c.name;
    EXPECT_EQ(cached_values<double>(voxet.metadata.properties[0])[c.cell].has_value(), c.kept) << c.name;
  }
}

TEST(BufferedVoxetTest, ErosionOfFloat32MatchesFloat64AndOtherTypesStayUnchanged) {
  std::vector<std::optional<double>> doubles(72);
  std::vector<std::optional<float>> floats(72);
  for (std::uint64_t c = 0; c < 72; ++c) {
    if (c % 8 >= 2 && c % 8 <= 5) {
      doubles[c] = 2.0;
      floats[c] = 2.0F;
    }
  }
  const std::vector<std::optional<std::string>> texts(72, std::string("x"));
  auto voxet = make_voxet({{0, 0, 0}, {8, 3, 3}},
                          {cached_property<double>("d", doubles, true), cached_property<float>("f", floats, true),
                           cached_property<std::string>("t", texts, true)});
  for (const char* name : {"d", "f", "t"}) ASSERT_TRUE(voxet.erode_voxet_edges(name, 1).has_value()) << name;
  const auto d = cached_values<double>(voxet.metadata.properties[0]);
  const auto f = cached_values<float>(voxet.metadata.properties[1]);
  for (std::size_t c = 0; c < 72; ++c) EXPECT_EQ(d[c].has_value(), f[c].has_value()) << c;
  EXPECT_EQ(cached_values<std::string>(voxet.metadata.properties[2]), texts);
}

TEST(BufferedVoxetTest, ErosionOfAnUnknownPropertyFailsNamingIt) {
  auto voxet = make_voxet({{0, 0, 0}, {1, 1, 1}}, {cached_property<double>("p", {1.0}, true)});
  const auto result = voxet.erode_voxet_edges("depth \"m\"", 1);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "Property by the name of \"depth \"m\"\" not found.");
  EXPECT_EQ(cached_values<double>(voxet.metadata.properties[0]), (std::vector<std::optional<double>>{1.0}));
}

TEST(BufferedVoxetTest, ErosionOfAPropertyShorterThanTheGridWritesOnlyItsValues) {
  // The bound promises 10^12 cells; the property holds 10.
  std::vector<std::optional<double>> values(10, 1.0);
  auto voxet = make_voxet({{0, 0, 0}, {10000, 10000, 10000}}, {cached_property<double>("p", values, true)});
  ASSERT_TRUE(voxet.erode_voxet_edges("p", 2).has_value());
  const auto after = cached_values<double>(voxet.metadata.properties[0]);
  EXPECT_EQ(after.size(), 10U);
  // A single row is never interior and has no interior neighbour.
  for (const auto& value : after) EXPECT_FALSE(value.has_value());
}

// The window test by running counts against the one from its definition,
// on small random grids, patterns, depths and property lengths.
TEST(BufferedVoxetTest, PrefixCountErosionMatchesTheLiteralWindowScan) {
  std::mt19937_64 random(20261217);
  for (int round = 0; round < 400; ++round) {
    const erosion::Extents extents{1 + random() % 7, 1 + random() % 6, 1 + random() % 6};
    const std::uint64_t cells = extents.nx * extents.ny * extents.nz;
    // Mostly the whole grid; sometimes a shorter property.
    const std::uint64_t length = round % 4 == 0 ? random() % (cells + 1) : cells;
    std::vector<std::uint8_t> opaque(length);
    const auto density = random() % 100;
    for (auto& cell : opaque) cell = random() % 100 < density ? 1 : 0;
    const auto interior = erosion::interior_cells(extents, opaque);
    for (std::int64_t e = -1; e <= 7; ++e) {
      ASSERT_EQ(erosion::keep_cells(extents, interior, e), erosion::keep_cells_literal(extents, interior, e))
          << "round " << round << " extents " << extents.nx << "x" << extents.ny << "x" << extents.nz << " length "
          << length << " depth " << e;
    }
  }
}

}  // namespace
}  // namespace qvo::geometry
