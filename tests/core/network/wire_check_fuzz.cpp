// libFuzzer target of the wire checker (qvo_wire_check_fuzz, built with Clang
// by scripts/fuzz-short).
//
// The first input byte picks the record type; the rest is the message. Besides
// crashes it checks that every failure carries the protocol's prefix and that
// libprotobuf reads every message the checker accepts (except over-long key
// or length prefixes, which the protocol's decoder reads and libprotobuf does not).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include <google/protobuf/message.h>
#include <google/protobuf/timestamp.pb.h>

#include "core/network/wire/area_limiter.pb.h"
#include "core/network/wire/common.pb.h"
#include "core/network/wire/srs.pb.h"
#include "core/network/wire_check.h"

namespace {

bool has_long_varint_run(std::string_view data) {
  int run = 0;
  for (unsigned char c : data) {
    run = c >= 0x80 ? run + 1 : 0;
    if (run >= 5) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const google::protobuf::Message* const kTypes[] = {
      &qvo::wire::Point3::default_instance(),           &qvo::wire::Ray3::default_instance(),
      &qvo::wire::MultiLineString3::default_instance(), &qvo::wire::RepeatedMultiPolygon3::default_instance(),
      &qvo::wire::AttributeValue::default_instance(),   &qvo::wire::AreaLimiter::default_instance(),
      &qvo::wire::SrsParams::default_instance(),        &qvo::wire::SrsDefinition::default_instance(),
      &google::protobuf::Timestamp::default_instance(),
  };
  const auto& prototype = *kTypes[data[0] % (sizeof(kTypes) / sizeof(kTypes[0]))];
  const std::string_view message(reinterpret_cast<const char*>(data + 1), size - 1);

  const auto failure = qvo::net::check_wire(*prototype.GetDescriptor(), message);
  if (failure) {
    if (failure->rfind("failed to decode Protobuf message: ", 0) != 0) __builtin_trap();
    return 0;
  }
  std::unique_ptr<google::protobuf::Message> parsed(prototype.New());
  if (!parsed->ParseFromArray(message.data(), static_cast<int>(message.size())) && !has_long_varint_run(message)) {
    __builtin_trap();
  }
  return 0;
}
