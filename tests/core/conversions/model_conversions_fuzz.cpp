// Arbitrary bytes decoded as wire records and converted into the model:
// nothing may crash or read out of bounds, converted values must go back to
// the same wire bytes where the way back exists, and refusals must carry a
// text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/conversions/model_conversions.h"
#include "core/network/wire/colors.pb.h"

#include <google/protobuf/stubs/logging.h>

namespace {

using namespace qvo::net;  // NOLINT(google-build-using-namespace): a fuzz driver

void check(bool condition) {
  if (!condition) std::abort();
}

template <class T>
void refused_with_text(const qvo::Outcome<T>& outcome) {
  if (!outcome) check(!outcome.error().message().empty());
}

template <class M>
bool parse(M& message, const std::uint8_t* data, std::size_t size) {
  if (!message.ParseFromArray(data, static_cast<int>(size))) return false;
  message.DiscardUnknownFields();
  return true;
}

void attribute_value(const std::uint8_t* data, std::size_t size) {
  qvo::wire::AttributeValue value;
  if (!parse(value, data, size)) return;
  const auto borrowed = attribute_value_from_wire(value);
  refused_with_text(borrowed);
  if (!borrowed) return;
  // Every member but "none set" comes back as it was.
  if (value.value_case() != qvo::wire::AttributeValue::VALUE_NOT_SET) {
    check(attribute_value_to_wire(*borrowed).SerializeAsString() == value.SerializeAsString());
  }
  const auto consumed = attribute_value_from_wire(qvo::wire::AttributeValue(value));
  check(consumed.has_value());
  const auto again = attribute_value_from_wire(attribute_value_to_wire(*consumed));
  check(again.has_value());
}

void feature_attribute(const std::uint8_t* data, std::size_t size) {
  qvo::wire::FeatureAttribute attribute;
  if (!parse(attribute, data, size)) return;
  refused_with_text(attribute_value_from_wire(attribute));
  const auto pair = attribute_from_wire(qvo::wire::FeatureAttribute(attribute));
  refused_with_text(pair);
  if (!pair) return;
  const qvo::wire::FeatureAttribute back = attribute_to_wire(*pair);
  check(back.id() == 0 && back.has_value());
  check(back.value().value_case() != qvo::wire::AttributeValue::VALUE_NOT_SET);
}

void shapes(const std::uint8_t* data, std::size_t size) {
  qvo::wire::Triangle3 triangle;
  if (parse(triangle, data, size)) refused_with_text(triangle_from_wire(triangle));
  qvo::wire::Ray3 ray;
  if (parse(ray, data, size)) refused_with_text(ray_from_wire(ray));
  qvo::wire::Segment3 segment;
  if (parse(segment, data, size)) refused_with_text(segment_from_wire(segment));
  qvo::wire::BoundingBox box;
  if (parse(box, data, size)) refused_with_text(bounding_box_from_wire(box));
  qvo::wire::Polygon2 polygon;
  if (parse(polygon, data, size)) {
    const auto points = points_from_wire(polygon);
    check(polygon2_to_wire(points).SerializeAsString() == polygon.SerializeAsString());
  }
  qvo::wire::LineString3 line;
  if (parse(line, data, size)) check(points_from_wire(line).size() == static_cast<std::size_t>(line.value_size()));
}

void primitives(const std::uint8_t* data, std::size_t size) {
  qvo::wire::Primitive primitive;
  if (!parse(primitive, data, size)) return;
  const auto count = primitive.indices_size();
  check(triangle_from_wire(primitive).has_value() == (count == 3));
  check(line_segment_from_wire(primitive).has_value() == (count == 2));
  check(tetrahedron_from_wire(primitive).has_value() == (count == 4));
}

void grids(const std::uint8_t* data, std::size_t size) {
  qvo::wire::GridExtras extras;
  if (parse(extras, data, size)) {
    (void)grid_orientation_from_extras(extras);
    (void)grid_bound_from_extras(extras);
    refused_with_text(region_flags_from_extras(extras));
  }
  qvo::wire::GridOrientation orientation;
  if (parse(orientation, data, size)) refused_with_text(grid_orientation_from_wire(orientation));
  qvo::wire::FullSplitNode node;
  if (parse(node, data, size)) {
    const auto model = split_node_from_wire(node);
    refused_with_text(model);
    if (model) check(split_node_to_wire(*model).shifted_cells_size() == 8);
  }
}

void colormaps(const std::uint8_t* data, std::size_t size) {
  qvo::wire::GetColormapResponse answer;
  if (!parse(answer, data, size)) return;
  refused_with_text(convert_colormap_with_quanta(answer.colormap(), answer.quanta()));
  refused_with_text(convert_colormap_with_segments(answer.colormap(), answer.segments()));
}

}  // namespace

// Protobuf logs every text field with broken UTF-8 it meets; refusing
// such input is the expected answer here, so the log stays quiet.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  google::protobuf::SetLogHandler(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t* body = data + 1;
  const std::size_t rest = size - 1;
  switch (data[0] % 6) {
    case 0:
      attribute_value(body, rest);
      break;
    case 1:
      feature_attribute(body, rest);
      break;
    case 2:
      shapes(body, rest);
      break;
    case 3:
      primitives(body, rest);
      break;
    case 4:
      grids(body, rest);
      break;
    default:
      colormaps(body, rest);
      break;
  }
  return 0;
}
