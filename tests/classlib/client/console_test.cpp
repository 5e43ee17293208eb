#include "classlib/client/console.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "classlib/client/exceptions.h"

namespace {

using QVO::Utils::Console;
using QVO::Utils::FileLogger;
using QVO::Utils::ILogger;
using QVO::Utils::LogLevel;

const char* const kClock = R"(\[[0-9]{2}:[0-9]{2}:[0-9]{2}\])";

std::string escaped(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// One line per entry: clock, tag, ": ", text.
void expectLines(const std::string& output, const std::string& tag, const std::vector<std::string>& texts) {
  std::string pattern;
  for (const auto& text : texts) pattern += kClock + escaped(tag) + ": " + escaped(text) + "\n";
  EXPECT_TRUE(std::regex_match(output, std::regex(pattern))) << output;
}

LogLevel level(std::int32_t value) { return static_cast<LogLevel>(value); }

class RecordingLogger final : public ILogger {
 public:
  void printError(const std::string& text) override { lines.push_back("E " + text); }
  void printWarning(const std::string& text) override { lines.push_back("W " + text); }
  void printStatus(const std::string& text) override { lines.push_back("S " + text); }
  std::vector<std::string> lines;
};

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    Console::SetTerminalStreams(&out, &err);
    char pattern[] = "/tmp/qvo_console_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    reset();
    std::filesystem::remove_all(folder);
  }
  static void reset() {
    Console::SetWriteToTerminal(false);
    Console::SetLogFilePath("");
    Console::SetTerminalStreams(nullptr, nullptr);
    Console::SetLogLevel(level(7));
    Console::SetSQLLogLength(1000);
  }
  static std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  std::ostringstream out;
  std::ostringstream err;
  std::filesystem::path folder;
};

TEST_F(ConsoleTest, NothingIsWrittenWithoutLoggers) {
  Console::SendStatus("quiet");
  Console::SendError("quiet");
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "");
}

TEST_F(ConsoleTest, DebugNeedsTheDebugLevel) {
  Console::SetWriteToTerminal(true);
  Console::SendDebug("hidden");
  EXPECT_EQ(out.str(), "");
  Console::SetLogLevel(level(15));
  Console::SendDebug("shown");
  expectLines(out.str(), "[DEBUG        ]", {"shown"});
  EXPECT_EQ(err.str(), "");
}

TEST_F(ConsoleTest, ErrorsAndWarningsGoToStandardError) {
  struct Case {
    std::function<void(const std::string&)> send;
    std::string tag;
    bool toError;
  };
  const std::vector<Case> cases = {
      {Console::SendError, "[ERROR        ]", true},   {Console::SendWarning, "[W A R N I N G]", true},
      {Console::SendStatus, "[STATUS       ]", false}, {Console::Send, "[STATUS       ]", false},
      {Console::SendDebug, "[DEBUG        ]", false},
  };
  Console::SetLogLevel(level(31));
  Console::SetWriteToTerminal(true);
  for (const auto& c : cases) {
    out.str("");
    err.str("");
    c.send("text of " + c.tag);
    expectLines(c.toError ? err.str() : out.str(), c.tag, {"text of " + c.tag});
    EXPECT_EQ(c.toError ? out.str() : err.str(), "") << c.tag;
  }
}

TEST_F(ConsoleTest, TerminalLoggerIsCreatedOnce) {
  Console::SetWriteToTerminal(true);
  Console::SetWriteToTerminal(true);
  Console::SendStatus("once");
  expectLines(out.str(), "[STATUS       ]", {"once"});
  Console::SetWriteToTerminal(false);
  Console::SendStatus("gone");
  expectLines(out.str(), "[STATUS       ]", {"once"});
}

TEST_F(ConsoleTest, TerminalFilterCreatesTheTerminalLogger) {
  Console::SetTerminalLogFilter(QVO::Utils::LOG_ERROR);
  Console::SendWarning("filtered");
  Console::SendError("kept");
  expectLines(err.str(), "[ERROR        ]", {"kept"});
}

