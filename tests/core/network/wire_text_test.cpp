// The diagnostic text of wire records.
#include "core/network/wire_text.h"

#include <gtest/gtest.h>

#include "core/network/wire/area_limiter.pb.h"
#include "core/network/wire/attributes.pb.h"
#include "core/network/wire/colors.pb.h"
#include "core/network/wire/features.pb.h"
#include "core/network/wire/model_tree.pb.h"
#include "core/network/wire/common.pb.h"
#include "core/network/wire/srs.pb.h"
#include "core/network/wire/users.pb.h"

namespace qvo::net {
namespace {

TEST(WireText, NamesTheRecordAndItsFieldsInDeclarationOrder) {
  wire::Point3 point;
  point.set_x(1.0);
  point.set_y(-0.5);
  EXPECT_EQ(debug_text(point), "Point3 { x: 1.0, y: -0.5, z: 0.0 }");
  EXPECT_EQ(debug_text(wire::Void{}), "Void");

  wire::SingleRay ray;
  EXPECT_EQ(debug_text(ray), "SingleRay { ray: None, max_bore_length: None }");
  ray.set_max_bore_length(0.0);
  ray.mutable_ray()->mutable_origin();
  EXPECT_EQ(debug_text(ray),
            "SingleRay { ray: Some(Ray3 { origin: Some(Point3 { x: 0.0, y: 0.0, z: 0.0 }), direction: None }), "
            "max_bore_length: Some(0.0) }");
}

TEST(WireText, OneofsEnumerationsTextsAndBytes) {
  wire::RequestSrs srs;
  srs.set_axis_mapping(wire::SrsAxisMapping_TRADITIONAL_GIS);
  srs.set_srs_id(4);
  EXPECT_EQ(debug_text(srs), "RequestSrs { axis_mapping: Some(TraditionalGis), param: Some(SrsId(4)) }");

  wire::AreaLimiter limiter;
  limiter.set_load_mode(wire::FULL);
  limiter.set_load_threshold(static_cast<wire::GeometryLoadThreshold>(9));
  EXPECT_EQ(debug_text(limiter),
            "AreaLimiter { selection_srs: None, load_mode: Full, load_threshold: 9, safe_area_width: None, "
            "load_primitives_touching_selection: false, selection: None }");

  wire::AttributeValue value;
  value.set_string_value("a\"b\n");
  EXPECT_EQ(debug_text(value), R"(AttributeValue { value: Some(StringValue("a\"b\n")) })");

  wire::SrsDefinition definition;
  definition.set_name("x");
  EXPECT_EQ(debug_text(definition),
            "SrsDefinition { id: 0, name: \"x\", proj_4_param: \"\", code_type: \"\", code_name: \"\", "
            "prefer_authority_definition: false }");
}

TEST(WireText, PasswordsNeverShow) {
  wire::CreateUserRequest request;
  request.set_new_user_name("ada");
  request.set_initial_password("s3cret");
  const std::string text = debug_text(request);
  EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
  EXPECT_NE(text.find("initial_password: <redacted>"), std::string::npos) << text;
  EXPECT_NE(text.find("\"ada\""), std::string::npos) << text;
}

TEST(WireText, EnumerationValuesDropTheirEnumerationsName) {
  struct Case {
    const google::protobuf::EnumDescriptor* type;
    int number;
    const char* text;
  };
  const Case cases[] = {
      {wire::SrsAxisMapping_descriptor(), 1, "AuthorityCompliant"},
      {wire::FeatureType_descriptor(), 6, "SGrid"},
      {wire::FeatureType_descriptor(), 9, "Segy2d"},
      {wire::FeaturePropertyKind_descriptor(), 1, "Primitive"},
      {wire::ColorMapType_descriptor(), 3, "ConstraintDiscrete"},
      {wire::ZiviPropertyType_descriptor(), 3, "Text"},
      {wire::TargetType_descriptor(), 1, "Geometry"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(enum_value_text(*c.type, c.number), c.text);
  }
}

}  // namespace
}  // namespace qvo::net
