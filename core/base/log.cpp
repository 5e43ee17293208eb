#include "core/base/log.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>

#include "core/base/number_text.h"

namespace qvo::log {

// ---------------------------------------------------------------------------
// Levels and fields

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error:
      return "ERROR";
    case Level::Warn:
      return "WARN";
    case Level::Info:
      return "INFO";
    case Level::Debug:
      return "DEBUG";
    case Level::Trace:
      return "TRACE";
  }
  return "TRACE";
}

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Lower case, with "-" read as "_": header names and field names meet here.
std::string normalised_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) out += c == '-' ? '_' : ascii_lower(c);
  return out;
}

std::string_view filter_level_name(LevelFilter level) {
  switch (level) {
    case LevelFilter::Off:
      return "off";
    case LevelFilter::Error:
      return "error";
    case LevelFilter::Warn:
      return "warn";
    case LevelFilter::Info:
      return "info";
    case LevelFilter::Debug:
      return "debug";
    case LevelFilter::Trace:
      return "trace";
  }
  return "off";
}

void append_unicode_escape(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u{";
  if (c >= 0x10) out += kHex[c >> 4];
  out += kHex[c & 0xf];
  out += '}';
}

// Control characters never reach a log line raw: a value from a server
// could otherwise forge lines or send terminal escapes.
void append_escaped(std::string& out, std::string_view text, bool quoted) {
  if (quoted) out += '"';
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      case '"':
      case '\\':
        if (quoted) out += '\\';
        out += ch;
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          append_unicode_escape(out, c);
        } else {
          out += ch;
        }
    }
  }
  if (quoted) out += '"';
}

// The text a filter compares with a field value: the value itself, without
// quotes.
std::string plain_value(const FieldValue& value) {
  struct Visitor {
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    std::string operator()(std::uint64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const { return format_double(v, NumberStyle::Debug); }
    std::string operator()(const std::string& v) const { return v; }
    std::string operator()(const Shown& v) const { return v.text; }
  };
  return std::visit(Visitor{}, value);
}

void append_value(std::string& out, const FieldValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    append_escaped(out, *text, true);
  } else if (const auto* shown_text = std::get_if<Shown>(&value)) {
    append_escaped(out, shown_text->text, false);
  } else {
    out += plain_value(value);
  }
}

}  // namespace

bool is_secret_name(std::string_view name) {
  const std::string n = normalised_name(name);
  return n == "authorization" || n == "proxy_authorization" || n == "password" || n == "session_id";
}

Field detail::make_field(std::string_view name, FieldValue value) {
  if (is_secret_name(name)) return secret(name);
  return Field{std::string(name), std::move(value)};
}

Field secret(std::string_view name) { return Field{std::string(name), Shown{std::string(kRedacted)}}; }

Field headers(std::string_view name, const std::vector<std::pair<std::string, std::string>>& list) {
  std::string text = "{";
  bool first = true;
  for (const auto& [key, value] : list) {
    if (!first) text += ", ";
    first = false;
    append_escaped(text, key, true);
    text += ": ";
    if (is_secret_name(key)) {
      text += kRedacted;
    } else {
      append_escaped(text, value, true);
    }
  }
  text += '}';
  return Field{std::string(name), Shown{std::move(text)}};
}

// ---------------------------------------------------------------------------
// Trace context

namespace {

template <std::size_t N>
bool all_zero(const std::array<std::uint8_t, N>& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

template <std::size_t N>
void append_hex(std::string& out, const std::array<std::uint8_t, N>& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::uint8_t b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 0xf];
  }
}

}  // namespace

bool TraceContext::valid() const { return !all_zero(trace_id) && !all_zero(span_id); }

std::string TraceContext::traceparent() const {
  std::string out = "00-";
  append_hex(out, trace_id);
  out += '-';
  append_hex(out, span_id);
  out += "-01";
  return out;
}

// ---------------------------------------------------------------------------
// Filter

