// Span export: the layer's trace contexts and limits, OTLP to a collector
// on loopback, Jaeger JSON trace files read back, and the set-up's
// messages with the real exporters.
#include "core/client/telemetry.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/client/jaeger_file_exporter.h"
#include "core/client/otlp_exporter.h"
#include "core/network/call_layer.h"
#include "core/network/wire/stubs/qvo_stable_srs_api.stubs.h"
#include "tests/core/base/log_capture.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"

namespace qvo::client {
namespace {

namespace fs = std::filesystem;
using test::StandinServer;

constexpr std::string_view kTarget = "qvo::client::telemetry_test";

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qvo-telemetry-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Texts the exporters report, as standard error would get them.
struct Reports {
  std::mutex mutex;
  std::string text;
  TelemetryReport sink() {
    return [this](std::string_view t) {
      std::lock_guard lock(mutex);
      text += t;
    };
  }
  std::string get() {
    std::lock_guard lock(mutex);
    return text;
  }
};

class RecordingExporter final : public SpanExporter {
 public:
  explicit RecordingExporter(std::vector<std::vector<SpanRecord>>& batches) : batches_(batches) {}
  std::optional<std::string> export_batch(const std::vector<SpanRecord>& spans) override {
    batches_.push_back(spans);
    return std::nullopt;
  }

