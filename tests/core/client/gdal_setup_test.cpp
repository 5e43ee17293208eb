#include "core/base/gdal_setup.h"

#include <gtest/gtest.h>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <ogr_srs_api.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/base/log.h"
#include "core/base/version.h"
#include "tests/core/base/log_capture.h"

extern char** environ;

namespace qvo::helper::gdal_helper {
namespace {

namespace fs = std::filesystem;

// The data files the library carries, as the distribution ships them.
const std::vector<std::string> kDataFiles = {
    "projjson.schema.json",
    "proj.db",
    "GL27",
    "CH",
    "proj.ini",
    "nad27",
    "ITRF2014",
    "ITRF2000",
    "other.extra",
    "deformation_model.schema.json",
    "nad.lst",
    "nad83",
    "world",
    "ITRF2008",
    "triangulation.schema.json",
    "egm96_15.gtx",
    "BETA2007.gsb",
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const fs::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// A private scratch directory under the system's temporary directory.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "qvo-gdal-test-XXXXXX").native();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    // Tests may leave read-only or foreign-owned parts; make them removable.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
    }
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Counts the entries unpacked (one debug line each) while it lives.
class UnpackCounter {
 public:
  UnpackCounter()
      : sink_(std::make_shared<log::testing::CaptureSink>()),
        logger_(std::make_shared<log::Logger>(log::Filter::parse("qvo_helper::gdal_helper=trace"), sink_, false)) {}

  int unpacked() const {
    const auto lines = sink_->lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [](const std::string& l) { return l.find("\" -> ") != std::string::npos; }));
  }
  std::vector<std::string> lines() const { return sink_->untimed(); }

 private:
  std::shared_ptr<log::testing::CaptureSink> sink_;
  std::shared_ptr<log::Logger> logger_;
  log::ScopedLogger scoped_{logger_};
};

void expect_complete(const fs::path& dir) {
  EXPECT_EQ(read_file(dir / "qvo-version.txt"), client::build_id());
  for (const auto& name : kDataFiles) {
    EXPECT_TRUE(read_file(dir / name) == read_file(fs::path(QVO_TEST_PROJ_DATA_DIR) / name)) << name;
  }
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, kDataFiles.size() + 1);
}

std::vector<std::string> proj_search_paths() {
  std::vector<std::string> out;
  char** paths = OSRGetPROJSearchPaths();
  for (char** p = paths; p != nullptr && *p != nullptr; ++p) out.emplace_back(*p);
  CSLDestroy(paths);
  return out;
}

TEST(GdalSetup, FirstSetUpUnpacksEveryFileAndASecondOnlyReadsTheVersion) {
  ScratchDir scratch;
  const fs::path dir = scratch.path() / "data";
  {
    UnpackCounter counter;
    auto result = setup_gdal(std::nullopt, std::nullopt, dir.string());
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_FALSE(result->has_value());
    EXPECT_EQ(counter.unpacked(), 17);
    const auto lines = counter.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("Setup gdal"), std::string::npos) << lines.front();
  }
  expect_complete(dir);
  const auto written = fs::last_write_time(dir / "proj.db");
  {
    UnpackCounter counter;
    ASSERT_TRUE(setup_gdal(std::nullopt, std::nullopt, dir.string()));
    EXPECT_EQ(counter.unpacked(), 0);
  }
  EXPECT_EQ(fs::last_write_time(dir / "proj.db"), written);
  EXPECT_EQ(proj_search_paths(), std::vector<std::string>{dir.string()});
}

TEST(GdalSetup, AnyOtherVersionContentUnpacksAgain) {
  const std::string id(client::build_id());
  const std::string contents[] = {"", id + "\n", " " + id, "000000000001", id.substr(0, 11), std::string(5000, 'x')};
  for (const auto& content : contents) {
    ScratchDir scratch;
    write_file(scratch.path() / "qvo-version.txt", content);
    write_file(scratch.path() / "proj.db", "damaged");
    UnpackCounter counter;
    ASSERT_TRUE(setup_gdal(std::nullopt, std::nullopt, scratch.path().string())) << content;
    EXPECT_EQ(counter.unpacked(), 17) << content;
    expect_complete(scratch.path());
  }
}

