#include "core/client/telemetry.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <random>
#include <utility>

#include <fmt/format.h>

#include "core/base/utf8.h"
#include "core/client/jaeger_file_exporter.h"
#include "core/client/otlp_exporter.h"

namespace qvo::client {
namespace {

AttributeValue attribute_value(const log::FieldValue& value) {
  struct Visitor {
    AttributeValue operator()(bool v) const { return v; }
    AttributeValue operator()(std::int64_t v) const { return v; }
    AttributeValue operator()(std::uint64_t v) const {
      if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(v);
      }
      return std::to_string(v);
    }
    AttributeValue operator()(double v) const { return v; }
    AttributeValue operator()(const std::string& v) const { return utf8_lossy(v); }
    AttributeValue operator()(const log::Shown& v) const { return utf8_lossy(v.text); }
  };
  return std::visit(Visitor{}, value);
}

// The attributes in order, the first `limit` kept.
void add_attribute(std::vector<Attribute>& out, std::uint32_t& dropped, std::size_t limit, std::string_view key,
                   AttributeValue value) {
  if (out.size() >= limit) {
    ++dropped;
    return;
  }
  out.push_back(Attribute{utf8_lossy(key), std::move(value)});
}

template <std::size_t N>
std::string hex(const std::array<std::uint8_t, N>& id) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * N);
  for (std::uint8_t b : id) {
    out += kHex[b >> 4];
    out += kHex[b & 0xf];
  }
  return out;
}

// Random identifiers, never all zero (zero means "none"). One generator per
// thread, seeded from the system's entropy.
template <std::size_t N>
void random_id(std::array<std::uint8_t, N>& id) {
  thread_local std::mt19937_64 generator = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }();
  for (;;) {
    for (std::size_t i = 0; i < N; i += 8) {
      std::uint64_t word = generator();
      for (std::size_t k = i; k < std::min(N, i + 8); ++k) {
        id[k] = static_cast<std::uint8_t>(word);
        word >>= 8;
      }
    }
    if (std::any_of(id.begin(), id.end(), [](std::uint8_t b) { return b != 0; })) return;
  }
}

constexpr std::string_view kReportPrefix = "OpenTelemetry trace error occurred. ";

}  // namespace

std::string hex_id(const std::array<std::uint8_t, 16>& id) { return hex(id); }
std::string hex_id(const std::array<std::uint8_t, 8>& id) { return hex(id); }

SpanRecord span_record(const log::SpanData& span, const SpanLimits& limits) {
  SpanRecord out;
  out.context = span.context;
  out.parent_span_id = span.parent_span_id;
  out.name = utf8_lossy(span.name);
  out.start = span.start;
  out.end = span.end;
  out.error = span.error_logged;
  out.dropped_events = span.dropped_events;
  add_attribute(out.attributes, out.dropped_attributes, limits.attributes_per_span, "code.namespace",
                utf8_lossy(span.target));
  for (const auto& field : span.fields) {
    add_attribute(out.attributes, out.dropped_attributes, limits.attributes_per_span, field.name,
                  attribute_value(field.value));
  }
  out.events.reserve(std::min(span.events.size(), limits.events_per_span));
  for (const auto& event : span.events) {
    if (out.events.size() >= limits.events_per_span) {
      ++out.dropped_events;
      continue;
    }
    EventRecord record;
    record.time = event.time;
    record.name = utf8_lossy(event.message.empty() ? event.target : event.message);
    add_attribute(record.attributes, record.dropped_attributes, limits.attributes_per_event, "level",
                  std::string(log::level_name(event.level)));
    add_attribute(record.attributes, record.dropped_attributes, limits.attributes_per_event, "target",
                  utf8_lossy(event.target));
    for (const auto& field : event.fields) {
      add_attribute(record.attributes, record.dropped_attributes, limits.attributes_per_event, field.name,
                    attribute_value(field.value));
    }
    out.events.push_back(std::move(record));
  }
  return out;
}

// ---------------------------------------------------------------------------
// The layer

TelemetryLayer::TelemetryLayer(std::unique_ptr<SpanExporter> exporter, SpanLimits limits, BatchSettings batch,
                               TelemetryReport report)
    : exporter_(std::move(exporter)), limits_(limits), batch_(batch), report_(std::move(report)), worker_([this] {
        run();
      }) {}

