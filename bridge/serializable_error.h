// The error record of the bridge: the Err payload of every result record,
// written by the core and read by the class library.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bridge/enumeration.h"
#include "bridge/node_link.h"
#include "bridge/spatial.h"
#include "bridge/xcodec.h"

namespace bridgecodec::detail {

// Moving leaves the source with empty strings, sequences and optionals.
template <class T>
T take_and_clear(T& v) {
  T out = std::move(v);
  v = T{};
  return out;
}

}  // namespace bridgecodec::detail

namespace QVO3 {

// The index of each kind is its position, shared value for value with the
// core's kinds. Index 35 is kept free by the core; it still has a place
// here so that every later kind keeps its index.
#define QVO3_ERROR_KIND_VARIANTS(X)                                                                                    \
  X(Internal)                                                                                                          \
  X(UserNotFound) X(InvalidLogin) X(AccessDenied) X(GeometryNotFound) X(GeometryVersionNotFound)                       \
      X(FeatureClassNotFound) X(FeatureAttributeAliasNotFound) X(FeaturePropertyAliasNotFound) X(IoError)              \
          X(SrsNotFound) X(CoordinatesystemNotFound) X(LevelOfDetailNotFound) X(PropertyNotFound) X(InvalidUuid)       \
              X(LockNotFound) X(AreaLocked) X(PropertyMismatch) X(AttributeNotFound) X(GroupNotFound)                  \
                  X(DynamicColorscaleNotFound) X(ColormapNotFound) X(UnknownSrsFormat) X(NodeLinkNotFound)             \
                      X(ElementNotFound) X(ElementPropertyNotFound) X(ElementNameNotUnique) X(NoSelectorGiven)         \
                          X(InvalidScaleType) X(FeatureReferencedInZivi) X(ElementReferencedInZivi)                    \
                              X(LinkHasChildLinks) X(FeatureClassNotEmpty) X(ColumnNotFound)                           \
                                  X(ConstrainedAttributeNotFound) X(Reserved35) X(GeometryNotInsideQueryBoundingBox)   \
                                      X(GeometryNotContainedInSelectedArea) X(SafeAreaPointMissing)                    \
                                          X(SafeAreaPointAdded) X(SafeAreaPrimitiveMissing) X(SafeAreaPrimitiveAdded)  \
                                              X(SafeAreaPartMissing) X(RpcStackError) X(AreaAlreadyLocked)             \
                                                  X(GeometryFullyLocked) X(CannotLockGeometryFully)                    \
                                                      X(ColorSchemeNotFound) X(TransportError) X(NormalizedZeroNormal) \
                                                          X(DegeneratedTriangle) X(EmptyCollection) X(SrsStillInUse)   \
                                                              X(SrsInvalidDescription) X(SrsInsertionError)
struct ErrorKind {
  QVO3_UNIT_ENUMERATION(ErrorKind, QVO3_ERROR_KIND_VARIANTS)
};

// Vertex indices of a triangle, as the core reports them.
struct Triangle {
  std::array<std::uint64_t, 3> vertices{};
  static constexpr auto fields = bridgecodec::field_list<&Triangle::vertices>{};
  bool operator==(const Triangle&) const = default;
};

// Structured detail of some kinds; every field may be empty.
struct AdditionalErrorData {
  std::vector<NodeLinkXfer> node_links;
  std::optional<std::string> feature_name;
  std::optional<std::int64_t> id;
  std::optional<BoundingBox> bounding_box;
  std::optional<Point_f64> point;
  std::vector<Point_f64> points;
  std::optional<Triangle> triangle;
  std::optional<std::uint64_t> count;

  static constexpr auto fields =
      bridgecodec::field_list<&AdditionalErrorData::node_links, &AdditionalErrorData::feature_name,
                              &AdditionalErrorData::id, &AdditionalErrorData::bounding_box, &AdditionalErrorData::point,
                              &AdditionalErrorData::points, &AdditionalErrorData::triangle,
                              &AdditionalErrorData::count>{};

