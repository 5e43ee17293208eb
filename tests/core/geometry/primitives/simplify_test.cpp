// Polyline thinning: short lines, collinear points, closed loops, the
// tolerance's edge values and the split that keeps both neighbours.
#include "core/geometry/primitives/simplify.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace qvo::geometry::algorithms {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Line = std::vector<Point>;

TEST(PeuckerFit, Table) {
  struct Case {
    const char* name;
    Line points;
    double tolerance;
    Line expected;
  };
  const Line zigzag = {{0, 0, 0}, {1, 5, 0}, {2, -5, 0}};
  const Line loop = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
  const Line bump = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 2, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}};
  const std::vector<Case> cases = {
      {"no points", {}, 1, {}},
      {"one point", {{1, 2, 3}}, 1, {{1, 2, 3}}},
      {"three points, tolerance 0", zigzag, 0, zigzag},
      {"three points, NaN tolerance", zigzag, kNaN, zigzag},
      {"three points, negative tolerance", zigzag, -1, zigzag},
      {"collinear, evenly spaced", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, 0, {{0, 0, 0}, {3, 3, 3}}},
      // The deviation is the distance to the chord's line, not to the chord.
      {"on the line beyond the chord", {{0, 0, 0}, {10, 0, 0}, {-5, 0, 0}, {1, 0, 0}}, 0, {{0, 0, 0}, {1, 0, 0}}},
      // A closed loop measures from its first point: (1, 1) is farthest.
      {"closed loop, split", loop, 0.5, loop},
      {"closed loop, within", loop, 2, {{0, 0, 0}, {0, 0, 0}}},
      {"NaN tolerance", bump, kNaN, {{0, 0, 0}, {7, 0, 0}}},
      {"within the tolerance", bump, 2, {{0, 0, 0}, {7, 0, 0}}},
      // The split at (4, 2) keeps its predecessor (3, 0) too; the right half
      // splits again at (5, 0), 4/sqrt(13) from its chord.
      {"bump", bump, 0.5, {{0, 0, 0}, {3, 0, 0}, {4, 2, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}}},
      {"bump, coarser", bump, 1.5, {{0, 0, 0}, {3, 0, 0}, {4, 2, 0}, {7, 0, 0}}},
      // A degenerate chord with every interior point on its start: a negative
      // tolerance counts as 0, so the maximum 0 does not split.
      {"negative tolerance", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, -1, {{1, 1, 1}, {1, 1, 1}}},
      {"negative tolerance, bump", bump, -3, {{0, 0, 0}, {3, 0, 0}, {4, 2, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}}},
  };
  for (const auto& c : cases) EXPECT_EQ(recursive_peucker_fit(c.points, c.tolerance), c.expected) << c.name;
}

TEST(PeuckerFit, FirstOfEqualDeviationsSplits) {
  // (2, 1), (3, 1) and (4, 1) all lie 1 from the chord; the split is at the
  // first. Its right half (2, 1) ... (5, 0) then lies within 0.7 of its own
  // chord. A split at the last would give (0, 0), (3, 1), (4, 1), (5, 0).
  const Line line = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}, {5, 0, 0}};
  EXPECT_EQ(recursive_peucker_fit(line, 0.7), (Line{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {5, 0, 0}}));
}

TEST(PeuckerFit, LongZigzagKeepsEveryPoint) {
  // Every point deviates, and each split leaves one point on the left: the
  // halves nest as deep as the line is long.
  Line line;
  for (int i = 0; i < 3000; ++i) line.push_back({static_cast<double>(i), (i % 2 == 0) ? 1.0 : -1.0, 0});
  EXPECT_EQ(recursive_peucker_fit(line, 0.5), line);
}

}  // namespace
}  // namespace qvo::geometry::algorithms
