// Span export of the client core. The span layer gives every recorded span
// a trace context (random identifiers, a child keeps its parent's trace)
// and hands finished spans to one background worker, which collects them
// into batches and passes each batch to an exporter: OTLP over gRPC
// (otlp_exporter.h) or Jaeger JSON trace files (jaeger_file_exporter.h).
//
// The worker is the telemetry runtime of the process: it starts with the
// layer, which the logging set-up builds only when `OPENTELEMETRY` names a
// target, and the installed layer lives as long as the process. Nothing
// flushes it at exit: spans still waiting for their batch when the process
// ends are lost.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "core/base/log.h"
#include "core/client/logging.h"

namespace qvo::client {

// ---------------------------------------------------------------------------
// Spans as the exporters write them

using AttributeValue = std::variant<bool, std::int64_t, double, std::string>;

struct Attribute {
  std::string key;
  AttributeValue value;
  bool operator==(const Attribute&) const = default;
};

struct EventRecord {
  std::chrono::system_clock::time_point time;
  std::string name;
  std::vector<Attribute> attributes;
  std::uint32_t dropped_attributes = 0;
};

struct SpanRecord {
  log::TraceContext context;
  std::array<std::uint8_t, 8> parent_span_id{};  // zero for a root span
  std::string name;
  std::chrono::system_clock::time_point start;
  std::chrono::system_clock::time_point end;
  std::vector<Attribute> attributes;
  std::uint32_t dropped_attributes = 0;
  std::vector<EventRecord> events;
  std::uint32_t dropped_events = 0;
  // An error was logged inside the span: its status is "error".
  bool error = false;
};

// How much of a span is kept; what goes over a limit is counted as dropped.
struct SpanLimits {
  std::size_t events_per_span = 128;
  std::size_t attributes_per_span = 128;
  std::size_t attributes_per_event = 128;
};

// The export form of a finished span. Span attributes are "code.namespace"
// (the target) and the span's fields; event attributes "level", "target"
// and the event's fields; an event is named by its message. Texts become
// valid UTF-8 (invalid bytes as U+FFFD); an unsigned value past the signed
// 64-bit range becomes its decimal text.
SpanRecord span_record(const log::SpanData& span, const SpanLimits& limits);

// Lower-case hexadecimal of identifiers, as trace formats print them.
std::string hex_id(const std::array<std::uint8_t, 16>& id);
std::string hex_id(const std::array<std::uint8_t, 8>& id);

// ---------------------------------------------------------------------------
// Exporters and the layer

// Writes one batch of finished spans; called on the worker thread only.
class SpanExporter {
 public:
  virtual ~SpanExporter() = default;
  // Nothing when the batch went out; the failure's text otherwise.
  virtual std::optional<std::string> export_batch(const std::vector<SpanRecord>& spans) = 0;
};

// When the worker sends a batch: as soon as `max_batch` spans wait, or
// `delay` after the previous round. Spans that find `max_queue` spans
// waiting are dropped.
struct BatchSettings {
  std::size_t max_queue = 2048;
  std::size_t max_batch = 512;
  std::chrono::milliseconds delay{5000};
};

// Receives an export failure's text, with its line end, on the worker
// thread (the process's standard error).
using TelemetryReport = std::function<void(std::string_view)>;

class TelemetryLayer final : public log::SpanLayer {
 public:
  // Starts the worker thread.
  TelemetryLayer(std::unique_ptr<SpanExporter> exporter, SpanLimits limits, BatchSettings batch,
                 TelemetryReport report);
  // Stops and joins the worker; spans not exported yet are dropped.
  ~TelemetryLayer() override;
  TelemetryLayer(const TelemetryLayer&) = delete;
  TelemetryLayer& operator=(const TelemetryLayer&) = delete;

  void on_start(log::SpanData& span, const log::SpanData* parent) override;
  void on_event(log::SpanData& span, log::EventData event) override;
  void on_end(log::SpanData span) override;

  // Exports every span that ended before the call and returns once the
  // exporter is done with them. For tests and tools: the process itself
  // never flushes.
  void flush();

  const SpanLimits& limits() const { return limits_; }

 private:
  void run();
  // Takes up to one batch off the queue; caller holds the mutex.
  std::vector<log::SpanData> take_batch();
  void send(std::vector<log::SpanData> batch);

  std::unique_ptr<SpanExporter> exporter_;
  SpanLimits limits_;
  BatchSettings batch_;
  TelemetryReport report_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable flushed_;
  std::deque<log::SpanData> queue_;
  std::uint64_t dropped_ = 0;
  std::uint64_t flush_asked_ = 0;
  std::uint64_t flush_done_ = 0;
  bool stop_ = false;
  std::thread worker_;  // last: starts after everything above exists
};

// The span layer for a telemetry target, as the logging set-up installs
// it. "otlp": OTLP over gRPC without TLS to the target's address, at most
// 16 events and 16 attributes per span, resource attribute "service.name"
// and instrumentation scope named `service_name`. "file": Jaeger JSON
// trace files in the target's directory, named by the lower-cased service
// name, "-", the seconds since the Unix epoch and ".json". Throws
// SetupFailure("Can build exporter: ...") for an address that cannot be
// used.
std::shared_ptr<TelemetryLayer> make_telemetry_layer(const TelemetryTarget& target, std::string_view service_name,
                                                     TelemetryReport report);

}  // namespace qvo::client
