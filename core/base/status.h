// The status of a failed server call, in the library's own terms: gRPC types
// stay inside the call layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvo::net {

// The 17 standard gRPC status codes, numbered as on the wire.
enum class StatusCode : int {
  Ok = 0,
  Cancelled = 1,
  Unknown = 2,
  InvalidArgument = 3,
  DeadlineExceeded = 4,
  NotFound = 5,
  AlreadyExists = 6,
  PermissionDenied = 7,
  ResourceExhausted = 8,
  FailedPrecondition = 9,
  Aborted = 10,
  OutOfRange = 11,
  Unimplemented = 12,
  Internal = 13,
  Unavailable = 14,
  DataLoss = 15,
  Unauthenticated = 16,
};

std::string_view status_code_name(StatusCode code);

// Request and response metadata: header names (lower case) and values, in
// the order they were sent. Binary headers ("-bin") hold raw bytes.
using Metadata = std::vector<std::pair<std::string, std::string>>;

// Value of the first entry named `name`, or nullptr.
const std::string* find_metadata(const Metadata& metadata, std::string_view name);

struct Status {
  StatusCode code = StatusCode::Ok;
  std::string message;
  // Raw "grpc-status-details-bin": the server puts its error record here.
  std::string details;
  Metadata metadata;
  // The connection itself failed (no answer came): reported as a transport
  // error rather than as the server's refusal.
  bool transport = false;
  // The failure that led to this one, when there was one: a request that
  // could not be sent again after its connection broke keeps the broken
  // connection's status here. Shared, so copies of a status stay cheap.
  std::shared_ptr<const Status> cause = nullptr;

  bool ok() const { return code == StatusCode::Ok; }
};

Status make_status(StatusCode code, std::string message);

}  // namespace qvo::net
