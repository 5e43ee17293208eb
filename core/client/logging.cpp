#include "core/client/logging.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <vector>

#include "core/base/utf8.h"
#include "core/client/telemetry.h"
#include "core/conversions/serializable_error.h"

namespace qvo::client {
namespace {

constexpr std::string_view kServiceName = "QVO-CLIENT";

// The variable's value when it is set to text; unset and non-text values
// count alike.
std::optional<std::string> text_variable(const LoggingContext& context, const char* name) {
  auto value = context.get_env(name);
  if (!value || !is_valid_utf8(*value)) return std::nullopt;
  return value;
}

std::string ascii_lowercase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::atomic<int>& report_theme() {
  // 0: not installed, 1: coloured, 2: plain.
  static std::atomic<int> theme{0};
  return theme;
}

void write_stderr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::optional<TelemetryTarget> read_telemetry_target(std::string_view value) {
  constexpr std::string_view kOtlp = "otlp://";
  constexpr std::string_view kFile = "file://";
  if (value.size() < kOtlp.size()) return std::nullopt;
  if (value.substr(0, kOtlp.size()) == kOtlp) {
    std::string endpoint;
    std::size_t from = 0;
    for (std::size_t at = value.find(kOtlp); at != std::string_view::npos; at = value.find(kOtlp, from)) {
      endpoint.append(value.substr(from, at - from));
      endpoint += "http://";
      from = at + kOtlp.size();
    }
    endpoint.append(value.substr(from));
    return TelemetryTarget{TelemetryTarget::Kind::Otlp, std::move(endpoint)};
  }
  if (value.substr(0, kFile.size()) == kFile) {
    return TelemetryTarget{TelemetryTarget::Kind::File, std::string(value.substr(kFile.size()))};
  }
  return std::nullopt;
}

LoggingContext LoggingContext::process() {
  LoggingContext context;
  context.get_env = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  context.out = log::stdout_sink();
  context.err = write_stderr;
  context.telemetry = [](const TelemetryTarget& target,
                         std::string_view service_name) -> std::shared_ptr<log::SpanLayer> {
    try {
      return make_telemetry_layer(target, service_name, write_stderr);
    } catch (const std::system_error&) {
      // The worker thread could not start: logging goes on without export.
      return nullptr;
    }
  };
  context.install_logger = [](std::shared_ptr<log::Logger> logger) { return log::install_default(std::move(logger)); };
  context.install_report_handler = [](bool coloured) { return install_report_theme(coloured); };
  return context;
}

std::shared_ptr<log::Logger> build_client_side_logger(std::string_view filter_variable,
                                                      const std::optional<std::string>& telemetry_target,
                                                      std::string_view service_name, const LoggingContext& context) {
  // Log lines lose their colours only for a non-empty NO_COLOR (error
  // reports already for an empty one).
  const auto no_color = text_variable(context, "NO_COLOR");
  const bool ansi = !no_color || no_color->empty();

  log::Filter filter;  // unset: off
  if (auto directives = text_variable(context, std::string(filter_variable).c_str())) {
    std::vector<std::string> complaints;
    filter = log::Filter::parse(ascii_lowercase(std::move(*directives)), &complaints);
    for (const auto& complaint : complaints) context.err(complaint + "\n");
  }

  std::shared_ptr<log::SpanLayer> layer;
  if (telemetry_target) {
    const auto target = read_telemetry_target(*telemetry_target);
    if (!target) {
      context.err("Incompatible opentelemetry setup: " + *telemetry_target);
    } else {
      if (target->kind == TelemetryTarget::Kind::Otlp) context.err("SETUP OTLP\n");
      if (context.telemetry) layer = context.telemetry(*target, service_name);
    }
  }
  return std::make_shared<log::Logger>(std::move(filter), context.out, ansi, std::move(layer));
}

void setup_client_side_logging(std::string_view filter_variable, const std::optional<std::string>& telemetry_target,
                               std::string_view service_name, const LoggingContext& context) {
  auto logger = build_client_side_logger(filter_variable, telemetry_target, service_name, context);
  if (!context.install_logger(std::move(logger))) throw SetupFailure("failed to set global default subscriber");
}

void run_logging_setup(const LoggingContext& context) {
  const auto telemetry_target = text_variable(context, "OPENTELEMETRY");
  // Error reports lose their colours for any NO_COLOR, the empty one too.
  const bool coloured_reports = !text_variable(context, "NO_COLOR").has_value();
  if (!context.install_report_handler(coloured_reports)) {
    throw SetupFailure("the error-report handler cannot be installed: one is already installed");
  }
  setup_client_side_logging("LOGGING", telemetry_target, kServiceName, context);
}

OnceCell& logger_run_time() {
  static OnceCell cell;
  return cell;
}

bool install_report_theme(bool coloured) {
  int expected = 0;
  return report_theme().compare_exchange_strong(expected, coloured ? 1 : 2);
}

bool error_reports_coloured() { return report_theme().load() != 2; }

void enable_logging(OnceCell& cell, const LoggingContext& context) noexcept {
  std::string panic;
  try {
    cell.ensure([&] { run_logging_setup(context); });
    return;
  } catch (...) {
    // The exported entry's report of a fault: "Panic: '<text>'", the text
    // empty when the fault carries none.
    try {
      panic = SerializableError::from_panic(std::current_exception()).message;
    } catch (...) {
    }
  }
  try {
    context.err("Failed to initialize logging due to panic: " + panic + "\n");
  } catch (...) {
  }
}

void enable_logging() noexcept {
  try {
    static const LoggingContext context = LoggingContext::process();
    enable_logging(logger_run_time(), context);
  } catch (...) {
  }
}

}  // namespace qvo::client
