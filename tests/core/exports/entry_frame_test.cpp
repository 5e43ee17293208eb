// The frame every exported operation shares: pointer checks, argument
// decoding, faults, the blocking run and the exact result bytes.
#include "core/exports/entry_frame.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/node_link.h"
#include "bridge/commits.h"
#include "bridge/result.h"
#include "bridge/xcodec.h"
#include "core/client/qvo_stable_client.h"
#include "core/exports/c_handles.h"
#include "core/exports/qvo_api.h"
#include "core/network/wire/commits.pb.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"

// The entry macros against a real connection object, which runs nothing
// on the network here. Like every entry, each is declared before it is
// defined: the macros refuse a definition without a matching declaration.
extern "C" {
QVO_API_EXPORT std::uint64_t qvo_test_entry_stable(QvoStableClient* client, const std::uint8_t* n, std::uint64_t n_len,
                                                   const std::uint8_t* s, std::uint64_t s_len,
                                                   std::uint8_t** out) noexcept;
QVO_API_EXPORT std::uint64_t qvo_test_entry_local(const std::uint8_t* b, std::uint64_t b_len,
                                                  std::uint8_t** out) noexcept;
}
QVO_EXPORT_STABLE(qvo_test_entry_stable, (std::int64_t, std::string),
                  [](qvo::client::QvoStableClient&, std::int64_t n, std::string s) -> qvo::Outcome<std::string> {
                    return s + ":" + std::to_string(n);
                  })
QVO_EXPORT_LOCAL(qvo_test_entry_local, (bool), [](bool b) -> qvo::Outcome<bool> { return !b; })

