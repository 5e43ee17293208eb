// Golden vectors of the values that travel only inside a result record.
// The Ok and Err forms of every result record are checked by
// result_forms_*_test.cpp (result_records.h).
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/bridge/result_records.h"

namespace {

using namespace bridge_test;
using namespace bridge_test::results;
using namespace QVO3;

template <class R, class V>
R ok(V v) {
  R r;
  r.value = typename R::Ok{std::move(v)};
  return r;
}

// ---------------------------------------------------------------------------
// Values read in place inside their result record.

std::string le(std::uint64_t v, int n) {
  std::string bytes;
  for (int i = 0; i < n; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  return text(bytes);
}
std::string i64(std::int64_t v) { return le(static_cast<std::uint64_t>(v), 8); }
std::string i32(std::int32_t v) { return le(static_cast<std::uint32_t>(v), 4); }

std::vector<std::string> point(double x, double y, double z) { return {f64(x), f64(y), f64(z)}; }

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(BridgeResultRecords, ValuesReadInPlaceGoldenVectors) {
  const BoundingBox box{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  std::vector<Golden> cases;
  cases.push_back(
      golden("box with srs, empty", ok<Result_BoundingBoxWithSrsIdXfer_SerializableError>(BoundingBoxWithSrsIdXfer{}),
             join({{"00000000"}, point(0, 0, 0), point(0, 0, 0), point(0, 0, 0), point(0, 0, 0), {i32(0)}})));
  cases.push_back(golden(
      "box with srs", ok<Result_BoundingBoxWithSrsIdXfer_SerializableError>(BoundingBoxWithSrsIdXfer{box, 25832}),
      join({{"00000000"}, point(1, 2, 3), point(4, 5, 6), point(7, 8, 9), point(10, 11, 12), {i32(25832)}})));
  cases.push_back(golden("hull result, empty",
                         ok<Result_GeometryHullResultXfer_SerializableError>(GeometryHullResultXfer{}),
                         {"00000000", i64(0), i64(0), i64(0)}));
  cases.push_back(golden("hull result",
                         ok<Result_GeometryHullResultXfer_SerializableError>(
                             GeometryHullResultXfer{.id = 11, .version_id = 22, .geometry_id = -33}),
                         {"00000000", i64(11), i64(22), i64(-33)}));
  cases.push_back(golden("no hull version", Result_Option_HullVersion_SerializableError{}, {"00000000", "00"}));
  cases.push_back(
      golden("hull version",
             ok<Result_Option_HullVersion_SerializableError>(std::optional<HullVersion>(HullVersion{{1700000000123}})),
             {"00000000", "01", i64(1700000000123)}));
  cases.push_back(golden("parsed line, no points", Result_ParseResultXfer_SerializableError{}, {"00000000", i64(0)}));
  cases.push_back(golden("parsed line",
                         ok<Result_ParseResultXfer_SerializableError>(ParseResultXfer{{{1.5, -2, 3}, {4, 5, -0.25}}}),
                         join({{"00000000", i64(2)}, point(1.5, -2, 3), point(4, 5, -0.25)})));
  cases.push_back(
      golden("element listing, empty",
             ok<Result_Vec_GetElementsResponseXfer_SerializableError>(std::vector<GetElementsResponseXfer>{{}}),
             {"00000000", i64(1), i64(0), i64(0), i32(0), i64(0)}));
  cases.push_back(golden("element listing",
                         ok<Result_Vec_GetElementsResponseXfer_SerializableError>(
                             std::vector<GetElementsResponseXfer>{{{7, "ab", -3}, 2}}),
                         {"00000000", i64(1), i64(7), i64(2), text("ab"), i32(-3), i64(2)}));
  cases.push_back(golden("no files, no info (9 bytes)", Result_DownloadFileResultXfer_SerializableError{},
                         {"00000000", i64(0), "00"}));
  cases.push_back(
      golden("empty file",
             ok<Result_DownloadFileResultXfer_SerializableError>(DownloadFileResultXfer{{{"a", {}}}, std::nullopt}),
             {"00000000", i64(1), i64(1), text("a"), i64(0), "00"}));
  cases.push_back(golden("key without values",
                         ok<Result_Vec_ConstrainedKeyValueListXfer_SerializableError>(
                             std::vector<ConstrainedKeyValueListXfer>{{{ConstrainedKey::Int{5}}, {}}}),
                         {"00000000", i64(1), "00000000", i64(5), i64(0)}));
  for (const auto& g : cases) check_golden(g);
  EXPECT_EQ(cases[10].bytes().size(), 4u + 9u);
}

template <class R>
std::function<void(const Bytes&)> decoder() {
  return [](const Bytes& b) { (void)R::xcodecDeserialize(b); };
}

TEST(BridgeResultRecords, ValuesReadInPlaceFailures) {
  struct Case {
    const char* name;
    std::string bytes;
    std::function<void(const Bytes&)> decode;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"hull version tag 2", "00000000 02", decoder<Result_Option_HullVersion_SerializableError>(),
       "Invalid boolean value"},
      {"file content cut short", "00000000 0100000000000000 0000000000000000 0300000000000000 0102",
       decoder<Result_DownloadFileResultXfer_SerializableError>(), "Input is not large enough"},
      {"point count too large", "00000000 0000008000000000", decoder<Result_ParseResultXfer_SerializableError>(),
       "Length is too large"},
      {"file info tag 2", "00000000 0000000000000000 02", decoder<Result_DownloadFileResultXfer_SerializableError>(),
       "Invalid boolean value"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure_of([&] { c.decode(hex(c.bytes)); }), c.failure) << c.name;
}

}  // namespace
