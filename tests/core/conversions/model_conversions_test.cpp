// Wire records to model records and back: the shapes, grid metadata, split
// nodes, time stamps, attribute values and colour maps.
#include "core/conversions/model_conversions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/log.h"
#include "core/base/gdal_setup.h"
#include "core/conversions/model_conversions_srs.h"
#include "tests/core/base/outcome_text.h"
#include "tests/core/base/log_capture.h"

namespace qvo::net {
namespace {

using geometry::ObjectAttributeValue;
using geometry::Point;

wire::Point3 p3(double x, double y, double z) {
  wire::Point3 p;
  p.set_x(x);
  p.set_y(y);
  p.set_z(z);
  return p;
}

wire::Point wp(double x, double y, double z) {
  wire::Point p;
  p.set_x(x);
  p.set_y(y);
  p.set_z(z);
  return p;
}

using test::failure;

TEST(ShapesFromWire, PolygonAndLineString) {
  wire::Polygon2 polygon;
  for (const auto& [x, y] : {std::pair{1.0, 2.0}, std::pair{3.0, 4.0}}) {
    auto* p = polygon.add_points();
    p->set_x(x);
    p->set_y(y);
  }
  const auto points = points_from_wire(polygon);
  EXPECT_EQ(points, (std::vector<Point>{{1, 2, 0}, {3, 4, 0}}));
  EXPECT_EQ(polygon2_to_wire(points).SerializeAsString(), polygon.SerializeAsString());
  const std::vector<Point> high{{1, 2, 5}};
  const wire::Polygon2 flat = polygon2_to_wire(high);
  ASSERT_EQ(flat.points_size(), 1);
  EXPECT_EQ(flat.points(0).x(), 1.0);
  EXPECT_EQ(flat.points(0).y(), 2.0);

  wire::LineString3 line;
  *line.add_value() = p3(-0.0, 1e300, 5e-324);
  *line.add_value() = p3(7, 8, 9);
  EXPECT_EQ(points_from_wire(line), (std::vector<Point>{{-0.0, 1e300, 5e-324}, {7, 8, 9}}));
}

TEST(ShapesFromWire, CompleteShapesCopyEveryComponent) {
  wire::Ray3 ray;
  *ray.mutable_origin() = p3(1, 2, 3);
  ray.mutable_direction()->set_z(-1);
  EXPECT_EQ(*ray_from_wire(ray), (geometry::Ray3{{1, 2, 3}, {0, 0, -1}}));
  wire::BoundingBox box;
  *box.mutable_o() = wp(1, 2, 3);
  *box.mutable_u() = wp(4, 0, 0);
  *box.mutable_v() = wp(0, 5, 0);
  *box.mutable_w() = wp(0, 0, 6);
  EXPECT_EQ(*bounding_box_from_wire(box), (geometry::BoundingBox{{1, 2, 3}, {4, 0, 0}, {0, 5, 0}, {0, 0, 6}}));
}

TEST(ShapesFromWire, MissingRequiredFieldIsNamed) {
  wire::Ray3 ray;
  *ray.mutable_origin() = p3(1, 2, 3);
  wire::Segment3 segment;
  *segment.mutable_origin() = p3(1, 2, 3);
  wire::Triangle3 triangle;
  *triangle.mutable_a() = p3(0, 0, 0);
  *triangle.mutable_c() = p3(0, 0, 1);
  wire::BoundingBox box;
  *box.mutable_o() = wp(0, 0, 0);
  *box.mutable_u() = wp(1, 0, 0);
  *box.mutable_v() = wp(0, 1, 0);
  wire::GridOrientation orientation;
  *orientation.mutable_du() = wp(1, 0, 0);
  *orientation.mutable_dw() = wp(0, 0, 1);
  wire::ColormapDesc desc;  // no matcher
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases{
      {failure(ray_from_wire(wire::Ray3{})), "Missing field `origin` of `Ray3`"},
      {failure(ray_from_wire(ray)), "Missing field `direction` of `Ray3`"},
      {failure(segment_from_wire(segment)), "Missing field `destination` of `Segment3`"},
      {failure(triangle_from_wire(triangle)), "Missing field `b` of `Triangle3`"},
      {failure(bounding_box_from_wire(box)), "Missing field `w` of `BoundingBox`"},
      {failure(grid_orientation_from_wire(orientation)), "Missing field `dv` of `GridOrientation`"},
      {failure(convert_colormap_with_quanta(desc, {})), "Missing field `regex` of `ColormapDesc`"},
      {failure(convert_colormap_with_segments(desc, {})), "Missing field `regex` of `ColormapDesc`"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(PrimitivesFromWire, IndexCountMustMatch) {
  struct Case {
    std::vector<std::uint64_t> indices;
    std::function<std::string(const wire::Primitive&)> convert;
    std::string expected;
  };
  const auto tri = [](const wire::Primitive& p) { return failure(triangle_from_wire(p)); };
  const auto seg = [](const wire::Primitive& p) { return failure(line_segment_from_wire(p)); };
  const auto tet = [](const wire::Primitive& p) { return failure(tetrahedron_from_wire(p)); };
  const std::vector<Case> cases{
      {{0, 1, 2}, tri, "(converted)"},
      {{0, 1}, tri, "Field `indices` of `Primitive` holds 2 entries, a triangle needs 3"},
      {{0, 1, 2, 3}, tri, "Field `indices` of `Primitive` holds 4 entries, a triangle needs 3"},
      {{5, 6}, seg, "(converted)"},
      {{}, seg, "Field `indices` of `Primitive` holds 0 entries, a line segment needs 2"},
      {{0, 1, 2, 3}, tet, "(converted)"},
      {{0, 1, 2}, tet, "Field `indices` of `Primitive` holds 3 entries, a tetrahedron needs 4"},
  };
  for (const Case& c : cases) {
    wire::Primitive primitive;
    for (const auto index : c.indices) primitive.add_indices(index);
    EXPECT_EQ(c.convert(primitive), c.expected);
  }
  wire::Primitive big;
  for (const std::uint64_t index :
       {std::numeric_limits<std::uint64_t>::max(), std::uint64_t{0}, std::uint64_t{9}, std::uint64_t{3}}) {
    big.add_indices(index);
  }
  EXPECT_EQ(tetrahedron_from_wire(big)->vertices,
            (std::array<std::uint64_t, 4>{std::numeric_limits<std::uint64_t>::max(), 0, 9, 3}));
}

TEST(GridMetadataFromWire, OrientationIsCheckedByTheModel) {
  struct Case {
    wire::Point du;
    wire::Point dv;
    wire::Point dw;
    bool accepted;
  };
  const std::vector<Case> cases{
      {wp(2, 0, 0), wp(0, 3, 0), wp(1, 1, 4), true},
      {wp(1, 0, 0), wp(2, 0, 0), wp(0, 0, 1), false},   // same direction
      {wp(1, 0, 0), wp(0, 1, 0), wp(0, -5, 0), false},  // opposite direction
      {wp(0, 0, 0), wp(0, 1, 0), wp(0, 0, 1), false},   // zero axis
  };
  for (const Case& c : cases) {
    wire::GridOrientation orientation;
    *orientation.mutable_du() = c.du;
    *orientation.mutable_dv() = c.dv;
    *orientation.mutable_dw() = c.dw;
    const auto converted = grid_orientation_from_wire(orientation);
    ASSERT_EQ(converted.has_value(), c.accepted) << failure(converted);
    if (c.accepted) {
      EXPECT_EQ(*converted, (geometry::GridOrientation{{2, 0, 0}, {0, 3, 0}, {1, 1, 4}}));
    } else {
      EXPECT_EQ(converted.error().message().rfind("Fields `du`, `dv`, `dw` of `GridOrientation` refused: ", 0), 0U)
          << converted.error().message();
    }
  }
}

TEST(GridMetadataFromWire, ExtrasFillWhatIsAbsentWithZeros) {
  wire::GridExtras empty;
  EXPECT_EQ(grid_orientation_from_extras(empty), (geometry::GridOrientation{}));
  EXPECT_EQ(grid_bound_from_extras(empty), (geometry::GridBound{{0, 0, 0}, {0, 0, 0}}));
  EXPECT_FALSE(region_flags_from_extras(empty)->has_value());

  wire::GridExtras extras;
  *extras.mutable_orientation()->mutable_du() = wp(1, 2, 3);
  *extras.mutable_orientation()->mutable_dw() = wp(1, 2, 3);  // unchecked: parallel axes pass
  auto* lower = extras.mutable_bounds()->mutable_lower();
  lower->set_u(-4);
  lower->set_v(5);
  lower->set_w(std::numeric_limits<std::int64_t>::min());
  auto* header = extras.mutable_region_flags_header();
  header->set_flag_esize(2);
  header->set_flag_offset(6);
  header->set_flag_bit_length(10);
  for (const auto& [name, position] : {std::pair{"sand", 7}, std::pair{"clay", 3}}) {
    auto* region = header->add_regions();
    region->set_region_name(name);
    region->set_position(static_cast<std::uint64_t>(position));
  }
  EXPECT_EQ(grid_orientation_from_extras(extras), (geometry::GridOrientation{{1, 2, 3}, {0, 0, 0}, {1, 2, 3}}));
  EXPECT_EQ(grid_bound_from_extras(extras),
            (geometry::GridBound{{-4, 5, std::numeric_limits<std::int64_t>::min()}, {0, 0, 0}}));
  const auto flags = region_flags_from_extras(extras);
  ASSERT_TRUE(flags && flags->has_value()) << failure(flags);
  const geometry::RegionFlags& made = **flags;
  EXPECT_EQ(made.regions(), (std::vector<geometry::Region>{{"sand", 7}, {"clay", 3}}));
  EXPECT_EQ(made.flag_esize(), 2U);
  EXPECT_EQ(made.flag_offset(), 6U);
  EXPECT_EQ(made.flag_bit_length(), 10U);
  EXPECT_EQ(made.len(), 0U);

  header->set_flag_esize(0);
  const auto refused = region_flags_from_extras(extras);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message().rfind("Field `region_flags_header` of `GridExtras` refused: ", 0), 0U);
}

TEST(SplitNodesFromWire, EightFlagsBothWays) {
  wire::FullSplitNode node;
  node.set_vertex_index(41);
  *node.mutable_destination() = wp(1.5, -2, 3);
  const std::vector<bool> ten{true, false, false, true, true, false, true, false, true, true};
  for (const bool cell : ten) node.add_shifted_cells(cell);
  const auto model = split_node_from_wire(node);
  ASSERT_TRUE(model) << failure(model);
  EXPECT_EQ(model->vertex_index, 41U);
  EXPECT_EQ(model->destination, (Point{1.5, -2, 3}));
  EXPECT_EQ(model->shifted_cells, (std::array<bool, 8>{true, false, false, true, true, false, true, false}));

  const wire::FullSplitNode back = split_node_to_wire(*model);
  EXPECT_EQ(back.vertex_index(), 41U);
  ASSERT_TRUE(back.has_destination());
  EXPECT_EQ(back.destination().y(), -2.0);
  ASSERT_EQ(back.shifted_cells_size(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(back.shifted_cells(i), ten[static_cast<std::size_t>(i)]);

  wire::FullSplitNode short_node;
  for (int i = 0; i < 7; ++i) short_node.add_shifted_cells(true);
  EXPECT_EQ(failure(split_node_from_wire(short_node)),
            "Field `shifted_cells` of `FullSplitNode` holds 7 entries, at least 8 are needed");
  short_node.add_shifted_cells(false);
  EXPECT_EQ(split_node_from_wire(short_node)->destination, (Point{0, 0, 0}));
  // The model node always sends its destination, even the origin.
  EXPECT_TRUE(split_node_to_wire(geometry::FullSplitNode{}).has_destination());
}

TEST(TimestampsFromWire, Table) {
  struct Case {
    std::int64_t seconds;
    std::int32_t nanos;
    std::optional<UtcDateTime> expected;  // nothing: refused
  };
  const std::vector<Case> cases{
      {0, 0, UtcDateTime{1970, 1, 1, 0, 0, 0, 0}},
      {-1, 0, UtcDateTime{1969, 12, 31, 23, 59, 59, 0}},
      {86401, 5, UtcDateTime{1970, 1, 2, 0, 0, 1, 5}},
      {59, 1'500'000'000, UtcDateTime{1970, 1, 1, 0, 0, 59, 1'500'000'000}},
      {-1, 1'999'999'999, UtcDateTime{1969, 12, 31, 23, 59, 59, 1'999'999'999}},
      {58, 1'500'000'000, std::nullopt},  // a leap second off the 59th second
      {-86400 - 60, 1'000'000'000, std::nullopt},
      {59, 2'000'000'000, std::nullopt},
      {0, -1, std::nullopt},
      {-62'135'596'800, 0, UtcDateTime{1, 1, 1, 0, 0, 0, 0}},
      {std::numeric_limits<std::int64_t>::max(), 0, std::nullopt},
      {std::numeric_limits<std::int64_t>::min(), 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seconds << " s " << c.nanos << " ns");
    google::protobuf::Timestamp time;
    time.set_seconds(c.seconds);
    time.set_nanos(c.nanos);
    const auto converted = timestamp_from_wire(time);
    ASSERT_EQ(converted.has_value(), c.expected.has_value()) << failure(converted);
    if (!converted) continue;
    EXPECT_EQ(*converted, *c.expected);
    const google::protobuf::Timestamp back = timestamp_to_wire(*converted);
    EXPECT_EQ(back.seconds(), c.seconds);
    EXPECT_EQ(back.nanos(), c.nanos);
  }
  EXPECT_EQ(timestamp_to_wire(UtcDateTime{1970, 1, 2, 0, 0, 1, 0}).seconds(), 86401);
}

TEST(AttributeValuesFromWire, EveryMemberBothWays) {
  using V = ObjectAttributeValue;
  struct Case {
    std::function<void(wire::AttributeValue&)> fill;
    V expected;
  };
  const std::vector<Case> cases{
      {[](auto& v) { v.set_int_value(-7); }, V{V::Integer{-7}}},
      {[](auto& v) { v.set_float_value(0.1); }, V{V::Float{0.1}}},
      {[](auto& v) { v.set_bool_value(true); }, V{V::Bool{true}}},
      {[](auto& v) { v.set_string_value("Schluff"); }, V{V::String{"Schluff"}}},
      {[](auto& v) { v.set_string_value(""); }, V{V::String{""}}},
      {[](auto& v) {
         auto* c = v.mutable_color_value();
         c->set_a(0.25F);
         c->set_r(1.0F);
         c->set_g(0.5F);
         c->set_b(0.0F);
       },
       V{V::Color{geometry::Color{0.25F, 1.0F, 0.5F, 0.0F}}}},
      {[](auto& v) {
         v.mutable_time_value()->set_seconds(-1);
         v.mutable_time_value()->set_nanos(7);
       },
       V{V::TimeStamp{UtcDateTime{1969, 12, 31, 23, 59, 59, 7}}}},
      {[](auto& v) { v.mutable_not_set(); }, V{V::NotSet{}}},
  };
  for (const Case& c : cases) {
    wire::AttributeValue value;
    c.fill(value);
    SCOPED_TRACE(value.ShortDebugString());
    EXPECT_EQ(*attribute_value_from_wire(value), c.expected);
    EXPECT_EQ(attribute_value_to_wire(c.expected).SerializeAsString(), value.SerializeAsString());
    EXPECT_EQ(*attribute_value_from_wire(wire::AttributeValue(value)), c.expected);
  }
  wire::AttributeValue leap;
  leap.mutable_time_value()->set_seconds(58);
  leap.mutable_time_value()->set_nanos(1'000'000'000);
  const auto refused = attribute_value_from_wire(leap);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "Invalid field `time_value` of `AttributeValue`");
  EXPECT_NE(refused.error().root_message().find("leap second"), std::string::npos);
}

TEST(AttributeValuesFromWire, EmptyValueWarnsOnlyWhenConsumed) {
  auto sink = std::make_shared<log::testing::CaptureSink>();
  log::ScopedLogger logger(std::make_shared<log::Logger>(log::Filter::parse("warn"), sink, false));
  const wire::AttributeValue empty;
  EXPECT_TRUE(attribute_value_from_wire(empty)->is_not_set());
  wire::FeatureAttribute without_value;
  without_value.set_name("porosity");
  EXPECT_TRUE(attribute_value_from_wire(without_value)->is_not_set());
  EXPECT_TRUE(attribute_from_wire(wire::FeatureAttribute(without_value))->second.is_not_set());
  EXPECT_TRUE(sink->lines().empty());

  EXPECT_TRUE(attribute_value_from_wire(wire::AttributeValue())->is_not_set());
  const auto lines = sink->untimed();
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_NE(lines[0].find("WARN"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(kModelConversionsTarget), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("Received a unknown value for `AttributeValue`"), std::string::npos) << lines[0];

  // A present but empty value of a borrowed attribute goes through the
  // consuming conversion: logged once more.
  without_value.mutable_value();
  EXPECT_TRUE(attribute_value_from_wire(without_value)->is_not_set());
  EXPECT_EQ(sink->lines().size(), 2U);
}

TEST(AttributeValuesToWire, NotSetTravelsAsItsOwnMember) {
  const geometry::ObjectAttributeKey key{QVO3::ObjectAttributeKey::Custom{"porosity"}};
  const wire::FeatureAttribute attribute = attribute_to_wire(key, ObjectAttributeValue{});
  EXPECT_EQ(attribute.name(), "porosity");
  EXPECT_EQ(attribute.id(), 0);
  ASSERT_TRUE(attribute.has_value());
  EXPECT_EQ(attribute.value().value_case(), wire::AttributeValue::kNotSet);
  // Field 999 with an empty body: tag bytes 0xBA 0x3E, length 0.
  EXPECT_EQ(attribute.value().SerializeAsString(), std::string("\xBA\x3E\x00", 3));
}

TEST(SrsFromWire, PreferredAuthorityDropsTheProj4Text) {
  struct Case {
    bool prefer_authority;
    std::string proj4;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases{
      {true, "+proj=longlat +datum=WGS84 +no_defs", std::nullopt},
      {false, "+proj=longlat +datum=WGS84 +no_defs", "+proj=longlat +datum=WGS84 +no_defs"},
      {false, "", std::nullopt},
  };
  for (const Case& c : cases) {
    wire::SrsDefinition definition;
    definition.set_id(0);
    definition.set_name("WGS 84");
    definition.set_code_type("EPSG");
    definition.set_code_name("4326");
    definition.set_proj_4_param(c.proj4);
    definition.set_prefer_authority_definition(c.prefer_authority);
    // The stable client's record keeps the flag and converts alike.
    StoredSrs stored = stored_srs_from_wire(wire::SrsDefinition(definition));
    EXPECT_EQ(stored.prefer_authority_definition, c.prefer_authority);
    EXPECT_EQ(stored.definition.proj_4_param, c.proj4);
    const auto srs = srs_from_wire(std::move(definition));
    EXPECT_EQ(srs_from_stored(std::move(stored)), srs);
    EXPECT_EQ(srs.id, std::optional<std::int32_t>(0));
    EXPECT_EQ(srs.name, "WGS 84");
    EXPECT_EQ(srs.to_full_code(), std::optional<std::string>("EPSG:4326"));
    EXPECT_EQ(srs.proj4_param, c.expected);
  }
}

TEST(ColormapsFromWire, AbsentColoursAreBlack) {
  wire::ColormapQuantum quantum;
  quantum.set_id(9);
  quantum.set_value("3");
  quantum.set_label("sand");
  quantum.set_ordering(-2);
  EXPECT_EQ(convert_colormapquantum(quantum), (geometry::ColormapQuantum{"3", {0, 0, 0}, -2, "sand"}));
  wire::ColormapDesc desc;
  desc.set_id(4);
  desc.set_regex("");
  google::protobuf::RepeatedPtrField<wire::ColormapSegment> segments;
  segments.Add()->set_to_value(2.5);
  const auto map = convert_colormap_with_segments(desc, segments);
  ASSERT_TRUE(map) << failure(map);
  EXPECT_EQ(map->nodata_color(), (geometry::ColorNoAlpha{0, 0, 0}));
  EXPECT_EQ(map->segments(), (geometry::Segments{geometry::Segments::Intervals{{{2.5, {0, 0, 0}}}}}));
}

}  // namespace
}  // namespace qvo::net
