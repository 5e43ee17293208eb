// The class library's single logging channel: a process-wide Console that
// fans texts out to a list of loggers, and the two loggers that come with it.
#pragma once

#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "classlib/client/api.h"

namespace QVO::Utils {

// Used as a bit set.
enum LogLevel : std::int32_t {
  LOG_ERROR = 1,
  LOG_WARNING = 2,
  LOG_STATUS = 4,
  LOG_DEBUG = 8,
  LOG_SQL = 16,
};

class Console;

// Loggers are destroyed through their own class, never through this base:
// the destructor is protected and not virtual.
class QVO_API ILogger {
 public:
  ILogger();

  virtual void printError(const std::string& text) = 0;
  virtual void printWarning(const std::string& text) = 0;
  virtual void printStatus(const std::string& text) = 0;
  virtual void printDebug(const std::string& text);
  virtual void printNetworkPID(const std::int64_t& pid, const std::string& text);

  void setConsoleInstance(Console* console);
  // Throws when setConsoleInstance was never called.
  Console* getConsoleInstance();

  // "[hh:mm:ss]" + 15-character tag + ": " + text, at the current local time.
  static std::string GenerateMessage(LogLevel level, const std::string& text);
  // The same line for a given local time.
  static std::string GenerateMessage(LogLevel level, const std::string& text, const std::tm& localTime);

 protected:
  ~ILogger() = default;
  ILogger(const ILogger&) = default;
  ILogger& operator=(const ILogger&) = default;

  Console* consoleInstance = nullptr;
};

class QVO_API FileLogger final : public ILogger {
 public:
  FileLogger();

  void setLogFilePath(const std::string& path);
  std::string getLogFilePath() const;
  LogLevel getLogFilter() const;
  void setLogFilter(LogLevel filter);
  // Appends the line and a newline; a file that cannot be opened loses it.
  void writeToLogFile(const std::string& line);

  void printError(const std::string& text) override;
  void printWarning(const std::string& text) override;
  void printStatus(const std::string& text) override;
  void printDebug(const std::string& text) override;
  void printNetworkPID(const std::int64_t& pid, const std::string& text) override;

  // "YYYY-MM-DD_hh-mm-ss.log" for the current local time, without a folder.
  static std::string GetUsefullLogFileName();
  static std::string GetUsefullLogFileName(const std::tm& localTime);

 private:
  std::string logFilePath;
  LogLevel logFilter = static_cast<LogLevel>(31);
};

class QVO_API TerminalLogger final : public ILogger {
 public:
  // Errors and warnings go to `err`, everything else to `out`; tests pass
  // string streams in place of the process's standard streams.
  TerminalLogger();
  TerminalLogger(std::ostream& out, std::ostream& err);

  LogLevel getLogFilter() const;
  void setLogFilter(LogLevel filter);
  void setStreams(std::ostream& out, std::ostream& err);

  void printError(const std::string& text) override;
  void printWarning(const std::string& text) override;
  void printStatus(const std::string& text) override;
  void printDebug(const std::string& text) override;
  void printNetworkPID(const std::int64_t& pid, const std::string& text) override;

 private:
  std::ostream* out;
  std::ostream* err;
  LogLevel logFilter = static_cast<LogLevel>(31);
};

class QVO_API Console {
 public:
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Static front ends: each holds accessorMutex for its whole work.
  static Console* getInstance();
  static void AddLogger(ILogger* logger);
  static void DropLogger(ILogger* logger);
  static void Send(const std::string& text);
  static void SendStatus(const std::string& text);
  static void SendWarning(const std::string& text);
  static void SendError(const std::string& text);
  static void SendDebug(const std::string& text);
  // The query is cut before any "WITH PASSWORD" (any letter case, any blanks
  // between the words) so that no password reaches a log.
  static void SendPID(const std::int64_t& pid, const std::string& query);
  static void SendBuildInfo();
  static void SetLogLevel(LogLevel level);
  static LogLevel GetLogLevel();
  static bool IsLoggingDebugMessages();
  static void SetSQLLogLength(std::int64_t length);
  static std::int64_t GetSQLLogLength();
  static void SetLogFilePath(const std::string& path);
  static std::string GetLogFilePath();
  static void SetWriteToTerminal(bool write);
  static void SetTerminalLogFilter(LogLevel filter);
  static void SetFileLogFilter(LogLevel filter);
  // Streams of the Console's own terminal logger, now and when it is created
  // later; null pointers restore standard output and standard error.
  static void SetTerminalStreams(std::ostream* out, std::ostream* err);

  // Members without a lock, for the front ends and for loggers, which run
  // while the mutex is held.
  void addLogger_impl(ILogger* logger);
  void dropLogger_impl(ILogger* logger);
  void writeMessageToLoggers(const std::string& text, LogLevel level);
  void writePIDToLoggers(const std::int64_t& pid, const std::string& text);
  std::stringstream& stripSQL(const std::string& text, std::stringstream& stream) const;
  LogLevel getLogLevel_impl() const;
  void setLogLevel_impl(LogLevel level);
  std::int64_t getSQLLogLength_impl() const;
  void setSQLLogLength_impl(std::int64_t length);
  bool isLoggingDebugMessages_impl() const;
  void setLogFilePath_impl(const std::string& path);
  std::string getLogFilePath_impl() const;
  void setWriteToTerminal_impl(bool write);
  void setTerminalLogFilter_impl(LogLevel filter);
  void setFileLogFilter_impl(LogLevel filter);

  // The query as SendPID passes it on: cut before the password phrase.
  static std::string CutPassword(const std::string& query);

 private:
  Console();
  ~Console();
  static Console& instance();

  std::vector<ILogger*> loggers;
  FileLogger* fileLogger = nullptr;
  TerminalLogger* terminalLogger = nullptr;
  LogLevel logLevel = static_cast<LogLevel>(7);
  std::int64_t sqlLogLength = 1000;
  std::ostream* terminalOut = nullptr;
  std::ostream* terminalErr = nullptr;

  static std::mutex accessorMutex;
};

// On this platform there is no leak detector: the writer keeps the name and
// writes nothing.
class QVO_API LeakDetectorLogWriter {
 public:
  explicit LeakDetectorLogWriter(const std::string& fileName);
  ~LeakDetectorLogWriter();

 private:
  std::string fileName;
};

}  // namespace QVO::Utils