TEST_F(ConsoleTest, FileLoggerLifecycle) {
  const auto expectThrows = [] {
    try {
      Console::SetFileLogFilter(level(31));
      FAIL() << "no exception";
    } catch (const QVO::exceptions::QVORuntimeException& e) {
      EXPECT_EQ(e.code, 1u);
      EXPECT_EQ(e.message,
                "Can not set log filter for file logger. Please specify file logger first via "
                "Console::SetLogFilePath()!");
    }
  };
  expectThrows();

  const auto path = folder / FileLogger::GetUsefullLogFileName();
  Console::SetLogFilePath(path.string());
  EXPECT_EQ(Console::GetLogFilePath(), path.string());
  Console::SendStatus("first");
  Console::SetFileLogFilter(QVO::Utils::LOG_WARNING);
  Console::SendStatus("filtered");
  Console::SendWarning("second");
  const std::string text = readFile(path);
  EXPECT_TRUE(std::regex_match(text, std::regex(std::string(kClock) + R"(\[STATUS       \]: first\n)" + kClock +
                                                R"(\[W A R N I N G\]: second\n)")))
      << text;

  Console::SetLogFilePath("");
  EXPECT_EQ(Console::GetLogFilePath(), "");
  Console::SendWarning("after removal");
  EXPECT_EQ(readFile(path), text);
  expectThrows();
}