 private:
  std::vector<std::vector<SpanRecord>>& batches_;
};

// The worker sends only when flushed (or after an hour).
std::shared_ptr<TelemetryLayer> recording_layer(std::vector<std::vector<SpanRecord>>& batches, SpanLimits limits = {}) {
  BatchSettings batch;
  batch.delay = std::chrono::hours(1);
  return std::make_shared<TelemetryLayer>(std::make_unique<RecordingExporter>(batches), limits, batch, nullptr);
}

std::shared_ptr<log::Logger> logger_with(std::shared_ptr<log::SpanLayer> layer, std::string_view filter = "info") {
  return std::make_shared<log::Logger>(log::Filter::parse(filter), std::make_shared<log::testing::CaptureSink>(), false,
                                       std::move(layer));
}

template <std::size_t N>
bool zero(const std::array<std::uint8_t, N>& id) {
  return std::all_of(id.begin(), id.end(), [](std::uint8_t b) { return b == 0; });
}

template <std::size_t N>
std::string bytes_of(const std::array<std::uint8_t, N>& id) {
  return std::string(reinterpret_cast<const char*>(id.data()), N);
}

// ---------------------------------------------------------------------------
// The layer

TEST(TelemetryLayer, ChildrenKeepTheTraceAndPointToTheirParent) {
  std::vector<std::vector<SpanRecord>> batches;
  auto layer = recording_layer(batches);
  log::ScopedLogger scoped(logger_with(layer));
  log::TraceContext outer_context;
  log::TraceContext inner_context;
  {
    auto outer = QVO_SPAN(log::Level::Info, kTarget, "connect", log::field("host", "example"));
    outer_context = log::current_trace_context();
    {
      auto inner = QVO_SPAN(log::Level::Info, kTarget, "get_srs_by_id");
      inner_context = log::current_trace_context();
      // A span the filter rejects is no span: the headers stay those of
      // the recorded one around it.
      auto hidden = QVO_SPAN(log::Level::Debug, kTarget, "hidden");
      const auto headers = log::trace_headers();
      ASSERT_EQ(headers.size(), 1u);
      EXPECT_EQ(headers[0].first, "traceparent");
      EXPECT_EQ(headers[0].second,
                "00-" + hex_id(inner_context.trace_id) + "-" + hex_id(inner_context.span_id) + "-01");
    }
    auto second_root_child = QVO_SPAN(log::Level::Info, kTarget, "sibling");
  }
  { auto other = QVO_SPAN(log::Level::Info, kTarget, "other_root"); }
  EXPECT_TRUE(log::trace_headers().empty());  // no span, no header
  layer->flush();

  ASSERT_EQ(batches.size(), 1u);
  const auto& spans = batches[0];
  ASSERT_EQ(spans.size(), 4u);  // in the order they ended
  EXPECT_EQ(spans[0].name, "get_srs_by_id");
  EXPECT_EQ(spans[1].name, "sibling");
  EXPECT_EQ(spans[2].name, "connect");
  EXPECT_EQ(spans[3].name, "other_root");
  EXPECT_TRUE(outer_context.valid());
  EXPECT_EQ(spans[2].context.span_id, outer_context.span_id);
  EXPECT_TRUE(zero(spans[2].parent_span_id));
  for (int i : {0, 1}) {
    EXPECT_EQ(spans[i].context.trace_id, outer_context.trace_id);
    EXPECT_EQ(spans[i].parent_span_id, outer_context.span_id);
  }
  EXPECT_EQ(spans[0].context.span_id, inner_context.span_id);
  EXPECT_NE(spans[1].context.span_id, inner_context.span_id);
  EXPECT_NE(spans[3].context.trace_id, outer_context.trace_id);
  EXPECT_TRUE(zero(spans[3].parent_span_id));
  EXPECT_LE(spans[2].start, spans[2].end);
  EXPECT_EQ(spans[2].attributes,
            (std::vector<Attribute>{{"code.namespace", std::string(kTarget)}, {"host", std::string("example")}}));
}

TEST(TelemetryLayer, EventsAndAttributesBeyondTheLimitsAreCounted) {
  std::vector<std::vector<SpanRecord>> batches;
  SpanLimits limits;
  limits.events_per_span = 16;
  limits.attributes_per_span = 16;
  auto layer = recording_layer(batches, limits);
  log::ScopedLogger scoped(logger_with(layer));
  {
    auto span = QVO_SPAN(log::Level::Info, kTarget, "busy", log::field("f0", 0), log::field("f1", 1),
                         log::field("f2", 2), log::field("f3", 3), log::field("f4", 4), log::field("f5", 5),
                         log::field("f6", 6), log::field("f7", 7), log::field("f8", 8), log::field("f9", 9),
                         log::field("f10", 10), log::field("f11", 11), log::field("f12", 12), log::field("f13", 13),
                         log::field("f14", 14), log::field("f15", 15), log::field("f16", 16));
    for (int i = 0; i < 20; ++i) QVO_INFO(kTarget, "step", log::field("i", i));
    QVO_DEBUG(kTarget, "filtered out, neither kept nor counted");
  }
  layer->flush();
  ASSERT_EQ(batches.size(), 1u);
  const SpanRecord& span = batches[0].at(0);
  // "code.namespace" and the first 15 fields.
  ASSERT_EQ(span.attributes.size(), 16u);
  EXPECT_EQ(span.attributes.back().key, "f14");
  EXPECT_EQ(span.dropped_attributes, 2u);
  ASSERT_EQ(span.events.size(), 16u);
  EXPECT_EQ(span.dropped_events, 4u);
  EXPECT_FALSE(span.error);
  const EventRecord& event = span.events[15];
  EXPECT_EQ(event.name, "step");
  EXPECT_EQ(event.attributes,
            (std::vector<Attribute>{
                {"level", std::string("INFO")}, {"target", std::string(kTarget)}, {"i", std::int64_t{15}}}));
}

TEST(TelemetryLayer, ValuesBecomeAttributes) {
  log::SpanData span;
  span.target = "t";
  span.name = "bad\xff name";
  span.fields = {log::field("yes", true),
                 log::field("big", std::numeric_limits<std::uint64_t>::max()),
                 log::field("small", std::uint64_t{7}),
                 log::field("ratio", 0.5),
                 log::field("shown", log::shown("Some(\xc3\x28)")),
                 log::field("password", "hunter2")};
  span.error_logged = true;
  const SpanRecord record = span_record(span, SpanLimits{});
  EXPECT_EQ(record.name, "bad\xEF\xBF\xBD name");
  EXPECT_TRUE(record.error);
  EXPECT_EQ(record.attributes, (std::vector<Attribute>{{"code.namespace", std::string("t")},
                                                       {"yes", true},
                                                       {"big", std::string("18446744073709551615")},
                                                       {"small", std::int64_t{7}},
                                                       {"ratio", 0.5},
                                                       {"shown", std::string("Some(\xEF\xBF\xBD()")},
                                                       {"password", std::string(log::kRedacted)}}));
}

TEST(TelemetryLayer, AnErrorInsideMarksTheSpan) {
  std::vector<std::vector<SpanRecord>> batches;
  auto layer = recording_layer(batches);
  log::ScopedLogger scoped(logger_with(layer));
  {
    auto span = QVO_SPAN(log::Level::Info, kTarget, "failing");
    QVO_ERROR(kTarget, "it broke");
  }
  layer->flush();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_TRUE(batches[0].at(0).error);
}

// ---------------------------------------------------------------------------
// OTLP

class OtlpExport : public ::testing::Test {
 protected:
  void SetUp() override {
    collector_ = StandinServer::start_plaintext();
    collector_->script(std::string(kOtlpExportPath),
                       StandinServer::Reply::message(StandinServer::bytes(otlp::ExportTraceServiceResponse{})));
  }

