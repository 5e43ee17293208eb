// Structured logging of the core side: events and spans.
//
// An event has a level, a target (the module path of the code that logs),
// a message and named fields. A span names a step ("connect",
// "get_feature_description", ...); while it lives, it is the current span
// of its thread, and every line logged inside it shows the chain of
// enclosing spans with their fields. A process-wide filter decides for
// everything: an event or span it rejects reaches neither the log lines
// nor a span exporter.
//
// When nothing is switched on, a log statement costs one relaxed atomic
// load and a branch: the macros test the level first and evaluate their
// arguments only when it can pass.
//
//   constexpr std::string_view kTarget = "qvo::client::interceptor";
//   auto span = QVO_SPAN(log::Level::Info, kTarget, "connect", log::field("host", host));
//   QVO_INFO(kTarget, "got an error?", log::field("status", log::shown(text)));
//
// Secrets never leave through here: fields whose name says secret
// ("authorization", "proxy-authorization", "password", "session_id") and
// fields made with `secret` are masked when the field is made, before any
// output or exporter sees them; header lists given as `headers` mask the
// same names.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace qvo::log {

enum class Level : std::uint8_t { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// A level threshold; Off lets nothing through. Its numbers continue those
// of Level, so "level <= threshold" is the test everywhere.
enum class LevelFilter : std::uint8_t { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
std::string_view level_name(Level level);

inline bool passes(Level level, LevelFilter threshold) {
  return static_cast<std::uint8_t>(level) <= static_cast<std::uint8_t>(threshold);
}

namespace detail {
// The most verbose level the installed filter can let through anywhere.
inline std::atomic<std::uint8_t> max_level{0};
}  // namespace detail

// The call-site test: false means nothing at this level can be logged.
inline bool level_enabled(Level level) noexcept {
  return static_cast<std::uint8_t>(level) <= detail::max_level.load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// Fields

// Text shown as it is, without quotes (a value's display form); plain
// strings are shown quoted and escaped.
struct Shown {
  std::string text;
  bool operator==(const Shown&) const = default;
};
inline Shown shown(std::string text) { return Shown{std::move(text)}; }

using FieldValue = std::variant<bool, std::int64_t, std::uint64_t, double, std::string, Shown>;

struct Field {
  std::string name;
  FieldValue value;
};

// What a masked value shows.
inline constexpr std::string_view kRedacted = "<redacted>";

// True for names whose values are secrets: "authorization",
// "proxy-authorization", "password", "session_id" and "session-id", in any
// letter case.
bool is_secret_name(std::string_view name);

namespace detail {
Field make_field(std::string_view name, FieldValue value);
}  // namespace detail

template <class T>
Field field(std::string_view name, T&& value) {
  using V = std::remove_cv_t<std::remove_reference_t<T>>;
  if constexpr (std::is_same_v<V, bool>) {
    return detail::make_field(name, FieldValue(std::in_place_type<bool>, value));
  } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
    return detail::make_field(name, FieldValue(std::in_place_type<std::int64_t>, value));
  } else if constexpr (std::is_integral_v<V>) {
    return detail::make_field(name, FieldValue(std::in_place_type<std::uint64_t>, value));
  } else if constexpr (std::is_floating_point_v<V>) {
    return detail::make_field(name, FieldValue(std::in_place_type<double>, value));
  } else if constexpr (std::is_same_v<V, Shown>) {
    return detail::make_field(name, FieldValue(std::forward<T>(value)));
  } else {
    static_assert(std::is_convertible_v<const T&, std::string_view>, "field value of an unsupported type");
    return detail::make_field(name, FieldValue(std::in_place_type<std::string>, std::string_view(value)));
  }
}

// A field whose value never shows, whatever its name.
Field secret(std::string_view name);

// A header list as one field, {"name": "value", ...}, the values of secret
// header names masked.
Field headers(std::string_view name, const std::vector<std::pair<std::string, std::string>>& list);

// ---------------------------------------------------------------------------
// Events and spans as a span exporter sees them

// W3C trace context of a span; all-zero identifiers mean "none".
struct TraceContext {
  std::array<std::uint8_t, 16> trace_id{};
  std::array<std::uint8_t, 8> span_id{};

