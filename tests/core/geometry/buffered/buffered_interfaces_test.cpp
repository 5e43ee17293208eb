// The in-memory point set and meshes meet the geometry interfaces that
// readers, writers and the generic geometry are written against.
#include <gtest/gtest.h>

#include "core/geometry/buffered/buffered_mesh.h"
#include "core/geometry/buffered/buffered_point_set.h"
#include "core/geometry/common/base_geometry.h"
#include "core/geometry/point_set/interfaces.h"
#include "core/geometry/primitive_based/interfaces.h"

namespace qvo::geometry {
namespace {

template <class G>
constexpr bool kCommonInterfaces = BaseGeometry<G, CachedPropertyTypes>&& ReadableBaseGeometry<G>&&
    CalculateBoundingBox<G>&& ReadablePointSet<G>&& WriteablePointSet<G>;

static_assert(kCommonInterfaces<BufferedPointSet>);
static_assert(kCommonInterfaces<BufferedTin> && ReadablePrimitiveBased<BufferedTin, Triangle> &&
              WriteablePrimitiveBased<BufferedTin, Triangle>);
static_assert(kCommonInterfaces<BufferedMultiLine> && ReadablePrimitiveBased<BufferedMultiLine, LineSegment> &&
              WriteablePrimitiveBased<BufferedMultiLine, LineSegment>);
static_assert(kCommonInterfaces<BufferedTetrahedral> && ReadablePrimitiveBased<BufferedTetrahedral, Tetrahedron> &&
              WriteablePrimitiveBased<BufferedTetrahedral, Tetrahedron>);

TEST(BufferedInterfacesTest, NamedPropertyLookupThroughTheSharedHelper) {
  BufferedPointSet set("p", Point{}, {}, {}, false);
  set.metadata.properties.push_back(
      CachedProperty{false, RawProperty<CachedPropertyTypes>{"a", make_property<double>(CachedPropertyTypes{})}});
  EXPECT_EQ(get_property_by_name(set, "a"), &set.get_properties()[0]);
  EXPECT_EQ(get_property_by_name(set, "b"), nullptr);
}

}  // namespace
}  // namespace qvo::geometry