  std::shared_ptr<TelemetryLayer> layer() {
    return make_telemetry_layer({TelemetryTarget::Kind::Otlp, "http://" + collector_->address()}, "QVO-CLIENT",
                                reports_.sink());
  }

  std::vector<otlp::Span> exported_spans(otlp::ExportTraceServiceRequest* first = nullptr) {
    std::vector<otlp::Span> spans;
    for (const auto& request : collector_->requests()) {
      auto message = StandinServer::parse<otlp::ExportTraceServiceRequest>(request.messages.at(0));
      if (first != nullptr && spans.empty()) *first = message;
      for (const auto& rs : message.resource_spans()) {
        for (const auto& ss : rs.scope_spans()) spans.insert(spans.end(), ss.spans().begin(), ss.spans().end());
      }
    }
    return spans;
  }

  std::unique_ptr<StandinServer> collector_;
  Reports reports_;
};

TEST_F(OtlpExport, TheSpansOfACallReachTheCollector) {
  auto server = StandinServer::start();
  wire::SrsDefinition answer;
  answer.set_id(1);
  server->script("/QvoStableSrsApi/GetSrsById", StandinServer::Reply::message(StandinServer::bytes(answer)));
  net::QvoApiInterceptor interceptor;
  interceptor.user_name = "ada";
  interceptor.password = "pw";
  interceptor.client_version = "3.17.2";
  interceptor.client_name = "qvo-internal-client";
  net::CallLayer calls(test::make_test_channel(*server), interceptor);

  auto telemetry = layer();
  {
    log::ScopedLogger scoped(logger_with(telemetry));
    {
      auto outer = QVO_SPAN(log::Level::Info, kTarget, "connect", log::field("user", "ada"));
      auto inner = QVO_SPAN(log::Level::Info, kTarget, "get_srs_by_id", log::field("id", 1));
      ASSERT_TRUE(net::QvoStableSrsApiClient(calls).get_srs_by_id(wire::GetSrsRequest{}));
      QVO_INFO(kTarget, "got it", log::field("name", "srs"));
    }
    // Outside any span: no trace context goes with the request.
    ASSERT_TRUE(net::QvoStableSrsApiClient(calls).get_srs_by_id(wire::GetSrsRequest{}));
    telemetry->flush();
  }
  EXPECT_EQ(reports_.get(), "");

  const auto requests = collector_->requests();
  ASSERT_GE(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, kOtlpExportPath);
  EXPECT_EQ(net::find_metadata(requests[0].headers, "authorization"), nullptr);
  otlp::ExportTraceServiceRequest request;
  const auto spans = exported_spans(&request);
  ASSERT_EQ(request.resource_spans_size(), 1);
  const auto& resource = request.resource_spans(0).resource();
  ASSERT_EQ(resource.attributes_size(), 1);
  EXPECT_EQ(resource.attributes(0).key(), "service.name");
  EXPECT_EQ(resource.attributes(0).value().string_value(), "QVO-CLIENT");
  ASSERT_EQ(request.resource_spans(0).scope_spans_size(), 1);
  EXPECT_EQ(request.resource_spans(0).scope_spans(0).scope().name(), "QVO-CLIENT");
  EXPECT_EQ(request.resource_spans(0).scope_spans(0).scope().version(), "");

  ASSERT_EQ(spans.size(), 2u);
  const otlp::Span& inner = spans[0];
  const otlp::Span& outer = spans[1];
  EXPECT_EQ(inner.name(), "get_srs_by_id");
  EXPECT_EQ(outer.name(), "connect");
  EXPECT_EQ(outer.trace_id().size(), 16u);
  EXPECT_EQ(outer.span_id().size(), 8u);
  EXPECT_EQ(outer.parent_span_id(), "");
  EXPECT_EQ(inner.trace_id(), outer.trace_id());
  EXPECT_EQ(inner.parent_span_id(), outer.span_id());
  EXPECT_EQ(inner.kind(), otlp::Span::SPAN_KIND_INTERNAL);
  EXPECT_LE(outer.start_time_unix_nano(), inner.start_time_unix_nano());
  EXPECT_LE(inner.end_time_unix_nano(), outer.end_time_unix_nano());
  ASSERT_EQ(inner.attributes_size(), 2);
  EXPECT_EQ(inner.attributes(1).key(), "id");
  EXPECT_EQ(inner.attributes(1).value().int_value(), 1);
  ASSERT_EQ(inner.events_size(), 1);
  EXPECT_EQ(inner.events(0).name(), "got it");

  // The server saw the inner span's context, and nothing without a span.
  const auto calls_seen = server->requests();
  ASSERT_EQ(calls_seen.size(), 2u);
  const std::string* traceparent = net::find_metadata(calls_seen[0].headers, "traceparent");
  ASSERT_NE(traceparent, nullptr);
  log::TraceContext context;
  std::copy(inner.trace_id().begin(), inner.trace_id().end(), context.trace_id.begin());
  std::copy(inner.span_id().begin(), inner.span_id().end(), context.span_id.begin());
  EXPECT_EQ(*traceparent, context.traceparent());
  EXPECT_EQ(net::find_metadata(calls_seen[1].headers, "traceparent"), nullptr);
}

TEST_F(OtlpExport, SpansKeepAtMostSixteenEventsAndAttributes) {
  auto telemetry = layer();
  {
    log::ScopedLogger scoped(logger_with(telemetry));
    {
      auto span =
          QVO_SPAN(log::Level::Info, kTarget, "busy", log::field("a", 1), log::field("b", 2), log::field("c", 3),
                   log::field("d", 4), log::field("e", 5), log::field("f", 6), log::field("g", 7), log::field("h", 8),
                   log::field("i", 9), log::field("j", 10), log::field("k", 11), log::field("l", 12),
                   log::field("m", 13), log::field("n", 14), log::field("o", 15), log::field("p", 16));
      for (int i = 0; i < 17; ++i) QVO_ERROR(kTarget, "step", log::field("i", i));
    }
    telemetry->flush();
  }
  const auto spans = exported_spans();
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].attributes_size(), 16);
  EXPECT_EQ(spans[0].dropped_attributes_count(), 1u);
  EXPECT_EQ(spans[0].events_size(), 16);
  EXPECT_EQ(spans[0].dropped_events_count(), 1u);
  EXPECT_EQ(spans[0].status().code(), otlp::Status::STATUS_CODE_ERROR);
}