namespace qvo::exports {
namespace {

using Bytes = std::vector<std::uint8_t>;
using client::ErrorKind;
using client::Handle;
using client::SerializableError;

// Stands for a connection: the frame needs only its runtime handle.
struct FakeClient {
  std::shared_ptr<Handle> handle = std::move(*Handle::try_new());
  int runs = 0;
  const std::shared_ptr<Handle>& runtime() const { return handle; }
};

// Takes the result buffer over, releasing it as a caller would.
Bytes take(std::uint8_t* buffer, std::uint64_t length) {
  Bytes bytes(buffer, buffer + length);
  release_result(buffer, length);
  return bytes;
}

Bytes u64(std::uint64_t v) {
  Bytes b;
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes text(const std::string& s) { return cat({u64(s.size()), Bytes(s.begin(), s.end())}); }

// An Err record with `message`, the kind's index, no trace, no detail.
Bytes err_record(const std::string& message, std::uint8_t kind = 0) {
  return cat({{1, 0, 0, 0}, text(message), {kind, 0, 0, 0}, {0}, {0}});
}

// The message of an Err record made by the frame.
std::string err_message(const Bytes& bytes) {
  auto record = QVO3::Result<void>::xcodecDeserialize(bytes);
  if (record.is_ok()) return "(ok)";
  return std::get<1>(record.value).value.message;
}

ArgBuffer arg(const Bytes& b) { return ArgBuffer{b.data(), b.size()}; }

TEST(EntryFrame, NullClientIsReportedBeforeAnythingIsDecoded) {
  std::uint8_t* out = nullptr;
  const Bytes garbage = {0xFF};
  const auto length = Frame<void(std::int64_t)>::run<FakeClient>(
      nullptr, &out, {arg(garbage)}, [](FakeClient&, std::int64_t) -> Outcome<Ok> { throw std::logic_error("ran"); });
  EXPECT_EQ(take(out, length), err_record("This pointer is null"));
}

TEST(EntryFrame, NullOutParameterRunsNothingAndStoresNothing) {
  FakeClient fake;
  const auto op = [](FakeClient& c) -> Outcome<Ok> {
    ++c.runs;
    return Ok{};
  };
  EXPECT_EQ(Frame<void()>::run(&fake, nullptr, {}, op), 0u);
  EXPECT_EQ(Frame<void()>::run<FakeClient>(nullptr, nullptr, {}, op), 0u);
  EXPECT_EQ(Frame<void()>::run_local(nullptr, {}, [] { return Outcome<Ok>(Ok{}); }), 0u);
  EXPECT_EQ(fake.runs, 0);
}

TEST(EntryFrame, OperationWithoutValueAnswersFourZeroBytes) {
  FakeClient fake;
  std::uint8_t* out = nullptr;
  const auto length = Frame<void()>::run(&fake, &out, {}, [](FakeClient& c) -> Outcome<Ok> {
    ++c.runs;
    return Ok{};
  });
  EXPECT_EQ(take(out, length), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(fake.runs, 1);
}

TEST(EntryFrame, ValueIsEncodedIntoAnExactlySizedBuffer) {
  std::uint8_t* out = nullptr;
  const auto length = Frame<void(std::int64_t, std::string)>::run_local(
      &out, {arg(u64(41)), arg(text("x"))},
      [](std::int64_t n, std::string s) -> Outcome<std::string> { return s + std::to_string(n + 1); });
  EXPECT_EQ(length, 4u + 8u + 3u);
  EXPECT_EQ(take(out, length), cat({{0, 0, 0, 0}, text("x42")}));
}

TEST(EntryFrame, ArgumentsAreDecodedFromTheirOwnBuffersAndTrailingBytesIgnored) {
  FakeClient fake;
  std::uint8_t* out = nullptr;
  const Bytes twelve = cat({u64(7), {9, 9, 9, 9}});
  const Bytes tag = {1, 5, 0, 0, 0, 0, 0, 0, 0};
  const auto length = Frame<void(std::int64_t, std::optional<std::int64_t>)>::run(
      &fake, &out, {arg(twelve), arg(tag)},
      [](FakeClient&, std::int64_t a, std::optional<std::int64_t> b) -> Outcome<std::int64_t> { return a * *b; });
  EXPECT_EQ(take(out, length), cat({{0, 0, 0, 0}, u64(35)}));
}

// What the codec says about a buffer it cannot read, after the frame's
// prefix; the operation never runs.
struct DecodeCase {
  const char* name;
  std::function<std::uint64_t(std::uint8_t**)> call;
  std::string message;
};

template <class T>
std::function<std::uint64_t(std::uint8_t**)> decoding(Bytes bytes, bool null_address = false) {
  return [bytes = std::move(bytes), null_address](std::uint8_t** out) {
    const ArgBuffer buffer{null_address ? nullptr : bytes.data(), bytes.size()};
    return Frame<void(T)>::run_local(out, {buffer}, [](T) -> Outcome<Ok> { throw std::logic_error("ran"); });
  };
}

TEST(EntryFrame, DecodeFailuresCarryTheCodecsDescription) {
  const std::vector<DecodeCase> cases = {
      {"i64 in 3 bytes", decoding<std::int64_t>({1, 2, 3}), "UnexpectedEnd { additional: 5 }"},
      {"null address, length 8", decoding<std::int64_t>(u64(1), true), "UnexpectedEnd { additional: 8 }"},
      {"empty optional buffer", decoding<std::optional<std::int64_t>>({}), "UnexpectedEnd { additional: 1 }"},
      {"optional f64 cut short", decoding<std::optional<double>>({1, 0, 0, 0, 0, 0}),
       "UnexpectedEnd { additional: 3 }"},
      {"optional tag 2", decoding<std::optional<std::int64_t>>({2}),
       "UnexpectedVariant { type_name: \"Option<T>\", allowed: Range { min: 0, max: 1 }, found: 2 }"},
      {"bool 2", decoding<bool>({2}), "InvalidBooleanValue(2)"},
      {"text past its buffer", decoding<std::string>(cat({u64(10), {'a', 'b'}})), "UnexpectedEnd { additional: 8 }"},
      {"text not UTF-8", decoding<std::string>(cat({u64(2), {0xC3, 0x28}})),
       "Utf8 { inner: Utf8Error { valid_up_to: 0, error_len: Some(1) } }"},
      {"variant index 3 of 3", decoding<QVO3::TargetTypeXfer>({3, 0, 0, 0}),
       "OtherString(\"invalid value: integer `3`, expected variant index 0 <= i < 3\")"},
  };
  for (const auto& c : cases) {
    std::uint8_t* out = nullptr;
    const auto length = c.call(&out);
    EXPECT_EQ(take(out, length), err_record("Xcodec decode Error: " + c.message)) << c.name;
  }
}

TEST(EntryFrame, FirstUndecodableArgumentStopsTheCall) {
  FakeClient fake;
  std::uint8_t* out = nullptr;
  const Bytes first = u64(1);
  const Bytes second = {1, 2};
  const Bytes third = {0xFF};
  const auto length = Frame<void(std::int64_t, std::int64_t, bool)>::run(
      &fake, &out, {arg(first), arg(second), arg(third)}, [](FakeClient& c, std::int64_t, std::int64_t, bool) {
        ++c.runs;
        return Outcome<Ok>(Ok{});
      });
  EXPECT_EQ(err_message(take(out, length)), "Xcodec decode Error: UnexpectedEnd { additional: 6 }");
  EXPECT_EQ(fake.runs, 0);
}

TEST(EntryFrame, FaultsInsideTheOperationBecomePanics) {
  struct Case {
    const char* name;
    std::function<void()> fault;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"exception", [] { throw std::runtime_error("index out of range"); }, "Panic: 'index out of range'"},
      {"thrown text", [] { throw "bare text"; }, "Panic: 'bare text'"},
      {"anything else", [] { throw 42; }, "Panic: ''"},
  };
  for (const auto& c : cases) {
    FakeClient fake;
    std::uint8_t* out = nullptr;
    const auto length = Frame<void()>::run(&fake, &out, {}, [&](FakeClient&) -> Outcome<Ok> {
      c.fault();
      return Ok{};
    });
    EXPECT_EQ(take(out, length), err_record(c.message)) << c.name;
  }
}

TEST(EntryFrame, ACallFromInsideARunningCallIsRefused) {
  FakeClient fake;
  std::uint8_t* inner_out = nullptr;
  std::uint64_t inner_length = 0;
  std::uint8_t* out = nullptr;
  const auto length = Frame<void()>::run(&fake, &out, {}, [&](FakeClient& c) -> Outcome<Ok> {
    inner_length = Frame<void()>::run(&c, &inner_out, {}, [](FakeClient&) { return Outcome<Ok>(Ok{}); });
    return Ok{};
  });
  EXPECT_EQ(take(out, length), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(err_message(take(inner_out, inner_length)),
            "Panic: 'Cannot start a runtime from within a runtime. This happens because a function (like "
            "`block_on`) attempted to block the current thread while the thread is being used to drive "
            "asynchronous tasks.'");
}

TEST(EntryFrame, TheCallHoldsAShareOfTheRuntimeHandle) {
  FakeClient fake;
  long shares = 0;
  std::uint8_t* out = nullptr;
  const auto length = Frame<void()>::run(&fake, &out, {}, [&](FakeClient& c) -> Outcome<Ok> {
    shares = c.handle.use_count();
    c.handle.reset();  // the client lets go; the call's share keeps the runtime
    return Ok{};
  });
  take(out, length);
  EXPECT_EQ(shares, 2);
}

TEST(EntryFrame, OperationErrorsKeepTheirKindAndDetail) {
  client::AdditionalErrorData data;
  data.count = 3;
  const SerializableError error("locked", ErrorKind::AreaLocked, data);
  std::uint8_t* out = nullptr;
  const auto length =
      Frame<void()>::run_local(&out, {}, [&] { return Result<bool, SerializableError>(unexpected(error)); });
  const Bytes detail = cat({u64(0), {0}, {0}, {0}, {0}, u64(0), {0}, {1}, u64(3)});
  EXPECT_EQ(take(out, length), cat({{1, 0, 0, 0}, text("locked"), {16, 0, 0, 0}, {0}, {1}, detail}));

  out = nullptr;
  const auto reported = Frame<void()>::run_local(
      &out, {}, [] { return Outcome<bool>(unexpected(ErrorReport("root").context("what the caller sees"))); });
  EXPECT_EQ(take(out, reported), err_record("what the caller sees"));
}

// A record that nests as deep as its value says; too deep for the core's
// writer.
struct Nest {
  std::vector<Nest> inner;
  static constexpr auto fields = std::tuple{&Nest::inner};
};

TEST(EntryFrame, AValueThatCannotBeEncodedBecomesAnEncodeError) {
  std::uint8_t* out = nullptr;
  const auto length = Frame<void()>::run_local(&out, {}, [] {
    Nest deep;
    for (int i = 0; i < 200; ++i) {
      Nest outer;
      outer.inner.push_back(std::move(deep));
      deep = std::move(outer);
    }
    return Outcome<Nest>(std::move(deep));
  });
  EXPECT_EQ(err_message(take(out, length)).rfind("Xcodec encode Error: ", 0), 0u);
}

TEST(EntryFrame, EntriesMadeByTheMacrosTakeOnePairPerArgument) {
  auto stable = client::QvoStableClient::create(std::move(*Handle::try_new()), "ada", "pw",
                                                grpc::CreateChannel("127.0.0.1:1", grpc::InsecureChannelCredentials()));
  const Bytes n = u64(5);
  const Bytes s = text("id");
  std::uint8_t* out = nullptr;
  auto length = qvo_test_entry_stable(to_c(&stable), n.data(), n.size(), s.data(), s.size(), &out);
  EXPECT_EQ(take(out, length), cat({{0, 0, 0, 0}, text("id:5")}));

  const Bytes flag = {1};
  length = qvo_test_entry_local(flag.data(), flag.size(), &out);
  EXPECT_EQ(take(out, length), (Bytes{0, 0, 0, 0, 0}));
}

wire::CommitDesc commit_without_time(std::int64_t id) {
  wire::CommitDesc c;
  c.set_id(id);
  return c;
}

// The frame around a real connection to the stand-in server.
struct StableEntryFrame : ::testing::Test {
  std::unique_ptr<test::StandinServer> server = test::StandinServer::start();
  client::QvoStableClient client = test::connect_stable_client(*server);

  template <class Fn>
  auto run(Fn fn) {
    return client.runtime()->block_on(fn);
  }
};

TEST_F(StableEntryFrame, ConversionFaultIsAPanicThroughTheEntryAndTheClientStaysUsable) {
  test::StandinServer::Reply reply;
  reply.messages = {test::StandinServer::bytes(commit_without_time(1))};
  server->script("/QvoStableCommitsApi/ListCommits", reply);
  std::uint8_t* out = nullptr;
  const auto length = ::ziruz_list_commits(exports::to_c(&client), &out);
  const std::vector<std::uint8_t> bytes(out, out + length);
  ::ziruz_free_byte_buffer(out, length);
  const auto record =
      bridgecodec::decode<QVO3::Result<std::vector<QVO3::CommitDesc>>>(bytes, bridgecodec::Policy::ClassLibrary);
  ASSERT_FALSE(record.is_ok());
  const auto& error = std::get<1>(record.value).value;
  EXPECT_EQ(error.message, "Panic: 'Timestamp field is set'");
  EXPECT_FALSE(error.error_back_trace.has_value());
  EXPECT_FALSE(error.additional_data.has_value());

  // The next call on the same client is answered as usual.
  wire::CommitDesc commit = commit_without_time(2);
  *commit.mutable_created_at() = google::protobuf::Timestamp();
  server->script("/QvoStableCommitsApi/ListCommits",
                 test::StandinServer::Reply::message(test::StandinServer::bytes(commit)));
  auto commits = run([&] { return client.list_commits(); });
  ASSERT_TRUE(commits) << commits.error().message();
  ASSERT_EQ(commits->size(), 1u);
  EXPECT_EQ((*commits)[0].id, 2);
}

}  // namespace
}  // namespace qvo::exports
