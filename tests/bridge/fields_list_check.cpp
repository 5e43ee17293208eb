// Compiled on its own by ctest (see CMakeLists.txt), never linked: records
// whose `fields` list covers their members compile; one macro at a time
// breaks a list, and the compiler must then refuse the file.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "bridge/xcodec.h"

namespace {

struct Aggregate {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::vector<double>> values;
#if defined(LEAVE_OUT_MEMBER)
  static constexpr auto fields = bridgecodec::field_list<&Aggregate::id, &Aggregate::values>{};
#elif defined(NAME_MEMBER_TWICE)
  static constexpr auto fields = bridgecodec::field_list<&Aggregate::id, &Aggregate::name, &Aggregate::id>{};
#else
  static constexpr auto fields = bridgecodec::field_list<&Aggregate::id, &Aggregate::name, &Aggregate::values>{};
#endif
};

// A record with constructors of its own is no aggregate. Its list is a
// std::tuple, the other spelling the codec reads.
struct Constructed {
  std::string message;
  std::optional<std::string> detail;
  Constructed() = default;
  Constructed(const Constructed&) = default;
  Constructed(Constructed&& o) noexcept : message(std::move(o.message)), detail(std::move(o.detail)) {}
  Constructed& operator=(const Constructed&) = default;
  Constructed& operator=(Constructed&&) = default;
  ~Constructed() = default;
#if defined(LEAVE_OUT_CONSTRUCTED_MEMBER)
  static constexpr auto fields = std::tuple{&Constructed::message};
#elif defined(NAME_CONSTRUCTED_MEMBER_TWICE)
  static constexpr auto fields = std::tuple{&Constructed::message, &Constructed::message};
#else
  static constexpr auto fields = std::tuple{&Constructed::message, &Constructed::detail};
#endif
};

struct Unit {
  static constexpr auto fields = bridgecodec::field_list<>{};
};

struct Choice {
  using Variant = std::variant<Unit, Aggregate, Constructed>;
  Variant value;
};

[[maybe_unused]] void round_trip() {
  const auto bytes = bridgecodec::encode(Choice{});
  (void)bridgecodec::decode<Choice>(bytes);
}

}  // namespace
