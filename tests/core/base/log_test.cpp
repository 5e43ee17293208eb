#include "core/base/log.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "tests/core/base/log_capture.h"

namespace qvo::log {
namespace {

using testing::CaptureSink;
using testing::RecordingLayer;

constexpr std::string_view kTarget = "qvo::client::test";

struct Capture {
  explicit Capture(std::string_view filter, bool ansi = false, std::shared_ptr<SpanLayer> layer = nullptr)
      : sink(std::make_shared<CaptureSink>()),
        scoped(std::make_shared<Logger>(Filter::parse(filter), sink, ansi, std::move(layer))) {}
  std::shared_ptr<CaptureSink> sink;
  ScopedLogger scoped;
};

TEST(LogFilter, ReadsDirectivesAndSkipsWhatItCannotRead) {
  const std::string bad_level =
      "error parsing level filter: expected one of \"off\", \"error\", \"warn\", \"info\", \"debug\", \"trace\", "
      "or a number 0-5";
  struct Case {
    std::string text;
    std::vector<std::string> directives;
    std::vector<std::string> complaints;
  };
  const std::vector<Case> cases = {
      {"", {}, {}},
      {"off", {"off"}, {}},
      {"info", {"info"}, {}},
      {"3", {"info"}, {}},
      {"0", {"off"}, {}},
      {"qvo", {"qvo=trace"}, {}},
      {"warn,qvo::client=debug", {"qvo::client=debug", "warn"}, {}},
      {" info , ,qvo::net=error ,", {"qvo::net=error", "info"}, {}},
      {"qvo=info,qvo=warn", {"qvo=warn"}, {}},
      {"[connect]=trace", {"[connect]=trace"}, {}},
      {"qvo[connect{host,user=admin}]=debug", {"qvo[connect{host,user=admin}]=debug"}, {}},
      {"[{user=\"admin\"}]", {"[{user=admin}]=trace"}, {}},
      {"qvo=verbose,info", {"info"}, {"ignoring `qvo=verbose`: " + bad_level}},
      {"=info", {}, {"ignoring `=info`: invalid filter directive"}},
      {"[connect=info", {}, {"ignoring `[connect=info`: invalid filter directive"}},
      {"[connect{host]=info", {}, {"ignoring `[connect{host]=info`: invalid filter directive"}},
      {"qvo]=info", {}, {"ignoring `qvo]=info`: invalid filter directive"}},
      {"qvo[span]x", {}, {"ignoring `qvo[span]x`: invalid filter directive"}},
      {"INFO", {"INFO=trace"}, {}},  // letter case is the caller's business
  };
  for (const auto& c : cases) {
    std::vector<std::string> complaints;
    const Filter filter = Filter::parse(c.text, &complaints);
    EXPECT_EQ(filter.describe(), c.directives) << c.text;
    EXPECT_EQ(complaints, c.complaints) << c.text;
  }
}

TEST(LogFilter, MostSpecificTargetDecides) {
  struct Case {
    std::string filter;
    Level level;
    std::string target;
    bool enabled;
  };
  const std::vector<Case> cases = {
      {"", Level::Error, "qvo", false},
      {"off", Level::Error, "qvo", false},
      {"info", Level::Info, "qvo::client", true},
      {"info", Level::Debug, "qvo::client", false},
      {"warn,qvo::client=debug", Level::Debug, "qvo::client::interceptor", true},
      {"warn,qvo::client=debug", Level::Trace, "qvo::client::interceptor", false},
      {"warn,qvo::client=debug", Level::Info, "qvo::network", false},
      {"warn,qvo::client=debug", Level::Warn, "qvo::network", true},
      {"qvo::client=off,info", Level::Error, "qvo::client", false},
      {"qvo::client=off,info", Level::Info, "qvo::network", true},
      {"qvo::client", Level::Trace, "qvo::client", true},
      {"qvo::client", Level::Error, "other", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Filter::parse(c.filter).target_enabled(c.level, c.target), c.enabled)
        << c.filter << " / " << level_name(c.level) << " / " << c.target;
  }
  EXPECT_EQ(Filter::parse("warn,qvo::client=debug").max_level(), LevelFilter::Debug);
  EXPECT_EQ(Filter::parse("qvo=off,[s]=trace").max_level(), LevelFilter::Trace);
  EXPECT_EQ(Filter().max_level(), LevelFilter::Off);
}

TEST(Log, LineHasTimeLevelSpansTargetMessageAndFields) {
  Capture capture("trace");
  {
    auto outer = QVO_SPAN(Level::Info, kTarget, "connect", field("host", "example.org"), field("port", 443));
    auto inner = QVO_SPAN(Level::Debug, kTarget, "login");
    QVO_INFO(kTarget, "hello", field("count", 3), field("ok", true), field("ratio", 0.5),
             field("text", std::string("a \"b\"\n")), field("status", shown("Unavailable: gone")));
    QVO_ERROR(kTarget, "", field("only", -1));
  }
  QVO_WARN(kTarget, "outside");
  QVO_DEBUG(kTarget, "line\nbreak\x1b[31m");

  const auto lines = capture.sink->lines();
  ASSERT_EQ(lines.size(), 4u);
  const std::regex stamp(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{6}Z .*\n$)");
  for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, stamp)) << line;
  EXPECT_EQ(capture.sink->untimed(),
            (std::vector<std::string>{
                " INFO connect{host=\"example.org\" port=443}:login: qvo::client::test: hello count=3 ok=true "
                "ratio=0.5 text=\"a \\\"b\\\"\\n\" status=Unavailable: gone\n",
                "ERROR connect{host=\"example.org\" port=443}:login: qvo::client::test: only=-1\n",
                " WARN qvo::client::test: outside\n",
                "DEBUG qvo::client::test: line\\nbreak\\u{1b}[31m\n",
            }));
}

