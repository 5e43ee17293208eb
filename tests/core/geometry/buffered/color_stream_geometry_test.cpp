// Colour streams over the properties of in-memory geometries built through
// the in-memory factory: a point set, a voxet's cell values and a collection
// (whose properties are its first part's).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/geometry/buffered/buffered_collection.h"
#include "core/geometry/buffered/buffered_factory.h"
#include "core/geometry/color/color_maps.h"
#include "core/geometry/color/color_stream.h"

namespace qvo::geometry {
namespace {

using Geometry = BufferedReadableGeometry;

const ColorNoAlpha kRed{1, 0, 0};
const ColorNoAlpha kGreen{0, 1, 0};
const ColorNoAlpha kBlue{0, 0, 1};
const Color kNoData{1, 0.5f, 0.5f, 0.5f};

Color opaque(ColorNoAlpha c) { return {1, c.r, c.g, c.b}; }

// Red at 0 to blue at 10.
Colormap continuous_map() {
  return Colormap(1, "depth", ColorNoAlpha{0.5f, 0.5f, 0.5f}, "*", 0, false,
                  Segments{Segments::Intervals{{{0, kRed}, {10, kBlue}}}});
}

Colormap discrete_map() {
  return Colormap(2, "facies", ColorNoAlpha{0.5f, 0.5f, 0.5f}, "*", 0, false,
                  Segments{Segments::Quanta{{{"1", kRed, 0, "sand"}, {"2.5", kGreen, 1, "shale"}}}});
}

template <class T>
T made(Outcome<T> outcome) {
  if (!outcome) throw std::runtime_error(outcome.error().message());
  return std::move(*outcome);
}

// A property in a container of the in-memory factory, filled value by value.
template <class T, class Container>
CachedProperty property(Container container, std::string name, const std::vector<std::optional<T>>& values,
                        bool primitive_aligned) {
  for (const auto& value : values) EXPECT_TRUE(add(container, value));
  return CachedProperty{primitive_aligned,
                        InMemoryRawProperty{std::move(name), InMemoryPropertyContainer::of<T>(std::move(container))}};
}

GeometryHeader header(std::string name) { return GeometryHeader{std::move(name), {}, {}, false}; }

// Four points with depths 1, (missing), 2.5 and 10.
BufferedPointSet wells() {
  const BufferedFactory factory;
  CachedProperties properties;
  properties.push_back(
      property<double>(factory.create_float64_property(), "depth", {1.0, std::nullopt, 2.5, 10.0}, false));
  auto set = made(factory.create_pointset(header("wells"), std::move(properties)));
  for (const double x : {0.0, 1.0, 2.0, 3.0}) set.add_point({x, 0, 0});
  return set;
}

// A 2 x 2 x 1 voxet whose cells carry a facies code each; "per cell" holds
// the same values flagged as one value per primitive.
BufferedVoxet facies_grid() {
  const BufferedFactory factory;
  const std::vector<std::optional<float>> codes = {2.5f, 1.0f, 7.0f, std::nullopt};
  CachedProperties properties;
  properties.push_back(property<float>(factory.create_float32_property(), "facies", codes, false));
  properties.push_back(property<float>(factory.create_float32_property(), "per cell", codes, true));
  return made(factory.create_voxet(header("grid"), GridBound{{0, 0, 0}, {2, 2, 1}},
                                   GridOrientation{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, std::move(properties),
                                   std::nullopt, std::nullopt));
}

// A collection whose first part is the point set above.
Geometry collection_of_wells() {
  BufferedCollection collection = made(BufferedFactory{}.create_empty_collection(header("field"), {}));
  BufferedPointSet* part = made(create_pointset(
      collection, {}, BufferedCollectionProperty::own(std::vector<CachedProperty>(wells().metadata.properties))));
  part->add_point({0, 0, 0});
  return Geometry(BufferedWriteableGeometry::make<GeometryKind::SubdividedGeometry>(std::move(collection)));
}

TEST(ColorStreamGeometryTest, ColoursTheValuesOfInMemoryGeometries) {
  const Colormap continuous = continuous_map();
  const Colormap discrete = discrete_map();
  const Geometry points = Geometry::make<GeometryKind::PointSet>(wells());
  const Geometry grid = Geometry::make<GeometryKind::Voxet>(facies_grid());
  const Geometry collection = collection_of_wells();
  const std::vector<Color> depth_colours = {{1, 0.9f, 0, 0.1f}, kNoData, {1, 0.75f, 0, 0.25f}, opaque(kBlue)};
  struct Case {
    std::string name;
    const Geometry* geometry;
    const Colorize* map;
    std::string property;
    std::vector<Color> expected;
  };
  const std::vector<Case> cases = {
      {"point set depth", &points, &continuous, "depth", depth_colours},
      {"voxet facies, discrete", &grid, &discrete, "facies", {opaque(kGreen), opaque(kRed), kNoData, kNoData}},
      {"voxet facies, continuous",
       &grid,
       &continuous,
       "facies",
       {{1, 0.75f, 0, 0.25f}, {1, 0.9f, 0, 0.1f}, {1, 0.3f, 0, 0.7f}, kNoData}},
      {"collection through its first part", &collection, &continuous, "depth", depth_colours},
  };
  for (const Case& c : cases) {
    auto stream = interpolate_colors(*c.map, *c.geometry, c.property);
    ASSERT_TRUE(stream) << c.name << ": " << stream.error().message();
    EXPECT_EQ(stream->collect(), c.expected) << c.name;
    EXPECT_FALSE(stream->next()) << c.name;
  }
}

TEST(ColorStreamGeometryTest, RefusesAbsentAndPerPrimitiveProperties) {
  const Colormap continuous = continuous_map();
  const Geometry grid = Geometry::make<GeometryKind::Voxet>(facies_grid());
  const Geometry empty_collection =
      Geometry(BufferedWriteableGeometry::make<GeometryKind::SubdividedGeometry>(BufferedCollection{}));
  struct Case {
    const Geometry* geometry;
    std::string property;
    std::string message;
  };
  const std::vector<Case> cases = {
      {&grid, "porosity", "Desired property was not found"},
      {&grid, "per cell", "Mismatch between property type and values"},
      {&empty_collection, "depth", "Desired property was not found"},
  };
  for (const Case& c : cases) {
    auto stream = interpolate_colors(continuous, *c.geometry, c.property);
    ASSERT_FALSE(stream) << c.property;
    EXPECT_EQ(stream.error().message(), c.message) << c.property;
  }
}

}  // namespace
}  // namespace qvo::geometry
