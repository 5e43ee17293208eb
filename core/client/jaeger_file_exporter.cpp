#include "core/client/jaeger_file_exporter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "core/base/number_text.h"

namespace qvo::client {
namespace {

// Spans arrive as valid UTF-8 (span_record), so only quotes, backslashes
// and control characters need escapes.
void append_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xf];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

std::int64_t unix_micros(std::chrono::system_clock::time_point time) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
  return micros < 0 ? 0 : static_cast<std::int64_t>(micros);
}

void append_tag(std::string& out, std::string_view key, const AttributeValue& value) {
  out += "{\"key\":";
  append_string(out, key);
  out += ",\"type\":";
  if (const auto* b = std::get_if<bool>(&value)) {
    out += "\"bool\",\"value\":";
    out += *b ? "true" : "false";
  } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
    out += "\"int64\",\"value\":";
    out += std::to_string(*i);
  } else if (const auto* d = std::get_if<double>(&value)) {
    out += "\"float64\",\"value\":";
    // JSON has no NaN or infinity.
    out += std::isfinite(*d) ? format_double(*d, NumberStyle::Debug) : std::string("null");
  } else {
    out += "\"string\",\"value\":";
    append_string(out, std::get<std::string>(value));
  }
  out += '}';
}

void append_span(std::string& out, const SpanRecord& span) {
  const std::string trace_id = hex_id(span.context.trace_id);
  const auto start = unix_micros(span.start);
  const auto end = unix_micros(span.end);
  out += "{\"duration\":";
  out += std::to_string(end > start ? end - start : 0);
  out += ",\"flags\":1,\"logs\":[";
  for (std::size_t i = 0; i < span.events.size(); ++i) {
    const auto& event = span.events[i];
    if (i > 0) out += ',';
    out += "{\"fields\":[";
    for (const auto& attribute : event.attributes) {
      append_tag(out, attribute.key, attribute.value);
      out += ',';
    }
    append_tag(out, "event", event.name);
    out += "],\"timestamp\":";
    out += std::to_string(unix_micros(event.time));
    out += '}';
  }
  out += "],\"operationName\":";
  append_string(out, span.name);
  out += ",\"processID\":\"p1\",\"references\":";
  const bool root =
      std::all_of(span.parent_span_id.begin(), span.parent_span_id.end(), [](std::uint8_t b) { return b == 0; });
  if (root) {
    out += "null";
  } else {
    out += "[{\"refType\":\"CHILD_OF\",\"spanID\":\"" + hex_id(span.parent_span_id) + "\",\"traceID\":\"" + trace_id +
           "\"}]";
  }
  out += ",\"spanID\":\"" + hex_id(span.context.span_id) + "\",\"startTime\":" + std::to_string(start) + ",\"tags\":[";
  bool first = true;
  auto separate = [&] {
    if (!first) out += ',';
    first = false;
  };
  for (const auto& attribute : span.attributes) {
    separate();
    append_tag(out, attribute.key, attribute.value);
  }
  if (span.error) {
    separate();
    append_tag(out, "error", true);
    separate();
    append_tag(out, "otel.status_code", std::string("ERROR"));
  }
  out += "],\"traceID\":\"" + trace_id + "\",\"warnings\":null}";
}

std::string system_reason(int error) { return std::error_code(error, std::generic_category()).message(); }

// Writes `data` into a new file `path`; false with `collided` when the name
// is taken, false with the failure in `failure` otherwise.
bool write_new_file(const std::filesystem::path& path, std::string_view data, bool& collided, std::string& failure) {
  collided = false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    if (errno == EEXIST) {
      collided = true;
      return false;
    }
    failure = fmt::format("cannot create the trace file {}: {}", path.string(), system_reason(errno));
    return false;
  }
  std::size_t written = 0;
  int write_error = 0;
  while (written < data.size()) {
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      write_error = errno;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  // Data that only reaches the disk at close time fails there (NFS, quotas).
  const int close_result = ::close(fd);
  const int close_error = close_result != 0 ? errno : 0;
  if (write_error == 0 && close_error == 0) return true;
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  failure = fmt::format("cannot write the trace file {}: {}", path.string(),
                        system_reason(write_error != 0 ? write_error : close_error));
  return false;
}

}  // namespace

std::string jaeger_json(const std::vector<SpanRecord>& spans, std::string_view service_name) {
  // Traces in order of first appearance; a batch is at most a few hundred
  // spans, and a trace usually one or two of them.
  std::vector<std::pair<std::array<std::uint8_t, 16>, std::vector<const SpanRecord*>>> traces;
  for (const auto& span : spans) {
    auto it = std::find_if(traces.begin(), traces.end(),
                           [&](const auto& trace) { return trace.first == span.context.trace_id; });
    if (it == traces.end()) {
      traces.emplace_back(span.context.trace_id, std::vector<const SpanRecord*>{});
      it = std::prev(traces.end());
    }
    it->second.push_back(&span);
  }
  std::string out = "{\"data\":[";
  for (std::size_t t = 0; t < traces.size(); ++t) {
    if (t > 0) out += ',';
    out += "{\"processes\":{\"p1\":{\"serviceName\":";
    append_string(out, service_name);
    out += ",\"tags\":[]}},\"spans\":[";
    for (std::size_t s = 0; s < traces[t].second.size(); ++s) {
      if (s > 0) out += ',';
      append_span(out, *traces[t].second[s]);
    }
    out += "],\"traceID\":\"" + hex_id(traces[t].first) + "\"}";
  }
  out += "]}";
  return out;
}

FileClock FileClock::system() {
  FileClock clock;
  clock.seconds = [] {
    return static_cast<std::int64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  };
  clock.wait_past = [](std::int64_t second) {
    std::this_thread::sleep_until(std::chrono::system_clock::time_point(std::chrono::seconds(second + 1)));
  };
  return clock;
}

JaegerFileExporter::JaegerFileExporter(std::filesystem::path directory, std::string file_prefix,
                                       std::string service_name, FileClock clock)
    : directory_(std::move(directory)),
      file_prefix_(std::move(file_prefix)),
      service_name_(std::move(service_name)),
      clock_(std::move(clock)) {}

std::optional<std::string> JaegerFileExporter::export_batch(const std::vector<SpanRecord>& spans) {
  if (spans.empty()) return std::nullopt;
  if (!directory_.empty()) {
    std::error_code error;
    std::filesystem::create_directories(directory_, error);
    if (error) return fmt::format("cannot create the trace directory {}: {}", directory_.string(), error.message());
  }
  const std::string json = jaeger_json(spans, service_name_);
  constexpr int kAttempts = 3;
  std::int64_t second = clock_.seconds();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const auto path = directory_ / fmt::format("{}-{}.json", file_prefix_, second);
    bool collided = false;
    std::string failure;
    if (write_new_file(path, json, collided, failure)) return std::nullopt;
    if (!collided) return failure;
    if (attempt + 1 == kAttempts) return fmt::format("cannot create the trace file {}: it exists", path.string());
    clock_.wait_past(second);
    second = clock_.seconds();
  }
  return std::nullopt;
}

}  // namespace qvo::client
