#include "core/client/output_file_names.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/base/debug_text.h"
#include "core/client/helper_error.h"
#include "core/conversions/serializable_error.h"

namespace qvo::helper::file {
namespace {
namespace fs = std::filesystem;

TEST(FileNameTextTest, ValidNameAndCleanFilename) {
  struct Case {
    std::string text;
    std::string valid;
    std::string clean;
  };
  const std::vector<Case> cases = {
      {"my file/\xc3\xbc.txt", "my_file__.txt", "my file_\xc3\xbc_txt"},
      {"a+b-c.d@e[f]_g", "a+b-c.d@e[f]_g", "a_b_c_d_e_f__g"},
      {"report", "report", "report"},
      {"", "", ""},
      {"\xe6\x97\xa5\xe6\x9c\xac", "__", "\xe6\x97\xa5\xe6\x9c\xac"},  // two CJK letters
      {"x\ty", "x_y", "x\ty"},
      {"a\xff"
       "b",
       "a_b", "a_b"},                                                           // a stray byte
      {"\xe2\x85\xab\xc2\xbd\xd9\xa3", "___", "\xe2\x85\xab\xc2\xbd\xd9\xa3"},  // numbers of other kinds
      {"..", "..", "__"},
      {"a\\b:c", "a_b_c", "a_b_c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(valid_name(c.text), c.valid) << c.text;
    EXPECT_EQ(clean_filename(c.text), c.clean) << c.text;
  }
}

TEST(FileNameTextTest, StandardGenerator) {
  const NameGenerator generator = standard_name_generator("report");
  EXPECT_EQ(generator(0), "report");
  EXPECT_EQ(generator(1), "report_1");
  EXPECT_EQ(generator(18'446'744'073'709'551'615u), "report_18446744073709551615");
}

class OutputFileNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qvo-names-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void touch(const fs::path& path) { std::ofstream(path).put('x'); }

  fs::path dir_;
};

// Calls with the process-wide map: a name is handed out once, whether or
// not its file has been written.
TEST_F(OutputFileNamesTest, ProcessWideCounterHandsOutEachNameOnce) {
  struct Case {
    std::string base_name;
    std::string extension;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"out", "vtu", "out.vtu"}, {"out", "vtu", "out_1.vtu"},       {"out", "vtu", "out_2.vtu"},
      {"plain", "", "plain"},    {"plain", "", "plain_1"},          {"a", "png", "a.png"},
      {"a", "obj", "a_1.obj"},   {"my file", "csv", "my_file.csv"},
  };
  for (const auto& c : cases) {
    const auto path = get_valid_filename(dir_, std::nullopt, c.base_name, c.extension);
    ASSERT_TRUE(path.has_value()) << path.error().message();
    EXPECT_EQ(*path, dir_ / c.file);
    EXPECT_FALSE(fs::exists(*path));
  }
}

TEST_F(OutputFileNamesTest, NamesOnDiskAreSkipped) {
  touch(dir_ / "out.vtu");
  touch(dir_ / "out_1.vtu");
  fs::create_symlink(dir_ / "nowhere", dir_ / "out_2.vtu");  // dangling: taken all the same
  const auto first = get_valid_filename(dir_, std::nullopt, "out", "vtu");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, dir_ / "out_3.vtu");
  // Someone else takes the next number after it was stored.
  touch(dir_ / "out_4.vtu");
  const auto second = get_valid_filename(dir_, std::nullopt, "out", "vtu");
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, dir_ / "out_5.vtu");
  const auto third = get_valid_filename(dir_, std::nullopt, "out", "vtu");
  ASSERT_TRUE(third.has_value());
  EXPECT_EQ(*third, dir_ / "out_6.vtu");
}

TEST_F(OutputFileNamesTest, WritersVariantsStartAfreshEachCall) {
  for (int i = 0; i < 2; ++i) {
    const auto path = get_valid_filename_qvo_writers(dir_, std::nullopt, "out", "vtu");
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, dir_ / "out.vtu");
  }
  touch(dir_ / "out.vtu");
  const auto next = get_valid_filename_qvo_writers(dir_, std::nullopt, "out", "vtu");
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(*next, dir_ / "out_1.vtu");
  // The base name is cleaned first, then made a valid name.
  const auto cleaned = get_valid_filename_qvo_writers(dir_, std::nullopt, "my.file-\xc3\xbc", "vtu");
  ASSERT_TRUE(cleaned.has_value());
  EXPECT_EQ(*cleaned, dir_ / "my_file__.vtu");

  const NameGenerator tiles = [](std::uint64_t n) { return "tile-" + std::to_string(n + 10); };
  const auto generated = get_valid_filename_namegen_qvo_writers(dir_, "tiles", tiles, "b3dm");
  ASSERT_TRUE(generated.has_value());
  EXPECT_EQ(*generated, dir_ / "tiles" / "tile-10.b3dm");
  const auto shared = get_valid_filename_namegen(dir_, "tiles", tiles, "b3dm");
  ASSERT_TRUE(shared.has_value());
  EXPECT_EQ(*shared, dir_ / "tiles" / "tile-10.b3dm");
}

