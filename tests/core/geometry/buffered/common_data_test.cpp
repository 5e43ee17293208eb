#include "core/geometry/buffered/common_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvo::geometry {
namespace {

using Value = ObjectAttributeValue;

Value text(std::string s) { return Value{Value::String{std::move(s)}}; }

std::vector<ObjectAttribute> visible(const CommonData& data) {
  std::vector<ObjectAttribute> out;
  for (const auto& pair : data.object_attributes()) out.push_back(pair);
  return out;
}

CommonData with_attributes(ObjectAttributes attributes) {
  return CommonData("g", Point{}, {}, std::move(attributes), false);
}

TEST(CommonDataTest, AttributeLookups) {
  const ObjectAttributeKey oname = ObjectAttributeKey{ObjectAttributeKey::Oname{}};
  const ObjectAttributeKey mine = key_from_text("mine");
  struct Case {
    const char* name;
    ObjectAttributes attributes;
    ObjectAttributeKey key;
    Value read;        // index before any write
    std::size_t size;  // list size after index_mut
  };
  const std::vector<Case> cases = {
      {"empty list", {}, oname, Value{}, 1},
      {"first of two equal keys", {{mine, text("a")}, {oname, text("x")}, {mine, text("b")}}, mine, text("a"), 3},
      {"payload differs", {{key_from_text("other"), text("a")}}, mine, Value{}, 2},
      {"present but NotSet", {{oname, Value{}}}, oname, Value{}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommonData data = with_attributes(c.attributes);
    EXPECT_EQ(data.index(c.key), c.read);
    Value& slot = data.index_mut(c.key);
    EXPECT_EQ(slot, c.read);
    ASSERT_EQ(data.attributes.size(), c.size);
    // The mutable look-up reaches the same pair as the read look-up.
    slot = text("written");
    EXPECT_EQ(data.index(c.key), text("written"));
  }
}

TEST(CommonDataTest, NotSetPairsAreKeptButNotIterated) {
  const ObjectAttributeKey oname = ObjectAttributeKey{ObjectAttributeKey::Oname{}};
  const ObjectAttributeKey color = ObjectAttributeKey{ObjectAttributeKey::Color{}};
  CommonData data = with_attributes({{oname, text("n")}});

  Value& added = data.index_mut(color);
  EXPECT_EQ(visible(data), (std::vector<ObjectAttribute>{{oname, text("n")}}));
  added = text("red");
  EXPECT_EQ(visible(data), (std::vector<ObjectAttribute>{{oname, text("n")}, {color, text("red")}}));

  data.index_mut(oname) = Value{};
  EXPECT_EQ(visible(data), (std::vector<ObjectAttribute>{{color, text("red")}}));
  EXPECT_EQ(data.attributes.size(), 2u);
  EXPECT_TRUE(data.index(oname).is_not_set());
}

struct FullHeader {
  std::string name;
  Point origin;
  ObjectAttributes attributes;
  bool temporal_z_axis = false;
};
struct ShortHeader {
  std::string name;
  Point origin;
  ObjectAttributes object_attributes;
};

TEST(CommonDataTest, FromHeaderForms) {
  const ObjectAttributes attributes = {{ObjectAttributeKey{ObjectAttributeKey::Oname{}}, text("n")}};
  const FullHeader full{"full", Point{1, 2, 3}, attributes, true};
  const ShortHeader short_form{"short", Point{4, 5, 6}, attributes};

  const CommonData a = CommonData::from_geometry_constructable(full, {});
  EXPECT_EQ(a.name, "full");
  EXPECT_EQ(a.origin, (Point{1, 2, 3}));
  EXPECT_EQ(a.attributes, attributes);
  EXPECT_TRUE(a.temporal_z_axis);
  EXPECT_EQ(full.attributes, attributes);  // the header keeps its own list

  const CommonData b = CommonData::from_geometry_constructable(short_form, {});
  EXPECT_EQ(b.name, "short");
  EXPECT_EQ(b.attributes, attributes);
  EXPECT_FALSE(b.temporal_z_axis);
}

TEST(CommonDataTest, PropertiesAndDebugText) {
  CommonData empty = with_attributes({});
  EXPECT_EQ(empty.get_property_count(), 0u);
  EXPECT_TRUE(empty.property_iter().empty());

  CachedProperties properties;
  properties.push_back(
      CachedProperty{true, RawProperty<CachedPropertyTypes>{"depth", make_property<double>(CachedPropertyTypes{})}});
  CommonData data("a\"b", Point{1, 2, 0.5}, std::move(properties),
                  {{ObjectAttributeKey{ObjectAttributeKey::Oname{}}, text("n")}}, false);
  EXPECT_EQ(data.get_property_count(), 1u);
  for (auto& property : data.get_properties_mut()) property.raw.name = "renamed";
  EXPECT_EQ(data.property_iter()[0].raw.name, "renamed");

  EXPECT_EQ(debug_string(with_attributes({})),
            "CommonData { name: \"g\", properties: [], origin: Point { x: 0.0, y: 0.0, z: 0.0 }, attributes: [], "
            "temporal_z_axis: false }");
  EXPECT_EQ(debug_string(data),
            "CommonData { name: \"a\\\"b\", properties: [Property { primitive_aligned: true, raw: RawProperty { "
            "name: \"renamed\", data: Float64(CachedPropertyContainer<f64>) } }], origin: Point { x: 1.0, y: 2.0, z: "
            "0.5 }, attributes: [(Oname, String(\"n\"))], temporal_z_axis: false }");
}

}  // namespace
}  // namespace qvo::geometry
