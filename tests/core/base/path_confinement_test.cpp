#include "core/base/path_confinement.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

namespace qvo {
namespace {
namespace fs = std::filesystem;
using Reason = ConfinementError::Reason;

class PathConfinement : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("qvo-confine-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "base" / "inner");
    fs::create_directories(root_ / "outside");
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path base() const { return root_ / "base"; }

  fs::path root_;
};

struct NameCase {
  std::string name;
  NameShape shape;
  std::optional<Reason> refusal;  // nullopt: accepted
};

TEST_F(PathConfinement, NameChecks) {
  using namespace std::string_literals;
  constexpr auto kBase = NameShape::BaseName;
  constexpr auto kPath = NameShape::RelativePath;
  const std::vector<NameCase> cases = {
      {"out.vtu", kBase, std::nullopt},
      {"...", kBase, std::nullopt},
      {"..x", kBase, std::nullopt},
      {"C:name", kBase, std::nullopt},
      {"", kBase, Reason::Empty},
      {".", kBase, Reason::Dot},
      {"..", kBase, Reason::DotDot},
      {"a/b", kBase, Reason::Separator},
      {"a\\b", kBase, Reason::Separator},
      {"/etc/passwd", kBase, Reason::Absolute},
      {"C:\\x", kBase, Reason::Absolute},
      {"a\0b"s, kBase, Reason::Nul},
      {"dir/sub/file.txt", kPath, std::nullopt},
      {"./dir//file.txt", kPath, std::nullopt},
      {"dir/../file.txt", kPath, Reason::DotDot},
      {"../file.txt", kPath, Reason::DotDot},
      {"dir/..", kPath, Reason::DotDot},
      {"/abs/file.txt", kPath, Reason::Absolute},
      {"c:/x", kPath, Reason::Absolute},
      {"dir\\file.txt", kPath, Reason::Separator},
      {"./", kPath, Reason::Empty},
  };
  for (const auto& c : cases) {
    const auto checked = check_name(c.name, c.shape);
    if (!c.refusal) {
      EXPECT_TRUE(checked.has_value()) << c.name;
      continue;
    }
    ASSERT_FALSE(checked.has_value()) << c.name;
    EXPECT_EQ(checked.error().reason, *c.refusal) << c.name;
  }
}

TEST_F(PathConfinement, JoinsInsideTheBase) {
  const auto file = confine(base(), "out.vtu");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(*file, base() / "out.vtu");
  const auto nested = confine(base(), "./inner//deeper/x.txt", NameShape::RelativePath);
  ASSERT_TRUE(nested.has_value());
  EXPECT_EQ(*nested, base() / "inner" / "deeper" / "x.txt");
}

TEST_F(PathConfinement, RefusesSymbolicLinksLeadingOut) {
  fs::create_directory_symlink(root_ / "outside", base() / "away");
  fs::create_directory_symlink(base() / "inner", base() / "stay");
  fs::create_symlink(root_ / "outside" / "missing.txt", base() / "dangling");

  const auto away = confine(base(), "away");
  ASSERT_FALSE(away.has_value());
  EXPECT_EQ(away.error().reason, Reason::SymbolicLink);
  EXPECT_EQ(away.error().text(), "file name \"away\" leads out of its folder through a symbolic link");
  const auto through = confine(base(), "away/x.txt", NameShape::RelativePath);
  ASSERT_FALSE(through.has_value());
  EXPECT_EQ(through.error().reason, Reason::SymbolicLink);
  const auto dangling = confine(base(), "dangling");
  ASSERT_FALSE(dangling.has_value());
  EXPECT_EQ(dangling.error().reason, Reason::SymbolicLink);

  EXPECT_TRUE(confine(base(), "stay/x.txt", NameShape::RelativePath).has_value());
}

TEST_F(PathConfinement, Texts) {
  EXPECT_EQ(ConfinementError({Reason::DotDot, "../x"}).text(), "file name \"../x\" leaves its folder through \"..\"");
  EXPECT_EQ(ConfinementError({Reason::Nul, std::string("a\0b", 3)}).text(), "file name \"a\\0b\" contains a NUL byte");
  EXPECT_EQ(ConfinementError({Reason::Absolute, "/x"}).text(), "file name \"/x\" is an absolute path");
}

}  // namespace
}  // namespace qvo