// Sub-directories are made with their parents; their names stay inside the
// base directory.
TEST_F(OutputFileNamesTest, SubDirectoriesStayInside) {
  struct Case {
    std::string sub_directory;
    std::string folder;
  };
  const std::vector<Case> cases = {
      {"textures", "textures"}, {"my dir/x", "my_dir_x"}, {"..", "__"}, {".", "_"}, {"../..", ".._.."},
  };
  for (const auto& c : cases) {
    const auto path = get_valid_filename_qvo_writers(dir_ / "base", c.sub_directory, "out", "png");
    ASSERT_TRUE(path.has_value()) << c.sub_directory << ": " << path.error().message();
    EXPECT_EQ(*path, dir_ / "base" / c.folder / "out.png") << c.sub_directory;
    EXPECT_TRUE(fs::is_directory(dir_ / "base" / c.folder)) << c.sub_directory;
  }
  EXPECT_FALSE(fs::exists(dir_ / "out.png"));

  fs::create_directories(dir_ / "elsewhere");
  fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "base" / "link");
  const auto through_link = get_valid_filename(dir_ / "base", "link", "out", "png");
  ASSERT_FALSE(through_link.has_value());
  EXPECT_EQ(through_link.error().message(), "file name \"link\" leads out of its folder through a symbolic link");
}

TEST_F(OutputFileNamesTest, Refusals) {
  const auto slash = get_valid_filename(dir_, std::nullopt, "out", "a/b");
  ASSERT_FALSE(slash.has_value());
  EXPECT_EQ(slash.error().message(), "Argument 'extension' has value 'a/b' which is not supported");

  touch(dir_ / "file");
  const auto not_a_directory = get_valid_filename(dir_ / "file", "sub", "out", "vtu");
  ASSERT_FALSE(not_a_directory.has_value());
  EXPECT_NE(not_a_directory.error().message().find(" (os error "), std::string::npos)
      << not_a_directory.error().message();

  const auto none = find_number(dir_, standard_name_generator("out"), "vtu", 18'446'744'073'708'551'616u);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), Error(Error::NoValidFilenameFound{debug_quote(dir_.string()), "out"}));
  const auto last_start = find_number(dir_, standard_name_generator("out"), "vtu", 18'446'744'073'708'551'615u);
  ASSERT_TRUE(last_start.has_value());
  EXPECT_EQ(*last_start, 18'446'744'073'708'551'615u);
}

// A search that runs out of numbers is not repeated while the map lives.
TEST_F(OutputFileNamesTest, ExhaustedNamesKeepTheirError) {
  touch(dir_ / "same.txt");
  std::atomic<std::uint64_t> calls{0};
  const NameGenerator same = [&](std::uint64_t) {
    ++calls;
    return std::string("same");
  };
  CounterMap counters;
  const auto first = get_valid_filename_with(counters, dir_, std::nullopt, same, "txt");
  ASSERT_FALSE(first.has_value());
  const std::string expected = "No valid filename for path '" + debug_quote(dir_.string()) + "' and file `same` found";
  EXPECT_EQ(first.error().message(), expected);
  const std::uint64_t after_first = calls;
  EXPECT_GT(after_first, 1'000'000u);
  const auto second = get_valid_filename_with(counters, dir_, std::nullopt, same, "txt");
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().message(), expected);
  EXPECT_EQ(calls - after_first, 1u);  // the name for 0, for the key
}

TEST_F(OutputFileNamesTest, AFailureUnderTheLockBreaksTheMap) {
  touch(dir_ / "x.txt");
  const NameGenerator failing = [](std::uint64_t n) -> std::string {
    if (n > 0) throw std::runtime_error("no name");
    return "x";
  };
  CounterMap counters;
  EXPECT_THROW((void)get_valid_filename_with(counters, dir_, std::nullopt, failing, "txt"), std::runtime_error);
  const auto after = get_valid_filename_with(counters, dir_, std::nullopt, standard_name_generator("y"), "txt");
  ASSERT_FALSE(after.has_value());
  EXPECT_EQ(after.error().message(), "A thread panicked while holding a lock");
}

}  // namespace
}  // namespace qvo::helper::file

namespace qvo::helper {
namespace {

// A helper error travels as its text.
TEST(ReportConversionTest, HelperErrors) {
  struct Case {
    Error error;
    std::string text;
    std::string debug;
  };
  const std::vector<Case> cases = {
      {Error::NoValidFilenameFound{"/tmp/out", "a\"b"}, "No valid filename for path '/tmp/out' and file `a\"b` found",
       R"(NoValidFilenameFound { base_path: "/tmp/out", name: "a\"b" })"},
      {Error::ThreadFailed{}, "A thread panicked while holding a lock", "ThreadFailed"},
      {Error::InvalidArgument{"srs", "Input must be in form of `EPSG:CODE`!"},
       "Argument 'srs' has value 'Input must be in form of `EPSG:CODE`!' which is not supported",
       R"(InvalidArgument { argument: "srs", value: "Input must be in form of `EPSG:CODE`!" })"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.text(), c.text);
    EXPECT_EQ(c.error.debug_string(), c.debug);
    const auto got = client::SerializableError::from_report(ErrorReport(c.error.text()));
    EXPECT_EQ(got, client::SerializableError(c.text, client::ErrorKind::Internal));
  }
}

}  // namespace
}  // namespace qvo::helper
