#include "core/geometry/s_grids/split_faces.h"
#include "core/geometry/errors/error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace qvo::geometry {
namespace {

using enum FaceOrientation;

TEST(SplitFaceTest, FaceCodes) {
  struct Case {
    std::string code;
    std::optional<FaceOrientation> face;
    std::string message;  // when it fails
  };
  const std::vector<Case> cases = {
      {"0+", UPlus, ""},
      {"0", UPlus, ""},
      {"0-", UMinus, ""},
      {"1+", VPlus, ""},
      {"1", VPlus, ""},
      {"1-", VMinus, ""},
      {"2+", WPlus, ""},
      {"2", WPlus, ""},
      {"2-", WMinus, ""},
      {"3+", std::nullopt, R"(Invalid Face number: "3+")"},
      {"0x", std::nullopt, R"(Invalid Face number: "0x")"},
      {"+", std::nullopt, R"(Invalid Face number: "+")"},
      {"", std::nullopt, R"(Invalid Face number: "")"},
      {"0+ ", std::nullopt, R"(Invalid Face number: "0+ ")"},
      {"-1", std::nullopt, R"(Invalid Face number: "-1")"},
      {"a\"\n", std::nullopt, R"(Invalid Face number: "a\"\n")"},
      {"1\xff", std::nullopt, "Invalid Face number: \"1\xEF\xBF\xBD\""},
      {"\xe2\x82", std::nullopt, "Invalid Face number: \"\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const auto parsed = face_orientation_from_bytes(c.code);
    if (c.face) {
      ASSERT_TRUE(parsed);
      EXPECT_EQ(*parsed, *c.face);
    } else {
      ASSERT_FALSE(parsed);
      EXPECT_EQ(parsed.error().message(), c.message);
    }
  }
}

TEST(SplitFaceTest, OrientationNamesAndNumbers) {
  const std::vector<std::pair<FaceOrientation, std::string>> names = {
      {UPlus, "UPlus"}, {UMinus, "UMinus"}, {VPlus, "VPlus"}, {VMinus, "VMinus"}, {WPlus, "WPlus"}, {WMinus, "WMinus"}};
  for (std::size_t n = 0; n < names.size(); ++n) {
    EXPECT_EQ(static_cast<std::size_t>(names[n].first), n);
    EXPECT_EQ(debug_string(names[n].first), names[n].second);
  }
}

// A 3x3x3 bound whose node points are their own grid points.
class FaceCornersTest : public ::testing::Test {
 protected:
  FaceCornersTest() {
    for (std::int64_t k = 0; k < 3; ++k) {
      for (std::int64_t j = 0; j < 3; ++j) {
        for (std::int64_t i = 0; i < 3; ++i) points.push_back(at(i, j, k));
      }
    }
  }
  static Point at(std::int64_t i, std::int64_t j, std::int64_t k) {
    return {static_cast<double>(i), static_cast<double>(j), static_cast<double>(k)};
  }
  const GridBound bound{{0, 0, 0}, {3, 3, 3}};
  std::vector<Point> points;
};

TEST_F(FaceCornersTest, CornersPerAxis) {
  struct Case {
    std::size_t cell;
    FaceOrientation face;
    std::vector<Point> corners;
  };
  const std::vector<Case> cases = {
      {4, VPlus, {at(1, 1, 0), at(2, 1, 0), at(1, 1, 1), at(2, 1, 1)}},
      {4, VMinus, {at(1, 1, 0), at(2, 1, 0), at(1, 1, 1), at(2, 1, 1)}},
      {4, UPlus, {at(1, 1, 0), at(2, 1, 0), at(1, 2, 0), at(2, 2, 0)}},
      {4, UMinus, {at(1, 1, 0), at(2, 1, 0), at(1, 2, 0), at(2, 2, 0)}},
      {4, WPlus, {at(1, 1, 0), at(1, 2, 0), at(1, 1, 1), at(1, 2, 1)}},
      {4, WMinus, {at(1, 1, 0), at(1, 2, 0), at(1, 1, 1), at(1, 2, 1)}},
      // A W face spans j and k only, so a cell at the last i still has one.
      {2, WPlus, {at(2, 0, 0), at(2, 1, 0), at(2, 0, 1), at(2, 1, 1)}},
      {27, UPlus, {}},
      {std::size_t(-1), WMinus, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(debug_string(CellFace{c.face, c.cell}));
    const auto corners = CellFace{c.face, c.cell}.convert_to_points(bound, points);
    ASSERT_TRUE(corners) << corners.error().message();
    EXPECT_EQ(*corners, c.corners);
  }
}

TEST_F(FaceCornersTest, CornersOutsideTheBoundOrThePointsAreErrors) {
  struct Case {
    std::size_t cell;
    FaceOrientation face;
    std::size_t point_count;
    std::string message;
  };
  const std::vector<Case> cases = {
      {2, UPlus, 27,
       "Invalid SGrid: corner Point { x: 3, y: 0, z: 0 } of CellFace { face_orientation: UPlus, cell_index: 2 } has "
       "no node point"},
      {6, UMinus, 27,
       "Invalid SGrid: corner Point { x: 0, y: 3, z: 0 } of CellFace { face_orientation: UMinus, cell_index: 6 } has "
       "no node point"},
      {18, VPlus, 27,
       "Invalid SGrid: corner Point { x: 0, y: 0, z: 3 } of CellFace { face_orientation: VPlus, cell_index: 18 } has "
       "no node point"},
      {0, VPlus, 5,
       "Invalid SGrid: corner Point { x: 0, y: 0, z: 1 } of CellFace { face_orientation: VPlus, cell_index: 0 } has "
       "no node point"},
  };
  for (const Case& c : cases) {
    const auto corners =
        CellFace{c.face, c.cell}.convert_to_points(bound, std::span<const Point>(points).first(c.point_count));
    ASSERT_FALSE(corners);
    EXPECT_EQ(corners.error().message(), c.message);
    EXPECT_TRUE(qvo::geometry::error_of(corners.error())->get_if<Error::InvalidSGrid>());
  }
}

TEST(SplitFaceTest, CellsMetadataAndSharing) {
  BufferedSplitFace face = BufferedSplitFace::with_capacity(true, "fault A", 1000);
  EXPECT_EQ(face.add_cell(9, VPlus).value(), 1u);
  EXPECT_EQ(face.add_cell(5, WMinus).value(), 2u);
  face.push(4, UMinus);
  EXPECT_EQ(face.get_metadata(), (SplitFaceMetadata{"fault A", 3, true}));
  EXPECT_EQ(face.name, "fault A");

  const BufferedSplitFace copy = face;
  face.push(1, UPlus);
  face.reserve_vals(10);
  EXPECT_EQ(copy.size(), 3u);
  EXPECT_EQ(face.size(), 4u);
  EXPECT_EQ(copy.cell_indices.use_count(), 1u);

  const std::vector<CellFace> expected = {{VPlus, 9}, {WMinus, 5}, {UMinus, 4}};
  EXPECT_EQ(std::vector<CellFace>(copy.begin(), copy.end()), expected);
  EXPECT_EQ(BufferedSplitFace(copy).into_cell_faces(), expected);  // shared: copied
  EXPECT_EQ(copy.size(), 3u);

  const BufferedSplitFace collected = BufferedSplitFace::from_cell_faces(expected);
  EXPECT_EQ(collected.get_metadata(), (SplitFaceMetadata{"", 3, false}));
  EXPECT_EQ(std::vector<CellFace>(collected.begin(), collected.end()), expected);
}

TEST(SplitFaceTest, IterationStopsAtTheShorterList) {
  BufferedSplitFace face = BufferedSplitFace::from_cell_faces(std::vector<CellFace>{{UPlus, 1}, {VPlus, 2}});
  face.cell_indices.make_mut().push_back(3);
  EXPECT_EQ(face.size(), 2u);
  EXPECT_EQ(std::vector<CellFace>(face.begin(), face.end()).size(), 2u);
  EXPECT_EQ(std::move(face).into_cell_faces().size(), 2u);
}

TEST(SplitFaceTest, GridPointForms) {
  const GridBound bound{{0, 0, 0}, {3, 3, 3}};
  BufferedSplitFace face(true, "f");
  for (const std::size_t cell : {9, 5, 27, 4}) face.push(cell, cell == 9 ? WPlus : VMinus);

  const auto some =
      GridPointIndexedSplitFace::from_split_faces_and_indices(face, bound, std::vector<std::size_t>{4, 9, 27});
  EXPECT_EQ(some, (GridPointIndexedSplitFace{"f", {{0, 0, 1}, {1, 1, 0}}, {WPlus, VMinus}, true}));

  const auto all = GridPointIndexedSplitFace::from_owned_split_faces(face, bound);
  EXPECT_EQ(all, (GridPointIndexedSplitFace{"f", {{0, 0, 1}, {2, 1, 0}, {1, 1, 0}}, {WPlus, VMinus, VMinus}, true}));
  EXPECT_EQ(face.size(), 4u);  // the caller's face was copied, not emptied
  const auto pairs = GridPointIndexedSplitFace(all).into_pairs();
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[1], (std::pair{PointI64{2, 1, 0}, VMinus}));
  EXPECT_EQ(pairs, (std::vector<std::pair<PointI64, FaceOrientation>>(all.begin(), all.end())));
}

// The set lookup of the wanted cells picks the same cell faces, in the same
// order, as searching the list for each cell face.
TEST(SplitFaceTest, WantedCellsMatchALinearSearch) {
  const GridBound bound{{1, 1, 1}, {5, 4, 3}};
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> cell(0, 30);
  BufferedSplitFace face;
  for (int n = 0; n < 200; ++n) face.push(cell(random), static_cast<FaceOrientation>(n % 6));
  std::vector<std::size_t> wanted;
  for (int n = 0; n < 12; ++n) wanted.push_back(cell(random));

  GridPointIndexedSplitFace linear{face.name, {}, {}, face.sided};
  for (const CellFace c : face) {
    if (std::find(wanted.begin(), wanted.end(), c.cell_index) == wanted.end()) continue;
    if (const auto p = bound.index_to_gridpoint(c.cell_index)) linear.push(*p, c.face_orientation);
  }
  EXPECT_EQ(GridPointIndexedSplitFace::from_split_faces_and_indices(face, bound, wanted), linear);
  EXPECT_FALSE(linear.cells.empty());
}

static_assert(ReadableSplitFace<BufferedSplitFace>);

TEST(SplitFaceTest, DebugFormsAndBuffer) {
  BufferedSplitFace face(true, "a \"b\"");
  face.push(4, VPlus);
  face.push(7, WMinus);
  EXPECT_EQ(
      debug_string(face),
      R"(BufferedSplitFace { sided: true, name: "a \"b\"", cell_indices: [4, 7], cell_orientations: [VPlus, WMinus] })");
  EXPECT_EQ(debug_string(CellFace{VPlus, 4}), "CellFace { face_orientation: VPlus, cell_index: 4 }");
  const BufferedSplitFace expected = face;
  EXPECT_EQ(std::move(face).buffer().value(), expected);
}

}  // namespace
}  // namespace qvo::geometry