TEST(GdalSetup, AVersionFileThatIsNotUtf8CannotBeRead) {
  ScratchDir scratch;
  write_file(scratch.path() / "qvo-version.txt", "ab\xff");
  auto result = setup_gdal(std::nullopt, std::nullopt, scratch.path().string());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "Couldn't read the version file at \"" +
                                          (scratch.path() / "qvo-version.txt").string() + "\" in `setup_gdal`");
  EXPECT_EQ(result.error().root_message(), "invalid utf-8 sequence of 1 bytes from index 2");
}

TEST(GdalSetup, CreatesMissingParents) {
  ScratchDir scratch;
  const fs::path dir = scratch.path() / "a" / "b" / "c";
  ASSERT_TRUE(setup_gdal(std::nullopt, std::nullopt, dir.string()));
  expect_complete(dir);
  // Below the shared temporary directory, new directories are private.
  EXPECT_EQ(fs::status(scratch.path() / "a").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(GdalSetup, FailuresBeforeTheSettings) {
  ScratchDir scratch;
  const fs::path file = scratch.path() / "file";
  write_file(file, "x");
  const std::string nul_dir = scratch.path().string() + std::string("/x\0y", 4);
  const std::string ok_dir = (scratch.path() / "ok").string();
  struct Case {
    std::optional<std::string> search_path, gdal_data, data_dir;
    std::string message, cause;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, file.string(),
       "Couldn't create the directory \"" + file.string() + "\" in `setup_gdal`", "File exists"},
      {std::nullopt, std::nullopt, (file / "sub").string(),
       "Couldn't create the directory \"" + (file / "sub").string() + "\" in `setup_gdal`", "Not a directory"},
      {std::nullopt, std::nullopt, nul_dir,
       "Couldn't create the directory \"" + scratch.path().string() + "/x\\0y\" in `setup_gdal`",
       "path mustn't contain a nul byte"},
      {std::string("/x\0y", 4), std::nullopt, ok_dir, "path mustn't contain a nul byte",
       "path mustn't contain a nul byte"},
      {std::nullopt, std::string("/x\0y", 4), ok_dir, "path mustn't contain a nul byte",
       "path mustn't contain a nul byte"},
  };
  const char* const before[] = {"/qvo-test-before", nullptr};
  for (const auto& c : cases) {
    OSRSetPROJSearchPaths(before);
    CPLSetConfigOption("GDAL_DATA", "/qvo-gdal-data-before");
    auto result = setup_gdal(c.search_path, c.gdal_data, c.data_dir);
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error().message(), c.message);
    EXPECT_EQ(result.error().root_message(), c.cause);
    EXPECT_EQ(proj_search_paths(), std::vector<std::string>{"/qvo-test-before"});
    EXPECT_STREQ(CPLGetConfigOption("GDAL_DATA", ""), "/qvo-gdal-data-before");
  }
  CPLSetConfigOption("GDAL_DATA", nullptr);
}