namespace {

constexpr std::string_view kBadLevel =
    "error parsing level filter: expected one of \"off\", \"error\", \"warn\", \"info\", \"debug\", \"trace\", "
    "or a number 0-5";
constexpr std::string_view kBadDirective = "invalid filter directive";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Splits at commas that are not inside brackets or braces, so that
// "[span{a,b}]=debug" stays one directive.
std::vector<std::string_view> split_top_level(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '[' || c == '{') {
      ++depth;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    } else if (c == separator && depth == 0) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(text.substr(start));
  return parts;
}

bool has_any_of(std::string_view s, std::string_view chars) { return s.find_first_of(chars) != std::string_view::npos; }

}  // namespace

struct FilterParser {
  static std::optional<LevelFilter> parse_level(std::string_view s) {
    if (s == "off" || s == "0") return LevelFilter::Off;
    if (s == "error" || s == "1") return LevelFilter::Error;
    if (s == "warn" || s == "2") return LevelFilter::Warn;
    if (s == "info" || s == "3") return LevelFilter::Info;
    if (s == "debug" || s == "4") return LevelFilter::Debug;
    if (s == "trace" || s == "5") return LevelFilter::Trace;
    return std::nullopt;
  }

  // Adds the directive to `filter`, or returns why it cannot be read.
  static std::optional<std::string_view> add(Filter& filter, std::string_view s) {
    if (auto level = parse_level(s)) {
      add_target(filter, Filter::TargetDirective{"", *level});
      return std::nullopt;
    }
    const std::size_t target_end = std::min(s.find_first_of("[="), s.size());
    const std::string_view target = s.substr(0, target_end);
    if (has_any_of(target, "]{}") || has_any_of(target, " \t")) return kBadDirective;
    std::string_view rest = s.substr(target_end);

    std::optional<Filter::SpanDirective> span;
    if (!rest.empty() && rest.front() == '[') {
      const std::size_t close = rest.find(']');
      if (close == std::string_view::npos) return kBadDirective;
      span.emplace();
      span->target = std::string(target);
      if (auto failure = parse_span(*span, rest.substr(1, close - 1))) return failure;
      rest = rest.substr(close + 1);
    }

    LevelFilter level = LevelFilter::Trace;
    if (!rest.empty()) {
      if (rest.front() != '=') return kBadDirective;
      auto parsed = parse_level(trim(rest.substr(1)));
      if (!parsed) return kBadLevel;
      level = *parsed;
    }
    if (span) {
      span->level = level;
      filter.spans_.push_back(std::move(*span));
      return std::nullopt;
    }
    if (target.empty()) return kBadDirective;
    add_target(filter, Filter::TargetDirective{std::string(target), level});
    return std::nullopt;
  }

