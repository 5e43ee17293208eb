// Error reports: how the core side's operations fail. A report carries the
// message a caller sees (the outermost context), the chain of causes below
// it for logs, and, when the failure came from the server, the gRPC status
// at its root, so the conversion into the bridge's error record can read
// the server's error record from it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/result.h"
#include "core/geometry/errors/error.h"
#include "core/network/status.h"

namespace qvo::client {

class ErrorReport {
 public:
  explicit ErrorReport(std::string message) { chain_.push_back(std::move(message)); }

  // A report whose root is a failed call's status; its text is the status
  // message.
  static ErrorReport from_status(net::Status status) {
    ErrorReport report(status.message);
    report.status_ = std::move(status);
    return report;
  }

  // A report whose root is a geometry error; its text is the error's text.
  static ErrorReport from_geometry_error(geometry::Error error) {
    ErrorReport report(error.text());
    report.geometry_error_ = std::move(error);
    return report;
  }

  // Adds a message on top: it becomes the report's text, the old text its
  // cause.
  ErrorReport&& context(std::string message) && {
    chain_.insert(chain_.begin(), std::move(message));
    return std::move(*this);
  }
  ErrorReport& context(std::string message) & {
    chain_.insert(chain_.begin(), std::move(message));
    return *this;
  }

  // The outermost message: what a caller sees.
  const std::string& message() const { return chain_.front(); }
  // Outermost first, root cause last.
  const std::vector<std::string>& chain() const { return chain_; }
  // The root cause's text.
  const std::string& root_message() const { return chain_.back(); }
  // The status at the root, when the failure was a server call's.
  const std::optional<net::Status>& status() const { return status_; }
  // The geometry error at the root, when the failure was one.
  const std::optional<geometry::Error>& geometry_error() const { return geometry_error_; }

  // The back trace captured for the failure, in its text form, when the
  // process's error-report handler took one.
  const std::optional<std::string>& back_trace() const { return back_trace_; }
  void set_back_trace(std::string back_trace) { back_trace_ = std::move(back_trace); }

 private:
  std::vector<std::string> chain_;
  std::optional<net::Status> status_;
  std::optional<geometry::Error> geometry_error_;
  std::optional<std::string> back_trace_;
};

template <class T>
using Outcome = Result<T, ErrorReport>;

}  // namespace qvo::client