  bool valid() const;
  // "00-" trace id "-" span id "-01", lower-case hex (every span is sampled).
  std::string traceparent() const;
};

struct EventData {
  std::chrono::system_clock::time_point time;
  Level level = Level::Info;
  std::string target;
  std::string message;
  std::vector<Field> fields;
};

struct SpanData {
  Level level = Level::Info;
  std::string target;
  std::string name;
  std::vector<Field> fields;
  std::chrono::system_clock::time_point start;
  std::chrono::system_clock::time_point end;  // set when the span closes
  // Given by the span layer when it records the span; invalid otherwise.
  TraceContext context;
  std::array<std::uint8_t, 8> parent_span_id{};  // zero for a root span
  // Events of this span, as far as the span layer keeps them.
  std::vector<EventData> events;
  // Kept by the span layer: events it counted but did not keep (over its
  // limit), and whether an error was logged directly inside the span.
  std::uint32_t dropped_events = 0;
  bool error_logged = false;
};

// Receives every span and event that passes the filter, for export.
// `on_start` runs when a span opens and may give it a trace context
// (`parent` is the enclosing span, if any); `on_event` gets each event
// logged directly inside an open span, to keep in `span.events` as far as
// the layer's limits allow; `on_end` gets the finished span. All run on
// the application's thread: a layer hands the work to its own threads.
class SpanLayer {
 public:
  virtual ~SpanLayer() = default;
  virtual void on_start(SpanData& span, const SpanData* parent) = 0;
  virtual void on_event(SpanData& span, EventData event) = 0;
  virtual void on_end(SpanData span) = 0;
};

// ---------------------------------------------------------------------------
// Filter

// Which targets, levels and spans pass. Built from directives:
//   "info"                 everything at info and above
//   "qvo::client=debug"    targets that start with "qvo::client"
//   "qvo::client"          the same at every level
//   "[connect]=trace"      everything inside spans named "connect"
//   "qvo[connect{host}]=trace", "[{user=admin}]=debug"
//                          spans of a target, with fields (and values)
// Levels: off, error, warn, info, debug, trace, or 0 to 5. The most
// specific target wins; a span directive lets through what it allows
// inside the matching span, in addition.
class Filter {
 public:
  // Lets nothing through.
  Filter() = default;

  // Reads a comma-separated list of directives (commas inside brackets and
  // braces belong to the directive). Directives that cannot be read are
  // skipped; each gets a line "ignoring `<directive>`: <reason>" in
  // `complaints` when given.
  static Filter parse(std::string_view text, std::vector<std::string>* complaints = nullptr);

  LevelFilter max_level() const { return max_level_; }

  // Target directives only.
  bool target_enabled(Level level, std::string_view target) const;
  // The threshold that span directives grant inside `span`; Off when none
  // matches.
  LevelFilter span_scope(const SpanData& span) const;

  // One line per directive, as understood; for tests and diagnostics.
  std::vector<std::string> describe() const;

 private:
  struct FieldMatch {
    std::string name;
    std::optional<std::string> value;
  };
  struct TargetDirective {
    std::string target;
    LevelFilter level = LevelFilter::Off;
  };
  struct SpanDirective {
    std::string target;
    std::optional<std::string> span;
    std::vector<FieldMatch> fields;
    LevelFilter level = LevelFilter::Off;
  };
  friend struct FilterParser;

  std::vector<TargetDirective> targets_;  // most specific first
  std::vector<SpanDirective> spans_;
  LevelFilter max_level_ = LevelFilter::Off;
};

// ---------------------------------------------------------------------------
// Output

// Where log lines go; `write` gets one whole line with its line end and may
// be called from any thread (the logger serialises the calls).
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(std::string_view line) = 0;
};

// Standard output, flushed after each line.
std::shared_ptr<Sink> stdout_sink();

// The installed stack: the filter, the line formatter and an optional span
// layer.
class Logger {
 public:
  Logger(Filter filter, std::shared_ptr<Sink> out, bool ansi, std::shared_ptr<SpanLayer> layer = nullptr);

