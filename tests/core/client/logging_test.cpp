#include "core/client/logging.h"

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <map>
#include <stdexcept>
#include <thread>

#include "tests/core/base/log_capture.h"

namespace qvo::client {
namespace {

using log::testing::CaptureSink;
using log::testing::RecordingLayer;

// A set-up with its own environment, outputs and installation slots.
struct FakeProcess {
  std::map<std::string, std::string> env;
  std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();
  std::mutex mutex;
  std::string err;
  std::shared_ptr<log::Logger> logger;
  int logger_installs = 0;
  bool refuse_logger = false;
  // Thrown from inside the set-up when set.
  std::function<void()> fault;
  std::optional<bool> report_colours;
  std::vector<TelemetryTarget> telemetry_asked;
  std::shared_ptr<RecordingLayer> layer = std::make_shared<RecordingLayer>();

  LoggingContext context() {
    LoggingContext c;
    c.get_env = [this](const char* name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    c.out = sink;
    c.err = [this](std::string_view text) {
      std::lock_guard lock(mutex);
      err += text;
    };
    c.telemetry = [this](const TelemetryTarget& target, std::string_view service) {
      EXPECT_EQ(service, "QVO-CLIENT");
      telemetry_asked.push_back(target);
      return layer;
    };
    c.install_logger = [this](std::shared_ptr<log::Logger> l) {
      std::lock_guard lock(mutex);
      ++logger_installs;
      if (refuse_logger || logger) return false;
      logger = std::move(l);
      return true;
    };
    c.install_report_handler = [this](bool coloured) {
      if (fault) fault();
      report_colours = coloured;
      return true;
    };
    return c;
  }

  void setup() { run_logging_setup(context()); }
};

TEST(LoggingSetup, FilterComesLowerCasedFromLogging) {
  struct Case {
    std::optional<std::string> logging;
    std::vector<std::string> directives;
    std::string err;
  };
  const std::string bad_level =
      "error parsing level filter: expected one of \"off\", \"error\", \"warn\", \"info\", \"debug\", \"trace\", "
      "or a number 0-5";
  const std::vector<Case> cases = {
      {std::nullopt, {}, ""},
      {"INFO", {"info"}, ""},
      {"Warn,QVO::Client=DEBUG", {"qvo::client=debug", "warn"}, ""},
      {"info,qvo=loud", {"info"}, "ignoring `qvo=loud`: " + bad_level + "\n"},
      {"\xff"
       "info",
       {},
       ""},  // not text: as if unset
  };
  for (const auto& c : cases) {
    FakeProcess process;
    if (c.logging) process.env["LOGGING"] = *c.logging;
    process.setup();
    ASSERT_TRUE(process.logger);
    EXPECT_EQ(process.logger->filter().describe(), c.directives) << c.logging.value_or("(unset)");
    EXPECT_EQ(process.err, c.err);
  }
}

TEST(LoggingSetup, NoColorTurnsOffReportColoursWhenSetAndLineColoursWhenNotEmpty) {
  struct Case {
    std::optional<std::string> no_color;
    bool line_colours;
    bool report_colours;
  };
  const std::vector<Case> cases = {
      {std::nullopt, true, true},
      {"", true, false},
      {"1", false, false},
      {"\xfe", true, true},  // not text: as if unset
  };
  for (const auto& c : cases) {
    FakeProcess process;
    process.env["LOGGING"] = "info";
    if (c.no_color) process.env["NO_COLOR"] = *c.no_color;
    process.setup();
    ASSERT_TRUE(process.logger);
    EXPECT_EQ(process.logger->ansi(), c.line_colours) << c.no_color.value_or("(unset)");
    EXPECT_EQ(process.report_colours, c.report_colours) << c.no_color.value_or("(unset)");

    log::ScopedLogger scoped(process.logger);
    QVO_INFO("qvo::client", "hello");
    const auto lines = process.sink->lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find('\x1b') != std::string::npos, c.line_colours);
  }
}

TEST(LoggingSetup, TelemetryTargets) {
  struct Case {
    std::string value;
    std::optional<TelemetryTarget::Kind> kind;
    std::string location;
  };
  using Kind = TelemetryTarget::Kind;
  const std::vector<Case> cases = {
      {"otlp://collector:4317", Kind::Otlp, "http://collector:4317"},
      {"otlp://", Kind::Otlp, "http://"},
      {"otlp://a/otlp://b", Kind::Otlp, "http://a/http://b"},
      {"file:///var/traces", Kind::File, "/var/traces"},
      {"file://", Kind::File, ""},
      {"OTLP://collector:4317", std::nullopt, ""},
      {"http://collector:4317", std::nullopt, ""},
      {"otlp:/", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const auto target = read_telemetry_target(c.value);
    ASSERT_EQ(target.has_value(), c.kind.has_value()) << c.value;
    if (target) {
      EXPECT_EQ(target->kind, *c.kind) << c.value;
      EXPECT_EQ(target->location, c.location) << c.value;
    }
  }
}

TEST(LoggingSetup, TelemetryMessagesAndLoggingGoesOn) {
  {
    FakeProcess process;
    process.env = {{"LOGGING", "info"}, {"OPENTELEMETRY", "OTLP://collector:4317"}};
    process.setup();
    EXPECT_EQ(process.err, "Incompatible opentelemetry setup: OTLP://collector:4317");
    EXPECT_TRUE(process.telemetry_asked.empty());
    ASSERT_TRUE(process.logger);
    EXPECT_EQ(process.logger->layer(), nullptr);
    EXPECT_EQ(process.logger->filter().describe(), std::vector<std::string>{"info"});
  }
  {
    FakeProcess process;
    process.env = {{"LOGGING", "info"}, {"OPENTELEMETRY", "otlp://collector:4317"}};
    process.setup();
    EXPECT_EQ(process.err, "SETUP OTLP\n");
    ASSERT_EQ(process.telemetry_asked.size(), 1u);
    EXPECT_EQ(process.telemetry_asked[0].location, "http://collector:4317");
  }
  {
    FakeProcess process;
    process.env = {{"OPENTELEMETRY", "file:///var/traces"}};
    process.setup();
    EXPECT_EQ(process.err, "");
    ASSERT_EQ(process.telemetry_asked.size(), 1u);
    EXPECT_EQ(process.telemetry_asked[0].kind, TelemetryTarget::Kind::File);
  }
}

// The filter decides for the exporter too: without LOGGING no span leaves.
TEST(LoggingSetup, SpansReachTheExporterOnlyThroughTheFilter) {
  for (bool logging : {false, true}) {
    FakeProcess process;
    process.env["OPENTELEMETRY"] = "file:///var/traces";
    if (logging) process.env["LOGGING"] = "info";
    process.setup();
    ASSERT_TRUE(process.logger);
    log::ScopedLogger scoped(process.logger);
    {
      auto span = QVO_SPAN(log::Level::Info, "qvo::client", "connect");
      EXPECT_EQ(log::trace_headers().size(), logging ? 1u : 0u);
    }
    EXPECT_EQ(process.layer->ended().size(), logging ? 1u : 0u);
    EXPECT_EQ(process.sink->lines().size(), 0u);
  }
}

TEST(LoggingSetup, FailureIsReportedAndTheNextCallTriesAgain) {
  FakeProcess process;
  process.env["LOGGING"] = "info";
  process.refuse_logger = true;
  OnceCell cell;
  const LoggingContext context = process.context();

  enable_logging(cell, context);
  EXPECT_EQ(process.err,
            "Failed to initialize logging due to panic: Panic: 'failed to set global default subscriber'\n");
  EXPECT_FALSE(cell.complete());

  process.refuse_logger = false;
  process.err.clear();
  enable_logging(cell, context);
  EXPECT_TRUE(cell.complete());
  EXPECT_EQ(process.logger_installs, 2);

  // Complete: nothing runs and nothing is printed any more.
  enable_logging(cell, context);
  EXPECT_EQ(process.logger_installs, 2);
  EXPECT_EQ(process.err, "");
}

TEST(LoggingSetup, AFaultInsideTheSetUpIsReportedAsAPanicWithItsText) {
  struct Case {
    const char* name;
    std::function<void()> fault;
    std::string panic;
  };
  const std::vector<Case> cases = {
      {"exception", [] { throw std::runtime_error("no report handler"); }, "Panic: 'no report handler'"},
      {"thrown text", [] { throw "bare text"; }, "Panic: 'bare text'"},
      {"anything else", [] { throw 42; }, "Panic: ''"},
  };
  for (const auto& c : cases) {
    FakeProcess process;
    process.fault = c.fault;
    OnceCell cell;
    enable_logging(cell, process.context());
    EXPECT_EQ(process.err, "Failed to initialize logging due to panic: " + c.panic + "\n") << c.name;
    EXPECT_FALSE(cell.complete()) << c.name;
  }
}

TEST(LoggingSetup, RunsOnceWhileConcurrentCallersWait) {
  FakeProcess process;
  process.env["LOGGING"] = "info";
  OnceCell cell;
  const LoggingContext context = process.context();
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::atomic<int> saw_complete{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      enable_logging(cell, context);
      // Whoever returns finds the set-up done, also those that waited.
      if (cell.complete() && process.logger) ++saw_complete;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(process.logger_installs, 1);
  EXPECT_EQ(saw_complete.load(), kThreads);
}

}  // namespace
}  // namespace qvo::client
