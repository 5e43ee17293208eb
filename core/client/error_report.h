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

 private:
  std::vector<std::string> chain_;
  std::optional<net::Status> status_;
};

template <class T>
using Outcome = Result<T, ErrorReport>;

}  // namespace qvo::client