  AdditionalErrorData() = default;
  AdditionalErrorData(const AdditionalErrorData&) = default;
  AdditionalErrorData& operator=(const AdditionalErrorData&) = default;
  AdditionalErrorData(AdditionalErrorData&& o) noexcept
      : node_links(bridgecodec::detail::take_and_clear(o.node_links)),
        feature_name(bridgecodec::detail::take_and_clear(o.feature_name)),
        id(bridgecodec::detail::take_and_clear(o.id)),
        bounding_box(bridgecodec::detail::take_and_clear(o.bounding_box)),
        point(bridgecodec::detail::take_and_clear(o.point)),
        points(bridgecodec::detail::take_and_clear(o.points)),
        triangle(bridgecodec::detail::take_and_clear(o.triangle)),
        count(bridgecodec::detail::take_and_clear(o.count)) {}
  AdditionalErrorData& operator=(AdditionalErrorData&& o) noexcept {
    if (this != &o) {
      node_links = bridgecodec::detail::take_and_clear(o.node_links);
      feature_name = bridgecodec::detail::take_and_clear(o.feature_name);
      id = bridgecodec::detail::take_and_clear(o.id);
      bounding_box = bridgecodec::detail::take_and_clear(o.bounding_box);
      point = bridgecodec::detail::take_and_clear(o.point);
      points = bridgecodec::detail::take_and_clear(o.points);
      triangle = bridgecodec::detail::take_and_clear(o.triangle);
      count = bridgecodec::detail::take_and_clear(o.count);
    }
    return *this;
  }
  ~AdditionalErrorData() = default;
  bool operator==(const AdditionalErrorData&) const = default;
};

// The class library's mirror of the core's error record; the bridge holders
// throw it as it is when a call fails.
struct SerializableError {
  std::string message;
  ErrorKind error_kind;
  std::optional<std::string> error_back_trace;
  std::optional<AdditionalErrorData> additional_data;

  static constexpr auto fields =
      bridgecodec::field_list<&SerializableError::message, &SerializableError::error_kind,
                              &SerializableError::error_back_trace, &SerializableError::additional_data>{};

  SerializableError() = default;
  SerializableError(std::string text, ErrorKind kind, std::optional<std::string> back_trace = std::nullopt,
                    std::optional<AdditionalErrorData> data = std::nullopt)
      : message(std::move(text)),
        error_kind(kind),
        error_back_trace(std::move(back_trace)),
        additional_data(std::move(data)) {}
  SerializableError(const SerializableError&) = default;
  SerializableError& operator=(const SerializableError&) = default;
  SerializableError(SerializableError&& o) noexcept
      : message(bridgecodec::detail::take_and_clear(o.message)),
        error_kind(o.error_kind),
        error_back_trace(bridgecodec::detail::take_and_clear(o.error_back_trace)),
        additional_data(bridgecodec::detail::take_and_clear(o.additional_data)) {}
  SerializableError& operator=(SerializableError&& o) noexcept {
    if (this != &o) {
      message = bridgecodec::detail::take_and_clear(o.message);
      error_kind = o.error_kind;
      error_back_trace = bridgecodec::detail::take_and_clear(o.error_back_trace);
      additional_data = bridgecodec::detail::take_and_clear(o.additional_data);
    }
    return *this;
  }
  ~SerializableError() = default;
  bool operator==(const SerializableError&) const = default;
};

}  // namespace QVO3

// The records and enumerations of this header whose codec serializable_error_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_SERIALIZABLE_ERROR_CODEC_TYPES(X) \
  X(QVO3::ErrorKind)                           \
  X(QVO3::Triangle)                            \
  X(QVO3::AdditionalErrorData)                 \
  X(QVO3::SerializableError)
QVO3_SERIALIZABLE_ERROR_CODEC_TYPES(BRIDGECODEC_EXTERN)
