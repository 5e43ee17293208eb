// Span export into Jaeger JSON trace files: each batch becomes one file
// "<prefix>-<seconds since the Unix epoch>.json" in a directory, holding
// {"data": [trace, ...]}, one trace per trace identifier with its spans and
// the one process "p1" named by the service name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/client/telemetry.h"

namespace qvo::client {

// The Jaeger JSON document of one batch. Traces come in the order their
// first span appears in the batch, spans in batch order. Per span:
// "traceID", "spanID" (lower-case hexadecimal), "operationName",
// "startTime" and "duration" in microseconds, "flags" 1, "processID" "p1",
// "references" (a "CHILD_OF" reference to the parent, null for a root),
// "tags" ({"key", "type", "value"}: types "bool", "int64", "float64",
// "string"; a span with an error logged in it also has "error" true and
// "otel.status_code" "ERROR"), "logs" (one per event: "timestamp" in
// microseconds and "fields", the event's attributes and "event" with its
// name), "warnings" null. Keys are written in alphabetical order.
std::string jaeger_json(const std::vector<SpanRecord>& spans, std::string_view service_name);

// The clock that names the files.
struct FileClock {
  // Whole seconds since the Unix epoch.
  std::function<std::int64_t()> seconds;
  // Returns once `seconds()` gives more than `second`.
  std::function<void(std::int64_t second)> wait_past;

  static FileClock system();
};

class JaegerFileExporter final : public SpanExporter {
 public:
  // `directory` may be empty: the files go to the working directory.
  JaegerFileExporter(std::filesystem::path directory, std::string file_prefix, std::string service_name,
                     FileClock clock = FileClock::system());

  // Creates the directory (with its parents) when it is missing, then the
  // file. A file of that name is never overwritten: the export waits for
  // the next second and takes its name, a few times at most. A file that
  // cannot be written completely (write, flush or close failing) is
  // removed and the failure reported.
  std::optional<std::string> export_batch(const std::vector<SpanRecord>& spans) override;

 private:
  std::filesystem::path directory_;
  std::string file_prefix_;
  std::string service_name_;
  FileClock clock_;
};

}  // namespace qvo::client
