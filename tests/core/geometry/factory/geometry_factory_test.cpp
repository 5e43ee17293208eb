#include "core/geometry/factory/geometry_factory.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/geometry/buffered/buffered_factory.h"
#include "core/geometry/point_set/interfaces.h"

namespace qvo::geometry {
namespace {

// A factory whose profiles differ from its collections.
struct ProfileFactory : BufferedFactory {
  template <GeometryConstructable H>
  Outcome<Collection> create_profile(const H& header, Properties p) {
    auto made = create_empty_collection(header, std::move(p));
    if (made) made->common.name += " (profile)";
    return made;
  }
};

static_assert(GeometryFactory<BufferedFactory>);
static_assert(GeometryFactory<ProfileFactory>);
static_assert(GeometryConstructable<GeometryHeader>);
static_assert(PropertyContainerCreator<FactoryContainerCreator<BufferedFactory>>);

// A reader's use of the factory: generic, unaware where the geometry goes.
template <GeometryFactory G>
Outcome<typename G::PointSet> read_points(G& factory, const std::vector<std::pair<Point, double>>& rows) {
  FactoryProperties<G> properties;
  properties.push_back({false, create_raw_property<double>(factory, "depth")});
  auto set = factory.create_pointset(GeometryHeader{"read", Point{}, {}, false}, std::move(properties));
  if (!set) return set;
  for (const auto& [point, depth] : rows) {
    auto index = index_of(set->add_point(point));
    if (!index) return qvo::unexpected(std::move(index).error());
    auto added = set->get_properties_mut()[0].raw.add_value(SinglePropertyValueContainer::of<double>(depth));
    if (!added) return qvo::unexpected(std::move(added).error());
  }
  return set;
}

TEST(GeometryFactoryTest, RawPropertiesHaveTheValueTypesAlternativeAndOwnTheirName) {
  BufferedFactory factory;
  std::string name = "depth";
  auto depth = create_raw_property<double>(factory, name);
  name[0] = 'D';
  EXPECT_EQ(depth.name, "depth");
  EXPECT_EQ(depth.data.alternative_name(), "Float64");
  EXPECT_EQ(depth.data.len(), 0u);
  EXPECT_EQ(depth.data.get<double>().use_count(), 1u);

  struct Case {
    RawProperty<CachedPropertyTypes> property;
    const char* alternative;
  };
  const std::vector<Case> cases = {
      {create_raw_property<std::int64_t>(factory, "n"), "Integer"},
      {create_raw_property<float>(factory, "n"), "Float32"},
      {create_raw_property<bool>(factory, "n"), "Bool"},
      {create_raw_property<std::string>(factory, "n"), "String"},
      {create_raw_property<std::vector<std::int64_t>>(factory, "n"), "VecInt"},
      {create_raw_property<std::vector<double>>(factory, "n"), "VecFloat64"},
      {create_raw_property<std::vector<float>>(factory, "n"), "VecFloat32"},
      {create_raw_property<std::vector<bool>>(factory, "n"), "VecBool"},
      {create_raw_property<UtcDateTime>(factory, "n"), "Timestamp"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.property.data.alternative_name(), c.alternative);
    EXPECT_TRUE(c.property.data.is_empty());
  }
}

TEST(GeometryFactoryTest, PropertyLayoutsCopyThroughAFactory) {
  BufferedFactory factory;
  CachedProperty source{true, create_raw_property<std::vector<float>>(factory, "normals")};
  ASSERT_TRUE(source.raw.push_value(SinglePropertyValueContainer::of<std::vector<float>>(std::vector<float>{1.0f})));
  auto copy = source.create_raw_property(FactoryContainerCreator<BufferedFactory>(factory));
  EXPECT_EQ(copy.name, "normals");
  EXPECT_EQ(copy.data.alternative_name(), "VecFloat32");
  EXPECT_EQ(copy.data.len(), 0u);
}

TEST(GeometryFactoryTest, ProfilesFallBackToPlainCollections) {
  const GeometryHeader header{"section", Point{1, 1, 1}, {}, true};
  BufferedFactory plain;
  auto profile = create_profile(plain, header, {});
  auto collection = plain.create_empty_collection(header, {});
  ASSERT_TRUE(profile && collection);
  EXPECT_EQ(profile->common.name, collection->common.name);
  EXPECT_TRUE(profile->parts.empty());
  EXPECT_TRUE(profile->common.temporal_z_axis);

  ProfileFactory own;
  auto marked = create_profile(own, header, {});
  ASSERT_TRUE(marked);
  EXPECT_EQ(marked->common.name, "section (profile)");
}

TEST(GeometryFactoryTest, AReaderFillsAGeometryThroughTheFactory) {
  BufferedFactory factory;
  auto set = read_points(factory, {{{0, 0, 0}, 1.5}, {{1, 2, 3}, 2.5}});
  ASSERT_TRUE(set);
  auto geometry = into_readable(WriteableGeometry<BufferedFamily>::make<GeometryKind::PointSet>(std::move(*set)));
  EXPECT_EQ(geometry.get_name(), "read");
  EXPECT_EQ(geometry.get_bounding_box(), (BoundingBox{{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}}));
  const auto* depth = geometry.get_property_by_name("depth");
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(depth->raw.get_value(1), SinglePropertyValueContainer::of<double>(2.5));
}

TEST(GeometryFactoryTest, SGridsWithoutNodeFlagsKeepNoStore) {
  BufferedFactory factory;
  struct Case {
    bool node_flags;
    PropAlignment alignment;
    bool primitive_aligned;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {false, PropAlignment::Point, false, true}, {true, PropAlignment::Point, false, true},
      {false, PropAlignment::Cell, true, true},   {false, PropAlignment::Cell, false, false},
      {false, PropAlignment::Point, true, false},
  };
  for (const auto& c : cases) {
    FactoryProperties<BufferedFactory> properties;
    properties.push_back({c.primitive_aligned, create_raw_property<double>(factory, "v")});
    auto grid = factory.create_sgrid(GeometryHeader{"s", Point{}, {}, false}, GridBound{{0, 0, 0}, {2, 2, 2}},
                                     std::move(properties), std::nullopt, c.node_flags, {}, c.alignment);
    ASSERT_EQ(static_cast<bool>(grid), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(grid.error().message(), "Expected SGrid property alignment does not match property alignments.");
      continue;
    }
    const std::vector<std::uint8_t> word = {0, 0, 0, 0};
    EXPECT_EQ(*grid->add_node_flags_for_next_vertex(word), c.node_flags ? std::optional<std::size_t>(0) : std::nullopt);
    EXPECT_EQ(grid->consumable_node_flag_stream().has_value(), c.node_flags);
  }
}

TEST(GeometryFactoryTest, GeometriesStartEmptyWithTheHeaderItems) {
  const ObjectAttributes attributes = {
      {key_from_text("colour"), ObjectAttributeValue{ObjectAttributeValue::String{"red"}}},
      {key_from_text("id"), ObjectAttributeValue{}},
  };
  const GeometryHeader header{"", Point{4, 5, 6}, attributes, true};
  BufferedFactory factory;
  // What each kind shows of itself: name, origin, property count, kept attributes, whether it has a point.
  struct Seen {
    std::string name;
    Point origin;
    std::size_t properties;
    ObjectAttributes attributes;
    bool any_point;
    bool operator==(const Seen&) const = default;
  };
  const auto seen = [](const auto& made) -> Seen {
    EXPECT_TRUE(made);
    auto points = made->point_stream();
    return {std::string(made->get_name()), made->get_origin(), made->get_property_count(), made->metadata.attributes,
            points.next().has_value()};
  };
  const std::vector<std::pair<const char*, Seen>> cases = {
      {"tin", seen(factory.create_tin(header, {}))},
      {"multi-line", seen(factory.create_multi_line(header, {}))},
      {"tetrahedral", seen(factory.create_tetrahedral(header, {}))},
      {"point set", seen(factory.create_pointset(header, {}))},
      {"s-grid", seen(factory.create_sgrid(header, GridBound{{2, 2, 2}, {0, 0, 0}}, {}, std::nullopt, false, {},
                                           PropAlignment::Point))},
  };
  for (const auto& [label, actual] : cases) {
    SCOPED_TRACE(label);
    EXPECT_EQ(actual, (Seen{"", Point{4, 5, 6}, 0, attributes, false}));
  }
}

}  // namespace
}  // namespace qvo::geometry
