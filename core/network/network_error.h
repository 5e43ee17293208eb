// The server's error record `NetworkError`, carried as JSON in the details of
// a gRPC status, and the wire layer's own small error type `Error`.
//
// JSON form of a NetworkError:
//   - a kind without data: the JSON string of its name, e.g. "UserNotFound";
//   - a kind with data: an object with exactly one member named after the
//     kind, whose value is an object of the kind's fields, e.g.
//     {"SrsStillInUse":{"fc_count":4}}.
// Reading is lenient (members in any order, unknown members ignored, records
// given as arrays in declaration order, {"Kind":null} for data-less kinds) but
// strict about types (integers without fraction or exponent and within range,
// arrays of exactly three where the record says three). Anything unreadable
// becomes `Internal`; reading never throws and never asserts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/geometry/primitives/primitives.h"
#include "core/base/status.h"

namespace qvo::net {

// ---------------------------------------------------------------------------
// Records inside the data (JSON objects; every member required): the
// geometry model's own point, vector, box and triangle.

// ---------------------------------------------------------------------------
// The data shapes. Each is one alternative of NetworkErrorData; its members
// are the JSON members, in writing order.

struct NoData {
  bool operator==(const NoData&) const = default;
};
struct NodeLinksData {
  nlohmann::json node_links;  // any JSON value, kept as read
  bool operator==(const NodeLinksData&) const = default;
};
struct ChildLinksData {
  nlohmann::json child_links;  // any JSON value, kept as read
  bool operator==(const ChildLinksData&) const = default;
};
struct IdData {
  std::int64_t id = 0;
  bool operator==(const IdData&) const = default;
};
struct PointData {
  geometry::Point point;
  bool operator==(const PointData&) const = default;
};
struct PointsData {
  std::vector<geometry::Point> points;
  bool operator==(const PointsData&) const = default;
};
struct BBoxData {
  geometry::BoundingBox bbox;
  bool operator==(const BBoxData&) const = default;
};
struct FeatureNameData {
  std::string feature_name;
  bool operator==(const FeatureNameData&) const = default;
};
struct DegeneratedTriangleData {
  geometry::Triangle broken;
  std::array<geometry::Point, 3> vertices{};
  bool operator==(const DegeneratedTriangleData&) const = default;
};
struct FeatureIdData {
  std::int64_t feature_id = 0;
  bool operator==(const FeatureIdData&) const = default;
};
struct FcCountData {
  std::uint64_t fc_count = 0;
  bool operator==(const FcCountData&) const = default;
};

// The order of the alternatives is the order of NetworkErrorShape.
using NetworkErrorData = std::variant<NoData, NodeLinksData, ChildLinksData, IdData, PointData, PointsData, BBoxData,
                                      FeatureNameData, DegeneratedTriangleData, FeatureIdData, FcCountData>;

// Which alternative of NetworkErrorData a kind carries; the value is the
// variant index.
enum class NetworkErrorShape : std::uint8_t {
  None = 0,
  NodeLinks,
  ChildLinks,
  Id,
  Point,
  Points,
  BBox,
  FeatureName,
  DegeneratedTriangle,
  FeatureId,
  FcCount,
};

// ---------------------------------------------------------------------------
// THE table: kind, gRPC status code with which the server reports it, data
// shape. Declaration order is the protocol's; everything else is derived from it.

#define QVO_NETWORK_ERROR_KINDS(X)                                \
  X(UserNotFound, Unauthenticated, None)                          \
  X(InvalidLogin, Unauthenticated, None)                          \
  X(AccessDenied, PermissionDenied, None)                         \
  X(GeometryNotFound, NotFound, None)                             \
  X(FeatureClassNotFound, NotFound, None)                         \
  X(CommitNotFound, NotFound, None)                               \
  X(FeatureAttributeAliasNotFound, NotFound, None)                \
  X(FeaturePropertyAliasNotFound, NotFound, None)                 \
  X(SrsNotFound, NotFound, None)                                  \
  X(CoordinatesystemNotFound, NotFound, None)                     \
  X(LevelOfDetailNotFound, NotFound, None)                        \
  X(PropertyNotFound, NotFound, None)                             \
  X(AttributeNotFound, NotFound, None)                            \
  X(GroupNotFound, NotFound, None)                                \
  X(DynamicColorscaleNotFound, NotFound, None)                    \
  X(ColormapNotFound, NotFound, None)                             \
  X(ColumnNotFound, NotFound, None)                               \
  X(ColorSchemeNotFound, NotFound, None)                          \
  X(ElementPropertyNotFound, NotFound, None)                      \
  X(AdminNotFound, NotFound, None)                                \
  X(LockNotFound, NotFound, None)                                 \
  X(ElementNameNotUnique, FailedPrecondition, None)               \
  X(FeatureLockedInFeatureClass, FailedPrecondition, None)        \
  X(AreaLocked, FailedPrecondition, None)                         \
  X(InvalidUuid, InvalidArgument, None)                           \
  X(UnknownSrsFormat, InvalidArgument, None)                      \
  X(NodeLinkNotFound, NotFound, None)                             \
  X(ElementNotFound, NotFound, None)                              \
  X(InvalidScaleType, InvalidArgument, None)                      \
  X(NoSelectorGiven, InvalidArgument, None)                       \
  X(PropertyMismatch, InvalidArgument, None)                      \
  X(ProbablyDbStorageMismatch, InvalidArgument, None)             \
  X(PropertyTypeMismatched, InvalidArgument, None)                \
  X(FeatureReferencedInZivi, FailedPrecondition, NodeLinks)       \
  X(ElementReferencedInZivi, FailedPrecondition, NodeLinks)       \
  X(LinkHasChildLinks, FailedPrecondition, ChildLinks)            \
  X(GeometryNotInsideQueryBoundingBox, InvalidArgument, Id)       \
  X(GeometryNotContainedInSelectedArea, InvalidArgument, Id)      \
  X(SafeAreaPointAdded, InvalidArgument, Point)                   \
  X(SafeAreaPointMissing, InvalidArgument, Points)                \
  X(SafeAreaPrimitiveMissing, InvalidArgument, None)              \
  X(SafeAreaPrimitiveAdded, InvalidArgument, None)                \
  X(SafeAreaPartMissing, InvalidArgument, BBox)                   \
  X(AreaAlreadyLocked, FailedPrecondition, FeatureName)           \
  X(GeometryFullyLocked, FailedPrecondition, FeatureName)         \
  X(CannotLockGeometryFully, FailedPrecondition, FeatureName)     \
  X(InvalidSafeAreaWidth, InvalidArgument, None)                  \
  X(SafeAreaWidthMissingBox, InvalidArgument, None)               \
  X(Internal, Internal, None)                                     \
  X(NormalizedZeroNormal, FailedPrecondition, None)               \
  X(DegeneratedTriangle, FailedPrecondition, DegeneratedTriangle) \
  X(EmptyCollection, NotFound, FeatureId)                         \
  X(SrsStillInUse, InvalidArgument, FcCount)                      \
  X(SrsInvalidDescription, InvalidArgument, None)                 \
  X(SrsInsertionError, InvalidArgument, None)

enum class NetworkErrorKind : std::uint8_t {
#define QVO_NETWORK_ERROR_ENUM(name, code, shape) name,
  QVO_NETWORK_ERROR_KINDS(QVO_NETWORK_ERROR_ENUM)
#undef QVO_NETWORK_ERROR_ENUM
};

inline constexpr std::size_t kNetworkErrorKindCount = 0
#define QVO_NETWORK_ERROR_COUNT(name, code, shape) +1
    QVO_NETWORK_ERROR_KINDS(QVO_NETWORK_ERROR_COUNT)
#undef QVO_NETWORK_ERROR_COUNT
    ;
static_assert(kNetworkErrorKindCount == 55);

// Every kind, in declaration order.
const std::array<NetworkErrorKind, kNetworkErrorKindCount>& all_network_error_kinds();

// The kind's name as in the table (and in JSON). A value outside the enum
// is treated as Internal.
std::string network_error_kind_name(NetworkErrorKind kind);
// The gRPC status code with which the server reports the kind.
StatusCode network_error_status_code(NetworkErrorKind kind);
// The data shape the kind carries.
NetworkErrorShape network_error_shape(NetworkErrorKind kind);
// The kind named exactly `name` (case-sensitive), or nullopt.
std::optional<NetworkErrorKind> network_error_kind_from_name(std::string_view name);

// ---------------------------------------------------------------------------

// A kind plus its data; the data always has the kind's shape.
class NetworkError {
 public:
  // Internal.
  NetworkError() = default;
  // A data-less kind. Throws std::invalid_argument if `kind` carries data.
  explicit NetworkError(NetworkErrorKind kind);
  // Throws std::invalid_argument if `data` is not the kind's shape (or the
  // kind is out of range).
  NetworkError(NetworkErrorKind kind, NetworkErrorData data);

