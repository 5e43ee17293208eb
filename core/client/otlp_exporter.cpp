#include "core/client/otlp_exporter.h"

#include <algorithm>

#include <fmt/format.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include "core/client/uri.h"
#include "core/base/status.h"

namespace qvo::client {
namespace {

std::uint64_t unix_nanos(std::chrono::system_clock::time_point time) {
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  return nanos < 0 ? 0 : static_cast<std::uint64_t>(nanos);
}

template <std::size_t N>
std::string id_bytes(const std::array<std::uint8_t, N>& id) {
  return std::string(reinterpret_cast<const char*>(id.data()), id.size());
}

void set_value(otlp::AnyValue& out, const AttributeValue& value) {
  struct Visitor {
    otlp::AnyValue& out;
    void operator()(bool v) const { out.set_bool_value(v); }
    void operator()(std::int64_t v) const { out.set_int_value(v); }
    void operator()(double v) const { out.set_double_value(v); }
    void operator()(const std::string& v) const { out.set_string_value(v); }
  };
  std::visit(Visitor{out}, value);
}

void add_attributes(google::protobuf::RepeatedPtrField<otlp::KeyValue>& out, const std::vector<Attribute>& list) {
  out.Reserve(static_cast<int>(list.size()));
  for (const auto& attribute : list) {
    auto* kv = out.Add();
    kv->set_key(attribute.key);
    set_value(*kv->mutable_value(), attribute.value);
  }
}

void fill_span(otlp::Span& out, const SpanRecord& span) {
  out.set_trace_id(id_bytes(span.context.trace_id));
  out.set_span_id(id_bytes(span.context.span_id));
  const bool root =
      std::all_of(span.parent_span_id.begin(), span.parent_span_id.end(), [](std::uint8_t b) { return b == 0; });
  if (!root) out.set_parent_span_id(id_bytes(span.parent_span_id));
  out.set_name(span.name);
  out.set_kind(otlp::Span::SPAN_KIND_INTERNAL);
  out.set_start_time_unix_nano(unix_nanos(span.start));
  out.set_end_time_unix_nano(unix_nanos(span.end));
  add_attributes(*out.mutable_attributes(), span.attributes);
  out.set_dropped_attributes_count(span.dropped_attributes);
  for (const auto& event : span.events) {
    auto* e = out.add_events();
    e->set_time_unix_nano(unix_nanos(event.time));
    e->set_name(event.name);
    add_attributes(*e->mutable_attributes(), event.attributes);
    e->set_dropped_attributes_count(event.dropped_attributes);
  }
  out.set_dropped_events_count(span.dropped_events);
  if (span.error) out.mutable_status()->set_code(otlp::Status::STATUS_CODE_ERROR);
  // The W3C trace flags: every exported span was sampled.
  out.set_flags(1);
}

}  // namespace

otlp::ExportTraceServiceRequest otlp_request(const std::vector<SpanRecord>& spans, std::string_view service_name) {
  otlp::ExportTraceServiceRequest request;
  auto* resource_spans = request.add_resource_spans();
  auto* service = resource_spans->mutable_resource()->add_attributes();
  service->set_key("service.name");
  service->mutable_value()->set_string_value(std::string(service_name));
  auto* scope_spans = resource_spans->add_scope_spans();
  scope_spans->mutable_scope()->set_name(std::string(service_name));
  scope_spans->mutable_spans()->Reserve(static_cast<int>(spans.size()));
  for (const auto& span : spans) fill_span(*scope_spans->add_spans(), span);
  return request;
}

Result<std::unique_ptr<OtlpExporter>, std::string> OtlpExporter::make(std::string_view endpoint,
                                                                      std::string service_name) {
  auto uri = parse_uri(endpoint);
  if (!uri) return unexpected("invalid endpoint: " + std::move(uri).error());
  if (uri->scheme != "http") return unexpected(std::string("invalid endpoint: not an http address"));
  const std::string target = "dns:///" + uri->host + ":" + std::to_string(uri->port.value_or(80));
  return std::unique_ptr<OtlpExporter>(new OtlpExporter(target, std::move(service_name)));
}

OtlpExporter::OtlpExporter(std::string target, std::string service_name)
    : target_(std::move(target)),
      service_name_(std::move(service_name)),
      calls_(grpc::CreateCustomChannel(target_, grpc::InsecureChannelCredentials(), net::default_channel_arguments())) {
}

std::optional<std::string> OtlpExporter::export_batch(const std::vector<SpanRecord>& spans) {
  if (spans.empty()) return std::nullopt;
  auto answer = calls_.unary<otlp::ExportTraceServiceResponse>(kOtlpExportPath, otlp_request(spans, service_name_));
  if (!answer) {
    const auto& status = answer.error();
    return fmt::format("the OTLP collector refused the export: {}, \"{}\"", net::status_code_name(status.code),
                       status.message);
  }
  const auto& partial = answer->message.partial_success();
  if (partial.rejected_spans() != 0 || !partial.error_message().empty()) {
    return fmt::format("the OTLP collector rejected {} of {} spans: \"{}\"", partial.rejected_spans(), spans.size(),
                       partial.error_message());
  }
  return std::nullopt;
}

}  // namespace qvo::client