TEST(GdalSetup, SetsSearchPathsGdalDataAndTheMessageHandler) {
  ScratchDir scratch;
  const fs::path dir = scratch.path() / "data";
  ASSERT_TRUE(setup_gdal(std::string("/extra/proj"), std::string("/some/gdal-data"), dir.string()));
  EXPECT_EQ(proj_search_paths(), (std::vector<std::string>{dir.string(), "/extra/proj"}));
  EXPECT_STREQ(CPLGetConfigOption("GDAL_DATA", ""), "/some/gdal-data");
  CPLSetConfigOption("GDAL_DATA", nullptr);

  // The handler, taken out and put back, gets every class of message.
  const CPLErrorHandler handler = CPLSetErrorHandler(nullptr);
  CPLSetErrorHandler(handler);
  ASSERT_NE(handler, nullptr);
  struct Case {
    CPLErr error_class;
    std::string line;
  };
  const Case cases[] = {
      {CE_Debug, "DEBUG qvo_helper::gdal_helper: GDAL Debug: hello message=\"hello\" error_code=7"},
      {CE_Warning, " WARN qvo_helper::gdal_helper: GDAL Warning: hello message=\"hello\" error_code=7"},
      {CE_Failure, "ERROR qvo_helper::gdal_helper: GDAL Error: hello message=\"hello\" error_code=7"},
      {CE_Fatal, "ERROR qvo_helper::gdal_helper: GDAL Fatal: hello message=\"hello\" error_code=7"},
      {CE_None, "TRACE qvo_helper::gdal_helper: GDAL Note: hello message=\"hello\" error_code=7"},
  };
  for (const auto& c : cases) {
    UnpackCounter capture;
    handler(c.error_class, 7, "hello");
    EXPECT_EQ(capture.lines(), std::vector<std::string>{c.line + "\n"});
  }
  // And GDAL's own errors reach it.
  UnpackCounter capture;
  CPLError(CE_Warning, CPLE_AppDefined, "from gdal");
  ASSERT_EQ(capture.lines().size(), 1U);
  EXPECT_NE(capture.lines()[0].find("GDAL Warning: from gdal"), std::string::npos);
}

TEST(GdalSetup, ThreadsOfOneProcessUnpackOnce) {
  ScratchDir scratch;
  const fs::path dir = scratch.path() / "data";
  UnpackCounter counter;
  std::vector<std::optional<bool>> ok(6);
  {
    std::vector<std::jthread> threads;
    for (auto& slot : ok) {
      threads.emplace_back([&slot, &dir] { slot = setup_gdal(std::nullopt, std::nullopt, dir.string()).has_value(); });
    }
  }
  for (const auto& slot : ok) EXPECT_EQ(slot, std::optional<bool>(true));
  EXPECT_EQ(counter.unpacked(), 17);
  expect_complete(dir);
}

TEST(GdalSetup, TestPathIsFixedAndNotCreated) {
  EXPECT_EQ(test_gdal_path(), fs::temp_directory_path() / "Tolm-Varenta");
}

// --- Trust in directories below a shared temporary directory --------------

bool temp_is_shared() {
  struct stat st {};
  return ::stat(fs::temp_directory_path().c_str(), &st) == 0 && (st.st_mode & S_IWOTH) != 0;
}

TEST(GdalSetup, RefusesDirectoriesInASharedPathThatAreNotOurs) {
  if (!temp_is_shared()) GTEST_SKIP() << "the temporary directory is not shared";
  ScratchDir scratch;
  const fs::path target = scratch.path() / "target";
  fs::create_directory(target);
  fs::create_directory_symlink(target, scratch.path() / "link");
  fs::create_directory(scratch.path() / "open");
  fs::permissions(scratch.path() / "open", fs::perms::all);
  fs::create_directory(scratch.path() / "group");
  fs::permissions(scratch.path() / "group", fs::perms::owner_all | fs::perms::group_all);
  struct Case {
    fs::path dir;
    std::string cause;
  };
  std::vector<Case> cases = {
      {scratch.path() / "link",
       "\"" + (scratch.path() / "link").string() + "\" is a symbolic link below a directory that others may write to"},
      {scratch.path() / "link" / "sub",
       "\"" + (scratch.path() / "link").string() + "\" is a symbolic link below a directory that others may write to"},
      {scratch.path() / "open", "\"" + (scratch.path() / "open").string() + "\" may be written by other users"},
      {scratch.path() / "open" / "sub", "\"" + (scratch.path() / "open").string() + "\" may be written by other users"},
      {scratch.path() / "group", "\"" + (scratch.path() / "group").string() + "\" may be written by other users"},
      {fs::temp_directory_path(), "\"" + fs::temp_directory_path().string() + "\" may be written by other users"},
  };
  if (::geteuid() == 0) {
    fs::create_directory(scratch.path() / "foreign");
    ASSERT_EQ(::chown((scratch.path() / "foreign").c_str(), 65534, 65534), 0);
    cases.push_back(
        {scratch.path() / "foreign", "\"" + (scratch.path() / "foreign").string() + "\" is owned by another user"});
  }
  for (const auto& c : cases) {
    auto result = setup_gdal(std::nullopt, std::nullopt, c.dir.string());
    ASSERT_FALSE(result) << c.dir;
    EXPECT_EQ(result.error().message(), "Couldn't trust the directory \"" + c.dir.string() + "\" in `setup_gdal`");
    EXPECT_EQ(result.error().root_message(), c.cause);
  }
  EXPECT_FALSE(fs::exists(target / "qvo-version.txt"));
  // Outside the shared directory, a link is the caller's business.
}