  const Filter& filter() const { return filter_; }
  bool ansi() const { return ansi_; }
  SpanLayer* layer() const { return layer_.get(); }

  // One log line: time stamp, level, the enclosing spans with their fields,
  // target, message and fields.
  std::string format_line(const EventData& event, const std::vector<const SpanData*>& spans) const;

  void write_line(std::string_view line) const;

 private:
  Filter filter_;
  std::shared_ptr<Sink> out_;
  bool ansi_;
  std::shared_ptr<SpanLayer> layer_;
};

// Makes `logger` the process-wide default. Only the first call succeeds;
// later ones return false and change nothing.
bool install_default(std::shared_ptr<Logger> logger);

// Puts `logger` in place for the life of the object and then restores what
// was there. Process-wide, seen by every thread at once: for tests and
// tools, never for library code.
class ScopedLogger {
 public:
  explicit ScopedLogger(std::shared_ptr<Logger> logger);
  ~ScopedLogger();
  ScopedLogger(const ScopedLogger&) = delete;
  ScopedLogger& operator=(const ScopedLogger&) = delete;

 private:
  std::shared_ptr<Logger> previous_;
};

// ---------------------------------------------------------------------------
// Logging

namespace detail {
void dispatch(Level level, std::string_view target, std::string_view message, std::vector<Field> fields);
}  // namespace detail

template <class... F>
void emit(Level level, std::string_view target, std::string_view message, F&&... fields) {
  std::vector<Field> list;
  list.reserve(sizeof...(F));
  (list.push_back(std::forward<F>(fields)), ...);
  detail::dispatch(level, target, message, std::move(list));
}

struct SpanState;

// A step of work: current span of its thread from construction to
// destruction. Spans end in the reverse order of their start on the thread
// that made them; a span cannot move.
class Span {
 public:
  // A span that records nothing (disabled).
  Span() noexcept = default;

  template <class... F>
  Span(Level level, std::string_view target, std::string_view name, F&&... fields) {
    std::vector<Field> list;
    list.reserve(sizeof...(F));
    (list.push_back(std::forward<F>(fields)), ...);
    open(level, target, name, std::move(list));
  }

  ~Span();
  Span(const Span&) = delete;
  Span& operator=(const Span&) = delete;

  // False when the filter rejected the span.
  bool recording() const { return state_ != nullptr; }

 private:
  void open(Level level, std::string_view target, std::string_view name, std::vector<Field> fields);
  SpanState* state_ = nullptr;  // owned; the type lives in log.cpp
};

// The trace context of the innermost open span of this thread; invalid when
// there is none or no span layer recorded it.
TraceContext current_trace_context();

// The trace-context headers to send with a request made inside the current
// span: "traceparent" when the current span has a trace context, nothing
// otherwise. Callers add each only when the request has no header of that
// name yet.
std::vector<std::pair<std::string, std::string>> trace_headers();

// The open spans of this thread, innermost first, each as
// "target::name{field=value ...}"; error reports show it as their context.
std::vector<std::string> span_trace();

}  // namespace qvo::log

#define QVO_EVENT(level, target, ...)                                                       \
  do {                                                                                      \
    if (::qvo::log::level_enabled(level)) ::qvo::log::emit((level), (target), __VA_ARGS__); \
  } while (false)
#define QVO_ERROR(target, ...) QVO_EVENT(::qvo::log::Level::Error, target, __VA_ARGS__)
#define QVO_WARN(target, ...) QVO_EVENT(::qvo::log::Level::Warn, target, __VA_ARGS__)
#define QVO_INFO(target, ...) QVO_EVENT(::qvo::log::Level::Info, target, __VA_ARGS__)
#define QVO_DEBUG(target, ...) QVO_EVENT(::qvo::log::Level::Debug, target, __VA_ARGS__)
#define QVO_TRACE(target, ...) QVO_EVENT(::qvo::log::Level::Trace, target, __VA_ARGS__)

// auto span = QVO_SPAN(level, target, "name", fields...);
#define QVO_SPAN(level, target, ...) \
  (::qvo::log::level_enabled(level) ? ::qvo::log::Span((level), (target), __VA_ARGS__) : ::qvo::log::Span())