  // "name", "name{field,field=value}", "{field}" or "" (any span).
  static std::optional<std::string_view> parse_span(Filter::SpanDirective& span, std::string_view inner) {
    const std::size_t brace = inner.find('{');
    const std::string_view name = trim(inner.substr(0, std::min(brace, inner.size())));
    if (has_any_of(name, "[]{}")) return kBadDirective;
    if (!name.empty()) span.span = std::string(name);
    if (brace == std::string_view::npos) return std::nullopt;
    if (inner.back() != '}') return kBadDirective;
    const std::string_view list = inner.substr(brace + 1, inner.size() - brace - 2);
    for (std::string_view item : split_top_level(list, ',')) {
      item = trim(item);
      if (item.empty()) continue;
      Filter::FieldMatch match;
      const std::size_t eq = item.find('=');
      match.name = std::string(trim(item.substr(0, std::min(eq, item.size()))));
      if (match.name.empty() || has_any_of(match.name, "[]{}")) return kBadDirective;
      if (eq != std::string_view::npos) {
        std::string_view value = trim(item.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        match.value = std::string(value);
      }
      span.fields.push_back(std::move(match));
    }
    return std::nullopt;
  }

  // A later directive for the same target replaces the earlier one.
  static void add_target(Filter& filter, Filter::TargetDirective directive) {
    for (auto& existing : filter.targets_) {
      if (existing.target == directive.target) {
        existing.level = directive.level;
        return;
      }
    }
    filter.targets_.push_back(std::move(directive));
  }
};

Filter Filter::parse(std::string_view text, std::vector<std::string>* complaints) {
  Filter filter;
  for (std::string_view part : split_top_level(text, ',')) {
    const std::string_view directive = trim(part);
    if (directive.empty()) continue;
    if (auto failure = FilterParser::add(filter, directive)) {
      if (complaints != nullptr) {
        complaints->push_back("ignoring `" + std::string(directive) + "`: " + std::string(*failure));
      }
    }
  }
  // Longest target first: the most specific directive decides.
  std::stable_sort(
      filter.targets_.begin(), filter.targets_.end(),
      [](const TargetDirective& a, const TargetDirective& b) { return a.target.size() > b.target.size(); });
  auto widen = [&](LevelFilter level) {
    if (static_cast<std::uint8_t>(level) > static_cast<std::uint8_t>(filter.max_level_)) filter.max_level_ = level;
  };
  for (const auto& d : filter.targets_) widen(d.level);
  for (const auto& d : filter.spans_) widen(d.level);
  return filter;
}

bool Filter::target_enabled(Level level, std::string_view target) const {
  for (const auto& d : targets_) {
    if (target.substr(0, d.target.size()) == d.target) return passes(level, d.level);
  }
  return false;
}

LevelFilter Filter::span_scope(const SpanData& span) const {
  LevelFilter scope = LevelFilter::Off;
  for (const auto& d : spans_) {
    if (std::string_view(span.target).substr(0, d.target.size()) != d.target) continue;
    if (d.span && *d.span != span.name) continue;
    const bool fields_match = std::all_of(d.fields.begin(), d.fields.end(), [&](const FieldMatch& m) {
      return std::any_of(span.fields.begin(), span.fields.end(), [&](const Field& f) {
        return f.name == m.name && (!m.value || plain_value(f.value) == *m.value);
      });
    });
    if (!fields_match) continue;
    if (static_cast<std::uint8_t>(d.level) > static_cast<std::uint8_t>(scope)) scope = d.level;
  }
  return scope;
}

std::vector<std::string> Filter::describe() const {
  std::vector<std::string> lines;
  for (const auto& d : targets_) {
    const std::string level(filter_level_name(d.level));
    lines.push_back(d.target.empty() ? level : d.target + "=" + level);
  }
  for (const auto& d : spans_) {
    std::string line = d.target + "[" + d.span.value_or("");
    if (!d.fields.empty()) {
      line += '{';
      for (std::size_t i = 0; i < d.fields.size(); ++i) {
        if (i > 0) line += ',';
        line += d.fields[i].name;
        if (d.fields[i].value) line += "=" + *d.fields[i].value;
      }
      line += '}';
    }
    line += "]=";
    line += filter_level_name(d.level);
    lines.push_back(std::move(line));
  }
  return lines;
}

// ---------------------------------------------------------------------------
// Lines

namespace {

constexpr std::string_view kReset = "\x1b[0m";

void paint(std::string& out, std::string_view style, std::string_view text, bool ansi) {
  if (!ansi) {
    out += text;
    return;
  }
  out += style;
  out += text;
  out += kReset;
}

constexpr std::string_view kDimmed = "\x1b[2m";
constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kItalic = "\x1b[3m";

std::string_view level_colour(Level level) {
  switch (level) {
    case Level::Error:
      return "\x1b[31m";
    case Level::Warn:
      return "\x1b[33m";
    case Level::Info:
      return "\x1b[32m";
    case Level::Debug:
      return "\x1b[34m";
    case Level::Trace:
      return "\x1b[35m";
  }
  return "";
}

// Days since 1970-01-01 to a proleptic Gregorian date.
void civil_from_days(std::int64_t z, std::int64_t& year, unsigned& month, unsigned& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

// RFC 3339 in UTC with microseconds: "2024-05-01T08:15:42.123456Z".
std::string format_time(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const std::int64_t micros = duration_cast<microseconds>(time.time_since_epoch()).count();
  std::int64_t seconds = micros / 1000000;
  std::int64_t fraction = micros % 1000000;
  if (fraction < 0) {
    fraction += 1000000;
    --seconds;
  }
  std::int64_t days = seconds / 86400;
  std::int64_t of_day = seconds % 86400;
  if (of_day < 0) {
    of_day += 86400;
    --days;
  }
  std::int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  civil_from_days(days, year, month, day);
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%06lldZ", static_cast<long long>(year),
                month, day, static_cast<long long>(of_day / 3600), static_cast<long long>(of_day / 60 % 60),
                static_cast<long long>(of_day % 60), static_cast<long long>(fraction));
  return buffer;
}

void append_fields(std::string& out, const std::vector<Field>& fields, bool ansi) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ' ';
    paint(out, kItalic, fields[i].name, ansi);
    paint(out, kDimmed, "=", ansi);
    append_value(out, fields[i].value);
  }
}

}  // namespace