  NetworkErrorKind kind() const { return kind_; }
  const NetworkErrorData& data() const { return data_; }
  // The data as `T`, or nullptr when the kind carries another shape.
  template <class T>
  const T* data_if() const {
    return std::get_if<T>(&data_);
  }

  // Debug text in the usual record form, for logs, e.g.
  // `AreaAlreadyLocked { feature_name: "f" }`; free JSON values are shown
  // as compact JSON.
  std::string debug_string() const;

  bool operator==(const NetworkError&) const = default;

 private:
  NetworkErrorKind kind_ = NetworkErrorKind::Internal;
  NetworkErrorData data_;
};

// Writes the JSON form, compact, members in table order. nullopt when the
// record cannot be written as readable JSON (a string or free JSON value that
// is not valid UTF-8, a double that is not finite, a free JSON value nested
// too deeply or holding binary data).
std::optional<std::string> network_error_to_json(const NetworkError& error);

// Reads the JSON form (one document, white space around it allowed). nullopt
// when the text is not a NetworkError in any accepted form.
std::optional<NetworkError> network_error_from_json(std::string_view text);

// Documents nested deeper than this many arrays/objects are refused.
inline constexpr std::size_t kMaxNetworkErrorJsonDepth = 128;

// The server's record from a status's details: Internal when the details are
// empty or unreadable. The status's code and message are not consulted.
NetworkError from_status(const Status& status);

// The status for `error`: the kind's code, `message`, the compact JSON form as
// details (the JSON string "Internal" if the record cannot be written), no
// metadata.
Status into_status(const NetworkError& error, std::string message);

// ---------------------------------------------------------------------------
// The wire layer's own error.

class Error {
 public:
  enum class Kind : std::uint8_t { ChannelSendError, InvalidState };

  static Error channel_send_error() { return Error(Kind::ChannelSendError, {}); }
  static Error invalid_state(std::string msg) { return Error(Kind::InvalidState, std::move(msg)); }

  Kind kind() const { return kind_; }
  // The InvalidState text; empty for ChannelSendError.
  const std::string& msg() const { return msg_; }

  // "Failed to send to channel" / "Invalid state: " + msg.
  std::string text() const;
  // `ChannelSendError` / `InvalidState { msg: "..." }`.
  std::string debug_string() const;

  bool operator==(const Error&) const = default;

 private:
  Error(Kind kind, std::string msg) : kind_(kind), msg_(std::move(msg)) {}

  Kind kind_;
  std::string msg_;
};

inline std::string to_string(const Error& error) { return error.text(); }

}  // namespace qvo::net