TEST(Log, ColoursOnlyWhenAsked) {
  for (bool ansi : {false, true}) {
    Capture capture("info", ansi);
    {
      auto span = QVO_SPAN(Level::Info, kTarget, "connect", field("port", 1));
      QVO_INFO(kTarget, "hello", field("n", 1));
    }
    const auto lines = capture.sink->untimed();
    ASSERT_EQ(lines.size(), 1u);
    if (ansi) {
      EXPECT_EQ(lines[0],
                "\x1b[32m INFO\x1b[0m \x1b[1mconnect\x1b[0m\x1b[1m{\x1b[0m\x1b[3mport\x1b[0m\x1b[2m=\x1b[0m1"
                "\x1b[1m}\x1b[0m\x1b[2m:\x1b[0m \x1b[2mqvo::client::test\x1b[0m\x1b[2m:\x1b[0m hello "
                "\x1b[3mn\x1b[0m\x1b[2m=\x1b[0m1\n");
      EXPECT_EQ(capture.sink->lines()[0].rfind("\x1b[2m", 0), 0u);  // dimmed time stamp
    } else {
      EXPECT_EQ(capture.sink->lines()[0].find('\x1b'), std::string::npos);
    }
  }
}

int evaluated = 0;
int count_evaluation() { return ++evaluated; }

TEST(Log, LevelsAndTargetsFilterEventsAndSkipArgumentsWhenOff) {
  {
    Capture capture("warn,qvo::client=debug");
    QVO_DEBUG("qvo::client::interceptor", "use a session id");
    QVO_TRACE("qvo::client::interceptor", "replaying body");
    QVO_INFO("qvo::network", "not shown");
    QVO_WARN("qvo::network", "shown");
    evaluated = 0;
    QVO_TRACE("qvo::client", "never", field("n", count_evaluation()));
    EXPECT_EQ(evaluated, 0);
    EXPECT_EQ(capture.sink->untimed(), (std::vector<std::string>{"DEBUG qvo::client::interceptor: use a session id\n",
                                                                 " WARN qvo::network: shown\n"}));
  }
  {
    Capture capture("off");
    evaluated = 0;
    auto span = QVO_SPAN(Level::Error, kTarget, "connect", field("n", count_evaluation()));
    QVO_ERROR(kTarget, "never", field("n", count_evaluation()));
    EXPECT_EQ(evaluated, 0);
    EXPECT_FALSE(span.recording());
    EXPECT_TRUE(capture.sink->lines().empty());
  }
}

TEST(Log, SpanDirectivesOpenWhatHappensInsideMatchingSpans) {
  Capture capture("warn,[connect{host=a}]=debug");
  QVO_DEBUG(kTarget, "before");
  {
    auto other = QVO_SPAN(Level::Info, kTarget, "connect", field("host", "b"));
    QVO_DEBUG(kTarget, "other host");
    EXPECT_FALSE(other.recording());
  }
  {
    auto connect = QVO_SPAN(Level::Info, kTarget, "connect", field("host", "a"));
    auto step = QVO_SPAN(Level::Debug, kTarget, "step");
    QVO_DEBUG(kTarget, "inside");
    QVO_TRACE(kTarget, "too verbose");
  }
  {
    // An info span is filtered out at "warn": its events show without it.
    auto quiet = QVO_SPAN(Level::Info, kTarget, "quiet");
    QVO_WARN(kTarget, "warned");
  }
  EXPECT_EQ(capture.sink->untimed(),
            (std::vector<std::string>{"DEBUG connect{host=\"a\"}:step: qvo::client::test: inside\n",
                                      " WARN qvo::client::test: warned\n"}));
}

