// Span export over OTLP/gRPC: each batch is one unary Export call to the
// collector, sent through the call layer (no request layer, no replay)
// over a channel without TLS.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/client/otlp/trace.pb.h"
#include "core/client/telemetry.h"
#include "core/network/call_layer.h"

namespace qvo::client {

inline constexpr std::string_view kOtlpExportPath = "/opentelemetry.proto.collector.trace.v1.TraceService/Export";

// One resource (attribute "service.name") with one instrumentation scope
// named `service_name`, holding the batch's spans in order.
otlp::ExportTraceServiceRequest otlp_request(const std::vector<SpanRecord>& spans, std::string_view service_name);

class OtlpExporter final : public SpanExporter {
 public:
  // `endpoint` is "http://host[:port][/...]" (port 80 when none is given;
  // a path is not used: the method path is fixed). The channel connects
  // on the first export. Fails with the reason when the endpoint is not
  // such an address; the reason never repeats the address, which may hold
  // credentials.
  static Result<std::unique_ptr<OtlpExporter>, std::string> make(std::string_view endpoint, std::string service_name);

  std::optional<std::string> export_batch(const std::vector<SpanRecord>& spans) override;

  // The channel's target, "dns:///host:port".
  const std::string& target() const { return target_; }

 private:
  OtlpExporter(std::string target, std::string service_name);

  std::string target_;
  std::string service_name_;
  net::CallLayer calls_;
};

}  // namespace qvo::client
