// The once-per-process logging set-up of the client core: what
// `qvor_enable_logging` and every connect run first.
//
// It reads the environment: `LOGGING` is the filter (lower-cased; unset
// means "off"), `NO_COLOR` turns off colours in error reports whenever it
// is set and in log lines when it is not empty, `OPENTELEMETRY` names where
// spans are exported ("otlp://host:port" or "file://directory"). Log lines
// go to standard output (core/base/log.h is the logging itself).
//
// The set-up reaches its surroundings only through a LoggingContext, so
// tests run it with their own environment, outputs and installation slots;
// `LoggingContext::process()` is the real one.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/base/log.h"

namespace qvo::client {

// Where spans are exported besides the log lines.
struct TelemetryTarget {
  enum class Kind { Otlp, File };
  Kind kind = Kind::Otlp;
  // Otlp: the collector's address, the value with every "otlp://" replaced
  // by "http://" (plain HTTP/2, no TLS). File: the directory for the trace
  // files, the rest of the value after "file://", possibly empty.
  std::string location;
};

// Reads a value of `OPENTELEMETRY`; nothing when it has neither form (the
// prefixes are case-sensitive).
std::optional<TelemetryTarget> read_telemetry_target(std::string_view value);

struct LoggingContext {
  // The raw bytes of an environment variable; nothing when it is unset.
  std::function<std::optional<std::string>(const char* name)> get_env;
  // Log lines.
  std::shared_ptr<log::Sink> out;
  // Standard error: texts are written as given (line ends included).
  std::function<void(std::string_view)> err;
  // Builds the span layer for a telemetry target (exporter and its
  // threads); may throw SetupFailure. Empty: spans are not exported.
  std::function<std::shared_ptr<log::SpanLayer>(const TelemetryTarget& target, std::string_view service_name)>
      telemetry;
  // Makes the logger the process-wide default; false when one is already
  // installed.
  std::function<bool(std::shared_ptr<log::Logger>)> install_logger;
  // Installs the error-report theme (coloured or plain); false when it is
  // already installed.
  std::function<bool(bool coloured)> install_report_handler;

  static LoggingContext process();
};

// A failure of the set-up; its text is what the caller reports.
class SetupFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Builds the logger from the environment (colour, filter, span layer),
// writing the filter's complaints and the telemetry messages to `err`.
std::shared_ptr<log::Logger> build_client_side_logger(std::string_view filter_variable,
                                                      const std::optional<std::string>& telemetry_target,
                                                      std::string_view service_name, const LoggingContext& context);

// Builds the logger and installs it as the process-wide default; throws
// SetupFailure("failed to set global default subscriber") when one is
// already there.
void setup_client_side_logging(std::string_view filter_variable, const std::optional<std::string>& telemetry_target,
                               std::string_view service_name, const LoggingContext& context);

// The whole set-up: the error-report theme from `NO_COLOR`, then the logger
// with "LOGGING", the value of `OPENTELEMETRY` and the service name
// "QVO-CLIENT". Throws SetupFailure.
void run_logging_setup(const LoggingContext& context);

// Runs an initialiser at most once to its end. While one thread runs it,
// the others asking wait; when it throws, the exception goes to its caller
// and the cell stays empty, so the next caller runs it again.
class OnceCell {
 public:
  template <class Init>
  void ensure(Init&& init) {
    if (complete_.load(std::memory_order_acquire)) return;
    std::lock_guard lock(mutex_);
    if (complete_.load(std::memory_order_relaxed)) return;
    std::forward<Init>(init)();
    complete_.store(true, std::memory_order_release);
  }

  bool complete() const { return complete_.load(std::memory_order_acquire); }

 private:
  std::mutex mutex_;
  std::atomic<bool> complete_{false};
};

// The process's set-up cell.
OnceCell& logger_run_time();

// Installs the process-wide error-report theme; false when already
// installed.
bool install_report_theme(bool coloured);
// Whether error reports may carry colour codes (coloured until the set-up
// says otherwise).
bool error_reports_coloured();

// `qvor_enable_logging`: runs the set-up unless it is complete. A failure
// does not stop the caller: "Failed to initialize logging due to panic: "
// and the failure's report text go to standard error, and the next call
// tries again.
void enable_logging() noexcept;
void enable_logging(OnceCell& cell, const LoggingContext& context) noexcept;

}  // namespace qvo::client
