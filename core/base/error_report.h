// Error reports: how the core side's operations fail. A report carries the
// message a caller sees (the outermost context), the chain of causes below
// it for logs, and, when the failure came from the server, the gRPC status
// at its root, so the conversion into the bridge's error record can read
// the server's error record from it. A layer's own error value (the
// geometry model's `Error`, say) can sit at the root too: the report keeps
// it without knowing its type, and whoever knows the type reads it back.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/base/result.h"
#include "core/base/status.h"

namespace qvo {

class ErrorReport {
 public:
  explicit ErrorReport(std::string message) { chain_.push_back(std::move(message)); }

  // A report whose root is a failed call's status; its text is the status
  // message, and the messages of the status's causes follow it in the
  // chain.
  static ErrorReport from_status(net::Status status) {
    ErrorReport report(status.message);
    for (const net::Status* cause = status.cause.get(); cause != nullptr; cause = cause->cause.get()) {
      report.chain_.push_back(cause->message);
    }
    report.status_ = std::move(status);
    return report;
  }

  // A report whose root is an error value of some layer (anything with a
  // `text()`); its text is the error's text.
  template <class E>
  static ErrorReport from_error(E error) {
    ErrorReport report(error.text());
    report.root_error_ = std::make_shared<const E>(std::move(error));
    report.root_error_type_ = &typeid(E);
    return report;
  }

  // Adds a message on top: it becomes the report's text, the old text its
  // cause.
  ErrorReport&& context(std::string message) && {
    prepend(std::move(message));
    return std::move(*this);
  }
  ErrorReport& context(std::string message) & {
    prepend(std::move(message));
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
  // The error value at the root, when the failure was one of type E.
  template <class E>
  const E* root_error() const {
    if (root_error_type_ == nullptr || *root_error_type_ != typeid(E)) return nullptr;
    return static_cast<const E*>(root_error_.get());
  }

  // The back trace captured for the failure, in its text form, when the
  // process's error-report handler took one.
  const std::optional<std::string>& back_trace() const { return back_trace_; }
  void set_back_trace(std::string back_trace) { back_trace_ = std::move(back_trace); }

 private:
  // Out of line: inlined into every caller, GCC's flow analysis of the
  // vector's growth reports a null dereference that cannot happen.
  void prepend(std::string message);

  std::vector<std::string> chain_;
  std::optional<net::Status> status_;
  std::shared_ptr<const void> root_error_;  // immutable, so copies share it
  const std::type_info* root_error_type_ = nullptr;
  std::optional<std::string> back_trace_;
};

template <class T>
using Outcome = Result<T, ErrorReport>;

}  // namespace qvo