// --- Temporary data directories -------------------------------------------

TEST(GdalSetup, WithoutADirectoryCreatesAPrivateTemporaryOneOwnedByTheHandle) {
  auto result = setup_gdal(std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(result) << result.error().message();
  ASSERT_TRUE(result->has_value());
  const fs::path dir = (*result)->path();
  EXPECT_EQ(dir.parent_path(), fs::temp_directory_path());
  const std::string name = dir.filename().string();
  EXPECT_EQ(name.size(), 19U);
  EXPECT_EQ(name.substr(0, 13), "tolm-varenta-");
  EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
  expect_complete(dir);
  EXPECT_EQ(proj_search_paths(), std::vector<std::string>{dir.string()});
  result = setup_gdal(std::nullopt, std::nullopt, test_gdal_path().string());  // drops the handle
  EXPECT_FALSE(fs::exists(dir));
}

// --- In child processes ----------------------------------------------------
// The tests below run the test binary again with a filter and an
// environment; as children they do the work, otherwise they skip.

const char* child_env(const char* name) { return std::getenv(name); }

// The child's output goes to `log` (shown when a test fails).
int spawn_self(const std::string& filter, const std::vector<std::string>& extra_env, const fs::path& log) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = fs::read_symlink("/proc/self/exe").string();
  std::string filter_arg = "--gtest_filter=" + filter;
  char* argv[] = {exe.data(), filter_arg.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

int wait_exit_code(int pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(GdalSetupChild, SetUpSharedDirectory) {
  const char* dir = child_env("QVO_TEST_GDAL_DIR");
  const char* report = child_env("QVO_TEST_GDAL_REPORT");
  if (dir == nullptr || report == nullptr)
    GTEST_SKIP() << "runs as a child of TwoProcessesSettingUpOneDirectoryUnpackOnce";
  write_file(std::string(report) + ".ready", "");
  UnpackCounter counter;
  auto result = setup_gdal(std::nullopt, std::nullopt, std::string(dir));
  ASSERT_TRUE(result) << result.error().message();
  write_file(report, std::to_string(counter.unpacked()));
}

TEST(GdalSetup, TwoProcessesSettingUpOneDirectoryUnpackOnce) {
  ScratchDir scratch;
  const fs::path dir = scratch.path() / "data";
  fs::create_directory(dir);
  // Hold the lock until both children are on their way to it, so that they
  // meet at the lock.
  // Close-on-exec: a child inheriting the descriptor would share its lock.
  const int version = ::open((dir / "qvo-version.txt").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(version, 0);
  ASSERT_EQ(::flock(version, LOCK_EX), 0);
  const fs::path reports[] = {scratch.path() / "report-1", scratch.path() / "report-2"};
  std::vector<int> children;
  for (const auto& report : reports) {
    children.push_back(spawn_self("GdalSetupChild.SetUpSharedDirectory",
                                  {"QVO_TEST_GDAL_DIR=" + dir.string(), "QVO_TEST_GDAL_REPORT=" + report.string()},
                                  report.string() + ".log"));
    ASSERT_GT(children.back(), 0);
  }
  // Released once both children are on their way to it (or one ended).
  std::vector<int> exit_codes(children.size(), -2);
  for (std::size_t i = 0; i < children.size(); ++i) {
    while (!fs::exists(reports[i].string() + ".ready")) {
      int status = 0;
      if (::waitpid(children[i], &status, WNOHANG) == children[i]) {
        exit_codes[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ::close(version);
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (exit_codes[i] == -2) exit_codes[i] = wait_exit_code(children[i]);
    EXPECT_EQ(exit_codes[i], 0) << read_file(reports[i].string() + ".log");
  }
  auto unpacked = [](const fs::path& report) {
    const std::string text = read_file(report);
    return text.empty() ? -1 : std::stoi(text);
  };
  const int first = unpacked(reports[0]);
  const int second = unpacked(reports[1]);
  EXPECT_EQ(std::min(first, second), 0);
  EXPECT_EQ(std::max(first, second), 17);
  expect_complete(dir);
}

TEST(GdalSetupChild, KeepReuseAndSweep) {
  if (child_env("QVO_TEST_GDAL_KEEP") == nullptr) GTEST_SKIP() << "runs as a child of KeptDirectoriesDoNotPileUp";
  const fs::path temp = fs::temp_directory_path();
  // Abandoned directories of ended processes, and some that are not.
  auto make = [&](mode_t mode, std::string_view version) {
    std::string pattern = (temp / "tolm-varenta-XXXXXX").native();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    if (!version.empty()) write_file(fs::path(pattern) / "qvo-version.txt", version);
    write_file(fs::path(pattern) / "proj.db", "x");
    ::chmod(pattern.c_str(), mode);
    return fs::path(pattern);
  };
  const fs::path abandoned = make(0700, "000000000000");
  const fs::path in_use = make(0700, "000000000000");
  const int in_use_lock = ::open(in_use.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(in_use_lock, LOCK_SH), 0);
  const fs::path unfinished = make(0700, "");
  const fs::path foreign_mode = make(0750, "000000000000");
  struct Cleanup {
    std::vector<fs::path> dirs;
    ~Cleanup() {
      std::error_code ec;
      for (const auto& dir : dirs) fs::remove_all(dir, ec);
    }
  } cleanup{{abandoned, in_use, unfinished, foreign_mode}};

  auto first = setup_gdal(std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(first && first->has_value());
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_TRUE(fs::exists(in_use / "proj.db"));
  EXPECT_TRUE(fs::exists(unfinished / "proj.db"));
  EXPECT_TRUE(fs::exists(foreign_mode / "proj.db"));

  const fs::path kept = std::move(**first).keep();
  first = setup_gdal(std::nullopt, std::nullopt, test_gdal_path().string());
  EXPECT_TRUE(fs::exists(kept / "proj.db"));

  // Later set-ups without a directory use the kept one.
  UnpackCounter counter;
  auto again = setup_gdal(std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->has_value());
  EXPECT_EQ(proj_search_paths(), std::vector<std::string>{kept.string()});
  EXPECT_EQ(counter.unpacked(), 0);
  write_file(std::string(child_env("QVO_TEST_GDAL_KEEP")), kept.string());
}

TEST(GdalSetup, KeptDirectoriesDoNotPileUp) {
  ScratchDir scratch;
  const fs::path report = scratch.path() / "kept";
  const fs::path log = scratch.path() / "child.log";
  const int child = spawn_self("GdalSetupChild.KeepReuseAndSweep", {"QVO_TEST_GDAL_KEEP=" + report.string()}, log);
  ASSERT_GT(child, 0);
  ASSERT_EQ(wait_exit_code(child), 0) << read_file(log);
  const fs::path kept = read_file(report);
  ASSERT_FALSE(kept.empty());
  // The child kept its directory and ended: it stays until the next set-up
  // that creates a temporary directory finds it abandoned.
  EXPECT_TRUE(fs::exists(kept / "proj.db"));
  auto result = setup_gdal(std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(result && result->has_value());
  EXPECT_FALSE(fs::exists(kept));
}

}  // namespace
}  // namespace qvo::helper::gdal_helper