TEST(Log, SecretsAreMaskedInLinesAndExportedSpans) {
  auto layer = std::make_shared<RecordingLayer>();
  Capture capture("trace", false, layer);
  {
    auto span = QVO_SPAN(Level::Info, kTarget, "connect", field("password", "hunter2"), field("user", "admin"));
    QVO_DEBUG(
        kTarget, "request", field("authorization", "Basic c2VjcmV0"), field("Proxy-Authorization", "Basic cHJveHk="),
        field("session_id", "s-123"), secret("token"),
        headers("headers",
                {{"authorization", "Session s-456"}, {"Proxy-Authorization", "Basic cHJveHk="}, {"x-custom", "v"}}));
  }
  const auto lines = capture.sink->untimed();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "DEBUG connect{password=<redacted> user=\"admin\"}: qvo::client::test: request authorization=<redacted> "
            "Proxy-Authorization=<redacted> session_id=<redacted> token=<redacted> headers={\"authorization\": "
            "<redacted>, \"Proxy-Authorization\": <redacted>, \"x-custom\": \"v\"}\n");
  const auto spans = layer->ended();
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].fields[0].value, FieldValue(Shown{"<redacted>"}));
  ASSERT_EQ(spans[0].events.size(), 1u);
  for (const auto& f : spans[0].events[0].fields) {
    const auto* text = std::get_if<Shown>(&f.value);
    ASSERT_NE(text, nullptr) << f.name;
    for (const char* secret_text : {"c2VjcmV0", "cHJveHk", "s-123", "s-456"}) {
      EXPECT_EQ(text->text.find(secret_text), std::string::npos) << f.name;
    }
  }
}

TEST(Log, SpanLayerGetsFilteredSpansAndGivesTheTraceParent) {
  auto layer = std::make_shared<RecordingLayer>();
  Capture capture("info", false, layer);
  EXPECT_TRUE(trace_headers().empty());
  {
    auto outer = QVO_SPAN(Level::Info, kTarget, "connect");
    EXPECT_EQ(trace_headers(), (std::vector<std::pair<std::string, std::string>>{
                                   {"traceparent", "00-11111111111111111111111111111111-0000000000000001-01"}}));
    {
      auto skipped = QVO_SPAN(Level::Debug, kTarget, "filtered");
      auto inner = QVO_SPAN(Level::Info, kTarget, "get_version");
      QVO_INFO(kTarget, "inner event");
      EXPECT_EQ(trace_headers().at(0).second, "00-11111111111111111111111111111111-0000000000000002-01");
      EXPECT_EQ(span_trace(),
                (std::vector<std::string>{"qvo::client::test::get_version", "qvo::client::test::connect"}));
    }
    QVO_DEBUG(kTarget, "filtered event");
  }
  EXPECT_TRUE(trace_headers().empty());
  const auto spans = layer->ended();
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].name, "get_version");
  EXPECT_EQ(spans[0].parent_span_id, spans[1].context.span_id);
  ASSERT_EQ(spans[0].events.size(), 1u);
  EXPECT_EQ(spans[0].events[0].message, "inner event");
  EXPECT_LE(spans[0].start, spans[0].end);
  EXPECT_EQ(spans[1].name, "connect");
  EXPECT_TRUE(spans[1].events.empty());
  EXPECT_EQ(spans[1].parent_span_id, (std::array<std::uint8_t, 8>{}));
}

TEST(Log, NoTraceHeadersWithoutASpanLayerOrWhenFilteredOut) {
  {
    Capture capture("info");
    auto span = QVO_SPAN(Level::Info, kTarget, "connect");
    EXPECT_TRUE(span.recording());
    EXPECT_TRUE(trace_headers().empty());
  }
  {
    auto layer = std::make_shared<RecordingLayer>();
    Capture capture("off", false, layer);
    { auto span = QVO_SPAN(Level::Error, kTarget, "connect"); }
    EXPECT_TRUE(trace_headers().empty());
    EXPECT_TRUE(layer->ended().empty());
  }
}

TEST(Log, SpansBelongToTheirThread) {
  Capture capture("info");
  auto span = QVO_SPAN(Level::Info, kTarget, "connect");
  std::thread([] { QVO_INFO(kTarget, "elsewhere"); }).join();
  QVO_INFO(kTarget, "here");
  EXPECT_EQ(capture.sink->untimed(), (std::vector<std::string>{" INFO qvo::client::test: elsewhere\n",
                                                               " INFO connect: qvo::client::test: here\n"}));
}

TEST(Log, OnlyTheFirstDefaultIsInstalled) {
  auto first = std::make_shared<Logger>(Filter(), std::make_shared<CaptureSink>(), false);
  auto second = std::make_shared<Logger>(Filter::parse("trace"), std::make_shared<CaptureSink>(), false);
  EXPECT_TRUE(install_default(first));
  EXPECT_FALSE(install_default(second));
  EXPECT_FALSE(level_enabled(Level::Error));
}

}  // namespace
}  // namespace qvo::log
