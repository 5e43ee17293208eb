#include "core/conversions/serializable_error.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "core/base/log.h"
#include "core/base/utf8.h"
#include "core/network/network_error.h"
#include "core/geometry/errors/error.h"

namespace qvo::client {
namespace {

// ---------------------------------------------------------------------------
// The kind table, checked at compile time: indices run 0, 1, ... with only
// the reserved one left out.

struct KindRow {
  ErrorKind kind;
  std::string_view name;
};

constexpr std::array<KindRow, kErrorKindCount> kKindRows = {{
#define QVO_ERROR_KIND_ROW(index, name) {ErrorKind::name, #name},
    QVO_ERROR_KINDS(QVO_ERROR_KIND_ROW)
#undef QVO_ERROR_KIND_ROW
}};

constexpr bool kind_indices_are_dense() {
  for (std::uint32_t i = 0; i < kKindRows.size(); ++i) {
    const std::uint32_t expected = i < kReservedErrorKindIndex ? i : i + 1;
    if (static_cast<std::uint32_t>(kKindRows[i].kind) != expected) return false;
  }
  return true;
}
static_assert(kind_indices_are_dense());

constexpr std::optional<ErrorKind> kind_named(std::string_view name) {
  for (const auto& row : kKindRows) {
    if (row.name == name) return row.kind;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Server error record -> kind. A kind of the same name, except for the
// server's records that the client does not tell apart.

using net::NetworkErrorKind;

constexpr std::optional<ErrorKind> kind_override(NetworkErrorKind kind) {
  switch (kind) {
    case NetworkErrorKind::CommitNotFound:
    case NetworkErrorKind::AdminNotFound:
    case NetworkErrorKind::FeatureLockedInFeatureClass:
    case NetworkErrorKind::InvalidSafeAreaWidth:
    case NetworkErrorKind::SafeAreaWidthMissingBox:
      return ErrorKind::Internal;
    case NetworkErrorKind::ProbablyDbStorageMismatch:
    case NetworkErrorKind::PropertyTypeMismatched:
      return ErrorKind::PropertyMismatch;
    default:
      return std::nullopt;
  }
}

constexpr std::array<std::string_view, net::kNetworkErrorKindCount> kNetworkKindNames = {{
#define QVO_NETWORK_KIND_NAME(name, code, shape) #name,
    QVO_NETWORK_ERROR_KINDS(QVO_NETWORK_KIND_NAME)
#undef QVO_NETWORK_KIND_NAME
}};

// Fails to compile when a server kind has neither an override nor a kind of
// its name.
constexpr std::array<ErrorKind, net::kNetworkErrorKindCount> kKindOfNetworkKind = [] {
  std::array<ErrorKind, net::kNetworkErrorKindCount> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto network_kind = static_cast<NetworkErrorKind>(i);
    if (const auto kind = kind_override(network_kind)) {
      out[i] = *kind;
    } else if (const auto same = kind_named(kNetworkKindNames[i])) {
      out[i] = *same;
    } else {
      throw std::logic_error("server error kind without a client kind");
    }
  }
  return out;
}();

ErrorKind kind_of(NetworkErrorKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  return i < kKindOfNetworkKind.size() ? kKindOfNetworkKind[i] : ErrorKind::Internal;
}

// ---------------------------------------------------------------------------
// Server error record -> additional data.

std::optional<AdditionalErrorData> node_links_data(const nlohmann::json& value) {
  auto links = node_links_from_json(value);
  if (!links) return std::nullopt;
  AdditionalErrorData data;
  data.node_links = std::move(*links);
  return data;
}

// One overload per data shape of the server's record.
struct DataOf {
  using Out = std::optional<AdditionalErrorData>;

  // Additional data with one field filled.
  template <class F, class V>
  static Out only(F AdditionalErrorData::*field, V&& value) {
    AdditionalErrorData data;
    data.*field = std::forward<V>(value);
    return data;
  }

  Out operator()(const net::NoData&) const { return std::nullopt; }
  Out operator()(const net::NodeLinksData& d) const { return node_links_data(d.node_links); }
  Out operator()(const net::ChildLinksData& d) const { return node_links_data(d.child_links); }
  Out operator()(const net::IdData& d) const { return only(&AdditionalErrorData::feature_id, d.id); }
  Out operator()(const net::PointData& d) const { return only(&AdditionalErrorData::point, d.point); }
  Out operator()(const net::PointsData& d) const { return only(&AdditionalErrorData::points, d.points); }
  Out operator()(const net::BBoxData& d) const { return only(&AdditionalErrorData::bounding_box, d.bbox); }
  Out operator()(const net::FeatureNameData& d) const {
    return only(&AdditionalErrorData::feature_name, d.feature_name);
  }
  Out operator()(const net::DegeneratedTriangleData& d) const {
    AdditionalErrorData data;
    data.triangle = geometry::Triangle{d.broken.vertices};
    data.points.assign(d.vertices.begin(), d.vertices.end());
    return data;
  }
  Out operator()(const net::FeatureIdData& d) const { return only(&AdditionalErrorData::feature_id, d.feature_id); }
  Out operator()(const net::FcCountData& d) const { return only(&AdditionalErrorData::count, d.fc_count); }
};

std::optional<AdditionalErrorData> additional_data_of(const net::NetworkError& error) {
  // The records folded into another kind carry nothing the client keeps.
  if (kind_override(error.kind())) return std::nullopt;
  return std::visit(DataOf{}, error.data());
}

// ---------------------------------------------------------------------------

constexpr std::string_view kLogTarget = "qvo::client::serializable_error";

std::string panic_text(const std::exception_ptr& fault) {
  if (!fault) return {};
  try {
    std::rethrow_exception(fault);
  } catch (const std::exception& e) {
    return e.what();
  } catch (const char* text) {
    return text != nullptr ? std::string(text) : std::string();
  } catch (const std::string& text) {
    return text;
  } catch (...) {
    return {};
  }
}

}  // namespace

const std::array<ErrorKind, kErrorKindCount>& all_error_kinds() {
  static const auto kinds = [] {
    std::array<ErrorKind, kErrorKindCount> out{};
    std::transform(kKindRows.begin(), kKindRows.end(), out.begin(), [](const KindRow& row) { return row.kind; });
    return out;
  }();
  return kinds;
}

std::string_view error_kind_name(ErrorKind kind) {
  for (const auto& row : kKindRows) {
    if (row.kind == kind) return row.name;
  }
  return {};
}

std::optional<ErrorKind> error_kind_from_index(std::uint32_t index) {
  if (index == kReservedErrorKindIndex || index >= kErrorKindIndexCount) return std::nullopt;
  return static_cast<ErrorKind>(index);
}

std::optional<ErrorKind> error_kind_from_name(std::string_view name) { return kind_named(name); }

// Texts from outside (a server's status text, a caller's bytes quoted in a
// failure) may not be UTF-8; the record carries UTF-8 only, so that its
// reader can decode it and the caller keeps the error and its kind.
SerializableError::SerializableError(std::string text, ErrorKind kind, std::optional<AdditionalErrorData> data)
    : message(is_valid_utf8(text) ? std::move(text) : utf8_lossy(text)),
      error_kind(kind),
      additional_data(std::move(data)) {}

SerializableError SerializableError::from_report(ErrorReport report) {
  SerializableError out;
  if (report.status()) {
    out = from_status(*report.status());
  } else if (const auto* geometry_error = geometry::error_of(report)) {
    if (geometry_error->get_if<geometry::Error::NormalizedZeroNormal>()) {
      out = SerializableError(geometry_error->text(), ErrorKind::NormalizedZeroNormal);
    } else if (const auto* d = geometry_error->get_if<geometry::Error::DegeneratedTriangle>()) {
      AdditionalErrorData data;
      data.triangle = d->broken;
      data.points.assign(d->vertices.begin(), d->vertices.end());
      out = SerializableError(geometry_error->text(), ErrorKind::DegeneratedTriangle, std::move(data));
    } else {
      out = SerializableError(report.message(), ErrorKind::Internal);
    }
  } else {
    out = SerializableError(report.message(), ErrorKind::Internal);
  }
  out.error_back_trace = report.back_trace();
  return out;
}

SerializableError SerializableError::from_status(net::Status status) {
  if (status.transport) {
    QVO_ERROR(kLogTarget, "transport error", log::field("err", status.message));
    return SerializableError(std::move(status.message), ErrorKind::TransportError);
  }
  const net::NetworkError error = net::from_status(status);
  if (status.cause) {
    // The record has no place for the cause; the log keeps it.
    QVO_ERROR(kLogTarget, "Network error", log::field("error", log::shown(error.debug_string())),
              log::field("source", status.cause->message));
  } else {
    QVO_ERROR(kLogTarget, "Network error", log::field("error", log::shown(error.debug_string())));
  }
  return SerializableError(std::move(status.message), kind_of(error.kind()), additional_data_of(error));
}

SerializableError SerializableError::from_decode_error(std::string_view codec_text) {
  return SerializableError(fmt::format("Xcodec decode Error: {}", codec_text), ErrorKind::Internal);
}

SerializableError SerializableError::from_encode_error(std::string_view codec_text) {
  return SerializableError(fmt::format("Xcodec encode Error: {}", codec_text), ErrorKind::Internal);
}

SerializableError SerializableError::from_panic(std::exception_ptr fault) { return from_panic_text(panic_text(fault)); }

SerializableError SerializableError::from_panic_text(std::string_view text) {
  return SerializableError(fmt::format("Panic: '{}'", text), ErrorKind::Internal);
}

}  // namespace qvo::client
