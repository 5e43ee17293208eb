// SerializableError: the one error record of the core side and of the bridge.
// Every failure an exported entry point returns is one of these; the class
// library picks its exception by `error_kind`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error_report.h"
#include "core/conversions/node_link.h"
#include "core/geometry/primitives/primitives.h"
#include "core/base/status.h"

namespace qvo::client {

// THE table of error kinds: bridge index and name. The class library
// relies on these indices, so they never change; 35 is reserved.
#define QVO_ERROR_KINDS(X)                         \
  X(0, Internal)                                   \
  X(1, UserNotFound)                               \
  X(2, InvalidLogin)                               \
  X(3, AccessDenied)                               \
  X(4, GeometryNotFound)                           \
  X(5, GeometryVersionNotFound)                    \
  X(6, FeatureClassNotFound)                       \
  X(7, FeatureAttributeAliasNotFound)              \
  X(8, FeaturePropertyAliasNotFound)               \
  X(9, IoError)                                    \
  X(10, SrsNotFound)                               \
  X(11, CoordinatesystemNotFound)                  \
  X(12, LevelOfDetailNotFound)                     \
  X(13, PropertyNotFound)                          \
  X(14, InvalidUuid)                               \
  X(15, LockNotFound)                              \
  X(16, AreaLocked)                                \
  X(17, PropertyMismatch)                          \
  X(18, AttributeNotFound)                         \
  X(19, GroupNotFound)                             \
  X(20, DynamicColorscaleNotFound)                 \
  X(21, ColormapNotFound)                          \
  X(22, UnknownSrsFormat)                          \
  X(23, NodeLinkNotFound)                          \
  X(24, ElementNotFound)                           \
  X(25, ElementPropertyNotFound)                   \
  X(26, ElementNameNotUnique)                      \
  X(27, NoSelectorGiven)                           \
  X(28, InvalidScaleType)                          \
  X(29, FeatureReferencedInZivi)                   \
  X(30, ElementReferencedInZivi)                   \
  X(31, LinkHasChildLinks)                         \
  X(32, FeatureClassNotEmpty)                      \
  X(33, ColumnNotFound)                            \
  X(34, ConstrainedAttributeNotFound)              \
  X(36, GeometryNotInsideQueryBoundingBox)         \
  X(37, GeometryNotContainedInSelectedArea)        \
  X(38, SafeAreaPointMissing)                      \
  X(39, SafeAreaPointAdded)                        \
  X(40, SafeAreaPrimitiveMissing)                  \
  X(41, SafeAreaPrimitiveAdded)                    \
  X(42, SafeAreaPartMissing)                       \
  X(43, RpcStackError) /* inside the gRPC stack */ \
  X(44, AreaAlreadyLocked)                         \
  X(45, GeometryFullyLocked)                       \
  X(46, CannotLockGeometryFully)                   \
  X(47, ColorSchemeNotFound)                       \
  X(48, TransportError)                            \
  X(49, NormalizedZeroNormal)                      \
  X(50, DegeneratedTriangle)                       \
  X(51, EmptyCollection)                           \
  X(52, SrsStillInUse)                             \
  X(53, SrsInvalidDescription)                     \
  X(54, SrsInsertionError)

enum class ErrorKind : std::uint32_t {
#define QVO_ERROR_KIND_ENUM(index, name) name = index,
  QVO_ERROR_KINDS(QVO_ERROR_KIND_ENUM)
#undef QVO_ERROR_KIND_ENUM
};

inline constexpr std::uint32_t kReservedErrorKindIndex = 35;
// Indices 0 .. kErrorKindIndexCount - 1 are taken (one of them reserved).
inline constexpr std::uint32_t kErrorKindIndexCount = 55;
inline constexpr std::size_t kErrorKindCount = kErrorKindIndexCount - 1;

// Every kind, by index.
const std::array<ErrorKind, kErrorKindCount>& all_error_kinds();
// The kind's name; "" for a value outside the table.
std::string_view error_kind_name(ErrorKind kind);
// The kind with bridge index `index`; nullopt for the reserved index and for
// indices past the table.
std::optional<ErrorKind> error_kind_from_index(std::uint32_t index);
std::optional<ErrorKind> error_kind_from_name(std::string_view name);

// Structured details of some kinds. Fields in declaration order, which is
// also the bridge order; every field is empty unless a conversion fills it.
struct AdditionalErrorData {
  std::vector<NodeLinkXfer> node_links;
  std::optional<std::string> feature_name;
  std::optional<std::int64_t> feature_id;
  std::optional<geometry::BoundingBox> bounding_box;
  std::optional<geometry::Point> point;
  std::vector<geometry::Point> points;
  std::optional<geometry::Triangle> triangle;
  std::optional<std::uint64_t> count;

  bool operator==(const AdditionalErrorData&) const = default;
};

// Fields in declaration order, which is also the bridge order: keep it.
struct SerializableError {
  std::string message;
  ErrorKind error_kind = ErrorKind::Internal;
  std::optional<std::string> error_back_trace;
  std::optional<AdditionalErrorData> additional_data;

  SerializableError() = default;
  // No back trace. A message that is not valid UTF-8 is made so (U+FFFD for
  // each invalid part).
  SerializableError(std::string text, ErrorKind kind, std::optional<AdditionalErrorData> data = std::nullopt);

  // The road of almost every failure. The report's back trace is kept; a
  // status at its root is converted as by `from_status`; a geometry error at
  // its root gives its own kind; anything else is Internal with the
  // report's outermost message (not the chain below it).
  static SerializableError from_report(ErrorReport report);

  // A failed call's status. A transport failure is TransportError with the
  // status message; otherwise the server's error record in the details
  // (Internal when missing or unreadable) picks the kind and the data, and
  // the message is the status message. The status code is not consulted.
  // A cause of the status (the broken connection under a refused replay)
  // has no place in the record and goes to the log with it.
  static SerializableError from_status(net::Status status);

  // The bridge codec could not read the caller's bytes, or write an answer;
  // `codec_text` is the codec's message.
  static SerializableError from_decode_error(std::string_view codec_text);
  static SerializableError from_encode_error(std::string_view codec_text);

  // A fault caught at an exported entry point: "Panic: '<text>'", where the
  // text is the exception's what(), or the thrown text itself (const char*
  // or std::string), or empty for anything else.
  static SerializableError from_panic(std::exception_ptr fault);
  static SerializableError from_panic_text(std::string_view text);

  bool operator==(const SerializableError&) const = default;
};

}  // namespace qvo::client