Logger::Logger(Filter filter, std::shared_ptr<Sink> out, bool ansi, std::shared_ptr<SpanLayer> layer)
    : filter_(std::move(filter)), out_(std::move(out)), ansi_(ansi), layer_(std::move(layer)) {}

std::string Logger::format_line(const EventData& event, const std::vector<const SpanData*>& spans) const {
  std::string line;
  line.reserve(128);
  paint(line, kDimmed, format_time(event.time), ansi_);
  line += ' ';
  const std::string_view name = level_name(event.level);
  std::string padded(name.size() < 5 ? 5 - name.size() : 0, ' ');
  padded += name;
  paint(line, level_colour(event.level), padded, ansi_);
  line += ' ';
  for (const SpanData* span : spans) {
    paint(line, kBold, span->name, ansi_);
    if (!span->fields.empty()) {
      paint(line, kBold, "{", ansi_);
      append_fields(line, span->fields, ansi_);
      paint(line, kBold, "}", ansi_);
    }
    paint(line, kDimmed, ":", ansi_);
  }
  if (!spans.empty()) line += ' ';
  paint(line, kDimmed, event.target, ansi_);
  paint(line, kDimmed, ":", ansi_);
  line += ' ';
  append_escaped(line, event.message, false);
  if (!event.message.empty() && !event.fields.empty()) line += ' ';
  append_fields(line, event.fields, ansi_);
  line += '\n';
  return line;
}

namespace {

std::mutex& write_mutex() {
  static auto* mutex = new std::mutex;  // outlives every logging thread
  return *mutex;
}

class StdoutSink final : public Sink {
 public:
  void write(std::string_view line) override {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }
};

}  // namespace

void Logger::write_line(std::string_view line) const {
  if (!out_) return;
  std::lock_guard lock(write_mutex());
  out_->write(line);
}

std::shared_ptr<Sink> stdout_sink() { return std::make_shared<StdoutSink>(); }

// ---------------------------------------------------------------------------
// The process-wide logger

namespace {

struct Global {
  std::mutex mutex;
  std::shared_ptr<Logger> logger;
  bool installed = false;
};

Global& global() {
  static auto* g = new Global;  // never destroyed: threads may log during exit
  return *g;
}

std::shared_ptr<Logger> current_logger() {
  Global& g = global();
  std::lock_guard lock(g.mutex);
  return g.logger;
}

// Caller holds the global mutex.
void put_logger(Global& g, std::shared_ptr<Logger> logger) {
  const auto max = logger ? logger->filter().max_level() : LevelFilter::Off;
  g.logger = std::move(logger);
  detail::max_level.store(static_cast<std::uint8_t>(max), std::memory_order_relaxed);
}

}  // namespace

bool install_default(std::shared_ptr<Logger> logger) {
  Global& g = global();
  std::lock_guard lock(g.mutex);
  if (g.installed) return false;
  g.installed = true;
  put_logger(g, std::move(logger));
  return true;
}

ScopedLogger::ScopedLogger(std::shared_ptr<Logger> logger) {
  Global& g = global();
  std::lock_guard lock(g.mutex);
  previous_ = g.logger;
  put_logger(g, std::move(logger));
}