TelemetryLayer::~TelemetryLayer() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void TelemetryLayer::on_start(log::SpanData& span, const log::SpanData* parent) {
  if (parent != nullptr && parent->context.valid()) {
    span.context.trace_id = parent->context.trace_id;
  } else {
    random_id(span.context.trace_id);
  }
  random_id(span.context.span_id);
}

void TelemetryLayer::on_event(log::SpanData& span, log::EventData event) {
  if (event.level == log::Level::Error) span.error_logged = true;
  if (span.events.size() >= limits_.events_per_span) {
    if (span.dropped_events < std::numeric_limits<std::uint32_t>::max()) ++span.dropped_events;
    return;
  }
  span.events.push_back(std::move(event));
}

void TelemetryLayer::on_end(log::SpanData span) {
  // A span the layer never started (another layer's, or one opened before
  // this layer was installed) has no context to export under.
  if (!span.context.valid()) return;
  bool full_batch = false;
  {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= batch_.max_queue) {
      ++dropped_;
      return;
    }
    queue_.push_back(std::move(span));
    full_batch = queue_.size() >= batch_.max_batch;
  }
  if (full_batch) wake_.notify_one();
}

void TelemetryLayer::flush() {
  std::unique_lock lock(mutex_);
  const std::uint64_t ticket = ++flush_asked_;
  wake_.notify_one();
  flushed_.wait(lock, [&] { return flush_done_ >= ticket || stop_; });
}

std::vector<log::SpanData> TelemetryLayer::take_batch() {
  const std::size_t count = std::min(queue_.size(), batch_.max_batch);
  std::vector<log::SpanData> batch;
  batch.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    batch.push_back(std::move(queue_.front()));
    queue_.pop_front();
  }
  return batch;
}

void TelemetryLayer::send(std::vector<log::SpanData> batch) {
  // Reporting may fail too (a closed standard error); the worker goes on.
  try {
    std::vector<SpanRecord> records;
    records.reserve(batch.size());
    for (const auto& span : batch) records.push_back(span_record(span, limits_));
    batch.clear();
    if (auto failure = exporter_->export_batch(records)) report_(std::string(kReportPrefix) + *failure + "\n");
  } catch (const std::exception& e) {
    try {
      report_(std::string(kReportPrefix) + e.what() + "\n");
    } catch (...) {
    }
  } catch (...) {
  }
}

void TelemetryLayer::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto deadline = std::chrono::steady_clock::now() + batch_.delay;
    wake_.wait_until(lock, deadline,
                     [&] { return stop_ || flush_asked_ > flush_done_ || queue_.size() >= batch_.max_batch; });
    if (stop_) break;
    // A flush takes everything that waits, in batches; otherwise one batch
    // goes when it is full or the delay has passed.
    const std::uint64_t flushing = flush_asked_;
    do {
      auto batch = take_batch();
      const std::uint64_t dropped = std::exchange(dropped_, 0);
      lock.unlock();
      if (!batch.empty()) send(std::move(batch));
      if (dropped > 0) {
        try {
          report_(fmt::format("{}{} spans dropped: the export queue was full\n", kReportPrefix, dropped));
        } catch (...) {
        }
      }
      lock.lock();
    } while (flushing > flush_done_ && !queue_.empty() && !stop_);
    if (flushing > flush_done_) {
      flush_done_ = flushing;
      flushed_.notify_all();
    }
  }
  flushed_.notify_all();
}

// ---------------------------------------------------------------------------
// The set-up's factory

std::shared_ptr<TelemetryLayer> make_telemetry_layer(const TelemetryTarget& target, std::string_view service_name,
                                                     TelemetryReport report) {
  if (target.kind == TelemetryTarget::Kind::Otlp) {
    auto exporter = OtlpExporter::make(target.location, std::string(service_name));
    if (!exporter) throw SetupFailure("Can build exporter: " + exporter.error());
    SpanLimits limits;
    limits.events_per_span = 16;
    limits.attributes_per_span = 16;
    return std::make_shared<TelemetryLayer>(std::move(*exporter), limits, BatchSettings{}, std::move(report));
  }
  std::string prefix(service_name);
  for (char& c : prefix) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  auto exporter = std::make_unique<JaegerFileExporter>(std::filesystem::path(target.location), std::move(prefix),
                                                       std::string(service_name));
  return std::make_shared<TelemetryLayer>(std::move(exporter), SpanLimits{}, BatchSettings{}, std::move(report));
}

}  // namespace qvo::client