TEST_F(OtlpExport, ARefusedExportIsReported) {
  collector_->script(std::string(kOtlpExportPath),
                     StandinServer::Reply::error(net::make_status(net::StatusCode::Unavailable, "busy")));
  auto telemetry = layer();
  {
    log::ScopedLogger scoped(logger_with(telemetry));
    { auto span = QVO_SPAN(log::Level::Info, kTarget, "lost"); }
    telemetry->flush();
  }
  EXPECT_EQ(reports_.get(),
            "OpenTelemetry trace error occurred. the OTLP collector refused the export: Unavailable, \"busy\"\n");
}

// ---------------------------------------------------------------------------
// Jaeger JSON trace files

SpanRecord sample_span() {
  SpanRecord span;
  span.context.trace_id.fill(0xab);
  span.context.span_id = {0, 0, 0, 0, 0, 0, 0, 2};
  span.parent_span_id = {0, 0, 0, 0, 0, 0, 0, 1};
  span.name = "get \"srs\"";
  span.start = std::chrono::system_clock::time_point(std::chrono::microseconds(1'700'000'000'000'001));
  span.end = span.start + std::chrono::microseconds(250);
  span.attributes = {{"code.namespace", std::string("qvo")},
                     {"ok", true},
                     {"n", std::int64_t{-3}},
                     {"x", 0.25},
                     {"nan", std::numeric_limits<double>::quiet_NaN()},
                     {"line", std::string("a\nb\x01")}};
  EventRecord event;
  event.time = span.start + std::chrono::microseconds(10);
  event.name = "got it";
  event.attributes = {{"level", std::string("INFO")}};
  span.events = {event};
  span.error = true;
  return span;
}

TEST(JaegerJson, DocumentOfABatch) {
  SpanRecord root = sample_span();
  root.context.span_id = root.parent_span_id;
  root.parent_span_id = {};
  root.name = "connect";
  root.attributes.clear();
  root.events.clear();
  root.error = false;
  const std::string expected =
      R"({"data":[{"processes":{"p1":{"serviceName":"QVO-CLIENT","tags":[]}},"spans":[)"
      R"({"duration":250,"flags":1,"logs":[{"fields":[{"key":"level","type":"string","value":"INFO"},)"
      R"({"key":"event","type":"string","value":"got it"}],"timestamp":1700000000000011}],)"
      R"("operationName":"get \"srs\"","processID":"p1","references":[{"refType":"CHILD_OF",)"
      R"("spanID":"0000000000000001","traceID":"abababababababababababababababab"}],)"
      R"("spanID":"0000000000000002","startTime":1700000000000001,"tags":[)"
      R"({"key":"code.namespace","type":"string","value":"qvo"},{"key":"ok","type":"bool","value":true},)"
      R"({"key":"n","type":"int64","value":-3},{"key":"x","type":"float64","value":0.25},)"
      R"({"key":"nan","type":"float64","value":null},{"key":"line","type":"string","value":"a\nb\u0001"},)"
      R"({"key":"error","type":"bool","value":true},{"key":"otel.status_code","type":"string","value":"ERROR"}],)"
      R"("traceID":"abababababababababababababababab","warnings":null},)"
      R"({"duration":250,"flags":1,"logs":[],"operationName":"connect","processID":"p1","references":null,)"
      R"("spanID":"0000000000000001","startTime":1700000000000001,"tags":[],)"
      R"("traceID":"abababababababababababababababab","warnings":null}],)"
      R"("traceID":"abababababababababababababababab"}]})";
  EXPECT_EQ(jaeger_json({sample_span(), root}, "QVO-CLIENT"), expected);
  EXPECT_EQ(jaeger_json({}, "QVO-CLIENT"), R"({"data":[]})");
}

std::vector<fs::path> files_in(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(dir)) out.push_back(entry.path());
  std::sort(out.begin(), out.end());
  return out;
}

std::string read_file(const fs::path& path) {
  std::string data(fs::file_size(path), '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  return data;
}

TEST(JaegerFiles, EachBatchIsATraceFileInTheDirectory) {
  TempDir temp;
  const fs::path dir = temp.path() / "traces" / "client";  // created by the export
  Reports reports;
  auto telemetry = make_telemetry_layer({TelemetryTarget::Kind::File, dir.string()}, "QVO-CLIENT", reports.sink());
  {
    log::ScopedLogger scoped(logger_with(telemetry));
    {
      auto outer = QVO_SPAN(log::Level::Info, kTarget, "connect");
      auto inner = QVO_SPAN(log::Level::Info, kTarget, "get_srs_by_id");
      QVO_INFO(kTarget, "got it");
    }
    telemetry->flush();
  }
  EXPECT_EQ(reports.get(), "");
  const auto files = files_in(dir);
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  ASSERT_TRUE(name.rfind("qvo-client-", 0) == 0 && name.size() > 16 && name.substr(name.size() - 5) == ".json") << name;
  const std::string seconds = name.substr(11, name.size() - 16);
  EXPECT_TRUE(std::all_of(seconds.begin(), seconds.end(), [](char c) { return c >= '0' && c <= '9'; })) << name;

  const auto json = nlohmann::json::parse(read_file(files[0]));
  ASSERT_EQ(json.at("data").size(), 1u);
  const auto& trace = json["data"][0];
  EXPECT_EQ(trace.at("processes").at("p1").at("serviceName"), "QVO-CLIENT");
  const auto& spans = trace.at("spans");
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].at("operationName"), "get_srs_by_id");
  EXPECT_EQ(spans[1].at("operationName"), "connect");
  EXPECT_EQ(spans[0].at("traceID"), trace.at("traceID"));
  EXPECT_EQ(spans[0].at("references").at(0).at("spanID"), spans[1].at("spanID"));
  EXPECT_TRUE(spans[1].at("references").is_null());
  EXPECT_EQ(spans[0].at("logs").at(0).at("fields").back().at("value"), "got it");
}

TEST(JaegerFiles, AnExistingFileIsNeverOverwritten) {
  TempDir temp;
  std::int64_t now = 100;
  FileClock clock{[&] { return now; }, [&](std::int64_t second) { now = second + 1; }};
  for (std::int64_t s : {100, 101}) std::ofstream(temp.path() / fmt::format("qvo-client-{}.json", s)) << "keep";
  JaegerFileExporter exporter(temp.path(), "qvo-client", "QVO-CLIENT", clock);

  EXPECT_EQ(exporter.export_batch({sample_span()}), std::nullopt);
  EXPECT_EQ(read_file(temp.path() / "qvo-client-100.json"), "keep");
  EXPECT_EQ(read_file(temp.path() / "qvo-client-101.json"), "keep");
  EXPECT_TRUE(nlohmann::json::accept(read_file(temp.path() / "qvo-client-102.json")));

  // Taken again and again: the batch is reported, not written over.
  now = 100;
  std::ofstream(temp.path() / "qvo-client-103.json") << "keep";
  const auto failure = exporter.export_batch({sample_span()});
  EXPECT_EQ(failure, "cannot create the trace file " + (temp.path() / "qvo-client-102.json").string() + ": it exists");
  EXPECT_EQ(files_in(temp.path()).size(), 4u);
}

TEST(JaegerFiles, FailuresAreReported) {
  TempDir temp;
  std::ofstream(temp.path() / "plain") << "a file, not a directory";
  Reports reports;
  auto telemetry = make_telemetry_layer({TelemetryTarget::Kind::File, (temp.path() / "plain" / "sub").string()},
                                        "QVO-CLIENT", reports.sink());
  {
    log::ScopedLogger scoped(logger_with(telemetry));
    { auto span = QVO_SPAN(log::Level::Info, kTarget, "lost"); }
    telemetry->flush();
  }
  EXPECT_EQ(reports.get().rfind("OpenTelemetry trace error occurred. cannot create the trace directory " +
                                    (temp.path() / "plain" / "sub").string() + ": ",
                                0),
            0u)
      << reports.get();
}

TEST(JaegerFiles, AnEmptyDirectoryIsTheWorkingDirectory) {
  TempDir temp;
  const fs::path before = fs::current_path();
  fs::current_path(temp.path());
  JaegerFileExporter exporter("", "qvo-client", "QVO-CLIENT", FileClock{[] { return 7; }, [](std::int64_t) {}});
  const auto failure = exporter.export_batch({sample_span()});
  fs::current_path(before);
  EXPECT_EQ(failure, std::nullopt);
  EXPECT_TRUE(fs::exists(temp.path() / "qvo-client-7.json"));
}

// ---------------------------------------------------------------------------
// The set-up with the real exporters

struct SetupRun {
  std::map<std::string, std::string> env;
  std::string err;
  std::shared_ptr<log::Logger> logger;

  LoggingContext context() {
    LoggingContext c;
    c.get_env = [this](const char* name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    c.out = std::make_shared<log::testing::CaptureSink>();
    c.err = [this](std::string_view text) { err += text; };
    c.telemetry = [this](const TelemetryTarget& target, std::string_view service) {
      return make_telemetry_layer(target, service, [this](std::string_view text) { err += text; });
    };
    c.install_logger = [this](std::shared_ptr<log::Logger> l) {
      logger = std::move(l);
      return true;
    };
    c.install_report_handler = [](bool) { return true; };
    return c;
  }
};

TEST(TelemetrySetup, TargetsAndTheirMessages) {
  struct Case {
    std::string value;
    std::string err;
    bool layer;
  };
  const std::vector<Case> cases = {
      {"otlp://127.0.0.1:4317", "SETUP OTLP\n", true},
      {"otlp://collector", "SETUP OTLP\n", true},
      {"OTLP://127.0.0.1:4317", "Incompatible opentelemetry setup: OTLP://127.0.0.1:4317", false},
      {"grpc://127.0.0.1:4317", "Incompatible opentelemetry setup: grpc://127.0.0.1:4317", false},
      {"otlp:/", "Incompatible opentelemetry setup: otlp:/", false},
      {"otlp://",
       "SETUP OTLP\nFailed to initialize logging due to panic: Panic: 'Can build exporter: invalid "
       "endpoint: invalid format'\n",
       false},
      {"otlp://host:99999",
       "SETUP OTLP\nFailed to initialize logging due to panic: Panic: 'Can build exporter: "
       "invalid endpoint: invalid port number'\n",
       false},
      {"file://", "", true},
  };
  for (const auto& c : cases) {
    SetupRun run;
    run.env = {{"LOGGING", "info"}, {"OPENTELEMETRY", c.value}};
    OnceCell cell;
    enable_logging(cell, run.context());
    EXPECT_EQ(run.err, c.err) << c.value;
    EXPECT_EQ(cell.complete(), run.logger != nullptr) << c.value;
    if (run.logger) {
      EXPECT_EQ(run.logger->layer() != nullptr, c.layer) << c.value;
    }
  }
}

TEST(TelemetrySetup, TheProcessBuildsRealExporters) {
  EXPECT_TRUE(static_cast<bool>(LoggingContext::process().telemetry));
}

}  // namespace
}  // namespace qvo::client