TEST_F(ConsoleTest, UnopenableLogFileLosesTheLine) {
  Console::SetLogFilePath((folder / "missing" / "x.log").string());
  EXPECT_NO_THROW(Console::SendError("lost"));
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST_F(ConsoleTest, SendPidCutsEveryPasswordSpelling) {
  struct Case {
    std::string query;
    std::string passedOn;
  };
  const std::vector<Case> cases = {
      {"ALTER ROLE bob WITH PASSWORD 'secret'", "ALTER ROLE bob "},
      {"alter role bob with password 'secret'", "alter role bob "},
      {"ALTER ROLE bob With Password 'secret'", "ALTER ROLE bob "},
      {"CREATE USER a WITH\t\n  PASSWORD 's' WITH PASSWORD 't'", "CREATE USER a "},
      {"SELECT withpassword FROM t", "SELECT withpassword FROM t"},
      {"SELECT 1", "SELECT 1"},
      {"WITH PASSWORD", ""},
  };
  Console::SetWriteToTerminal(true);
  for (const auto& c : cases) {
    out.str("");
    Console::SendPID(-42, c.query);
    expectLines(out.str(), "[SQL          ]", {"PID: -42, query = " + c.passedOn});
  }
  EXPECT_EQ(err.str(), "");
}

TEST_F(ConsoleTest, SendPidFollowsOnlyTheLoggerFilter) {
  Console::SetLogLevel(QVO::Utils::LOG_ERROR);
  Console::SetWriteToTerminal(true);
  Console::SendPID(7, "SELECT 1");
  expectLines(out.str(), "[SQL          ]", {"PID: 7, query = SELECT 1"});
  out.str("");
  Console::SetTerminalLogFilter(level(15));
  Console::SendPID(7, "SELECT 1");
  EXPECT_EQ(out.str(), "");
}

TEST_F(ConsoleTest, StripSqlShortensLongTexts) {
  struct Case {
    std::int64_t length;
    std::size_t textSize;
    std::size_t keep;  // characters kept at each end; 0 with `whole`
    bool whole;
  };
  const std::vector<Case> cases = {
      {1000, 999, 0, true}, {1000, 1000, 498, false}, {1000, 5000, 498, false}, {5, 5, 0, false},  {5, 40, 0, false},
      {4, 40, 0, true},     {-3, 40, 0, true},        {11, 11, 3, false},       {11, 10, 0, true},
  };
  Console* console = Console::getInstance();
  for (const auto& c : cases) {
    std::string text;
    for (std::size_t i = 0; i < c.textSize; ++i) text += static_cast<char>('a' + i % 26);
    Console::SetSQLLogLength(c.length);
    std::stringstream stream;
    console->stripSQL(text, stream);
    const std::string expected = c.whole ? text : text.substr(0, c.keep) + "\n[..]" + text.substr(text.size() - c.keep);
    EXPECT_EQ(stream.str(), expected) << c.length << " " << c.textSize;
  }
}

TEST_F(ConsoleTest, DebugMessagesAreLoggedAboveSeven) {
  const std::vector<std::pair<std::int32_t, bool>> cases = {{16, true}, {9, true},   {8, true},         {7, false},
                                                            {0, false}, {-1, false}, {INT32_MIN, false}};
  for (const auto& [value, expected] : cases) {
    Console::SetLogLevel(level(value));
    EXPECT_EQ(Console::GetLogLevel(), level(value));
    EXPECT_EQ(Console::IsLoggingDebugMessages(), expected) << value;
  }
}

TEST_F(ConsoleTest, CustomLoggerDefaultsAndDropping) {
  RecordingLogger logger;
  Console::SetLogLevel(level(31));
  Console::AddLogger(&logger);
  Console::AddLogger(nullptr);
  Console::AddLogger(&logger);
  Console::SendDebug("d");
  Console::SendPID(12, "q");
  Console::SendError("e");
  EXPECT_EQ(logger.lines, (std::vector<std::string>{"S Debug: d", "S Debug: d", "S PID: 12, query = q",
                                                    "S PID: 12, query = q", "E e", "E e"}));
  RecordingLogger other;
  Console::DropLogger(&other);
  Console::DropLogger(&logger);
  Console::DropLogger(nullptr);
  logger.lines.clear();
  Console::SendWarning("w");
  EXPECT_TRUE(logger.lines.empty());
}

TEST_F(ConsoleTest, CustomLoggerNeedsItsConsole) {
  RecordingLogger logger;
  try {
    logger.getConsoleInstance();
    FAIL() << "no exception";
  } catch (const QVO::exceptions::QVORuntimeException& e) {
    EXPECT_EQ(e.code, 1u);
    EXPECT_EQ(e.message,
              "Before accessing using Console inside custom logger, set the Console using "
              "setConsoleInstance()!");
  }
  logger.setConsoleInstance(Console::getInstance());
  EXPECT_EQ(logger.getConsoleInstance(), Console::getInstance());
}

TEST(ConsoleLine, GenerateMessageLayout) {
  std::tm time{};
  time.tm_hour = 9;
  time.tm_min = 5;
  time.tm_sec = 33;
  const std::vector<std::pair<std::int32_t, std::string>> cases = {
      {1, "[09:05:33][ERROR        ]: x"},  {2, "[09:05:33][W A R N I N G]: x"},  {4, "[09:05:33][STATUS       ]: x"},
      {8, "[09:05:33][DEBUG        ]: x"},  {16, "[09:05:33][SQL          ]: x"}, {3, "[09:05:33][STATUS       ]: x"},
      {32, "[09:05:33][STATUS       ]: x"},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(ILogger::GenerateMessage(level(value), "x", time), expected);
  }
  EXPECT_TRUE(std::regex_match(ILogger::GenerateMessage(QVO::Utils::LOG_STATUS, "now"),
                               std::regex(std::string(kClock) + R"(\[STATUS       \]: now)")));
}

TEST(ConsoleLine, LogFileNames) {
  const auto at = [](int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return FileLogger::GetUsefullLogFileName(time);
  };
  EXPECT_EQ(at(2024, 3, 5, 14, 7, 9), "2024-03-05_14-07-09.log");
  EXPECT_EQ(at(2025, 1, 1, 0, 0, 1), "2025-01-01_00-00-01.log");
  EXPECT_EQ(at(2025, 12, 31, 23, 59, 59), "2025-12-31_23-59-59.log");
  EXPECT_TRUE(std::regex_match(FileLogger::GetUsefullLogFileName(),
                               std::regex(R"([0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\.log)")));
}

}  // namespace