ScopedLogger::~ScopedLogger() {
  Global& g = global();
  std::lock_guard lock(g.mutex);
  put_logger(g, std::move(previous_));
}

// ---------------------------------------------------------------------------
// Spans and events

struct SpanState {
  SpanData data;
  LevelFilter scope = LevelFilter::Off;  // what span directives allow inside
  std::shared_ptr<Logger> logger;
};

namespace {

// The open, recorded spans of this thread, outermost first.
std::vector<SpanState*>& span_stack() {
  thread_local std::vector<SpanState*> stack;
  return stack;
}

bool enabled_by_scope(const std::vector<SpanState*>& stack, Level level) {
  return std::any_of(stack.begin(), stack.end(), [&](const SpanState* s) { return passes(level, s->scope); });
}

}  // namespace

void Span::open(Level level, std::string_view target, std::string_view name, std::vector<Field> fields) {
  try {
    auto logger = current_logger();
    if (!logger) return;
    auto& stack = span_stack();
    auto state = std::make_unique<SpanState>();
    state->data.level = level;
    state->data.target = std::string(target);
    state->data.name = std::string(name);
    state->data.fields = std::move(fields);
    state->scope = logger->filter().span_scope(state->data);
    const bool enabled =
        logger->filter().target_enabled(level, target) || passes(level, state->scope) || enabled_by_scope(stack, level);
    if (!enabled) return;
    state->data.start = std::chrono::system_clock::now();
    const SpanData* parent = stack.empty() ? nullptr : &stack.back()->data;
    if (parent != nullptr) state->data.parent_span_id = parent->context.span_id;
    if (SpanLayer* layer = logger->layer()) layer->on_start(state->data, parent);
    state->logger = std::move(logger);
    stack.push_back(state.get());
    state_ = state.release();
  } catch (...) {
    // Logging never fails the work it describes.
  }
}

Span::~Span() {
  if (state_ == nullptr) return;
  std::unique_ptr<SpanState> state(state_);
  auto& stack = span_stack();
  const auto it = std::find(stack.rbegin(), stack.rend(), state.get());
  if (it != stack.rend()) stack.erase(std::next(it).base());
  try {
    if (SpanLayer* layer = state->logger->layer()) {
      state->data.end = std::chrono::system_clock::now();
      layer->on_end(std::move(state->data));
    }
  } catch (...) {
  }
}

void detail::dispatch(Level level, std::string_view target, std::string_view message, std::vector<Field> fields) {
  try {
    auto logger = current_logger();
    if (!logger) return;
    auto& stack = span_stack();
    if (!logger->filter().target_enabled(level, target) && !enabled_by_scope(stack, level)) return;
    EventData event{std::chrono::system_clock::now(), level, std::string(target), std::string(message),
                    std::move(fields)};
    std::vector<const SpanData*> spans;
    spans.reserve(stack.size());
    for (const SpanState* s : stack) spans.push_back(&s->data);
    logger->write_line(logger->format_line(event, spans));
    if (SpanLayer* layer = logger->layer(); layer != nullptr && !stack.empty()) {
      layer->on_event(stack.back()->data, std::move(event));
    }
  } catch (...) {
  }
}

TraceContext current_trace_context() {
  const auto& stack = span_stack();
  return stack.empty() ? TraceContext{} : stack.back()->data.context;
}

std::vector<std::pair<std::string, std::string>> trace_headers() {
  std::vector<std::pair<std::string, std::string>> out;
  const TraceContext context = current_trace_context();
  if (context.valid()) out.emplace_back("traceparent", context.traceparent());
  return out;
}

std::vector<std::string> span_trace() {
  std::vector<std::string> out;
  const auto& stack = span_stack();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    const SpanData& span = (*it)->data;
    std::string entry = span.target + "::" + span.name;
    if (!span.fields.empty()) {
      entry += '{';
      append_fields(entry, span.fields, false);
      entry += '}';
    }
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace qvo::log
