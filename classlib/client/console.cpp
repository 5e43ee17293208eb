#include "classlib/client/console.h"

#include "classlib/client/converters.h"
#include "classlib/client/exceptions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace QVO::Utils {

namespace {

#ifndef QVO_BUILD_REVISION
#define QVO_BUILD_REVISION "unknown"
#endif

std::tm localNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) {
    throw std::runtime_error("could not convert calendar time to local time");
  }
  return local;
}

const char* tagOf(LogLevel level) {
  switch (level) {
    case LOG_ERROR:
      return "[ERROR        ]";
    case LOG_WARNING:
      return "[W A R N I N G]";
    case LOG_DEBUG:
      return "[DEBUG        ]";
    case LOG_SQL:
      return "[SQL          ]";
    default:
      return "[STATUS       ]";
  }
}

bool has(LogLevel set, LogLevel bit) { return (static_cast<std::int32_t>(set) & static_cast<std::int32_t>(bit)) != 0; }

std::string pidLine(const std::int64_t& pid, const std::string& text) {
  return "PID: " + std::to_string(pid) + ", query = " + text;
}

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool matchesAt(const std::string& text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (lower(text[at + i]) != word[i]) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- ILogger

ILogger::ILogger() = default;

void ILogger::printDebug(const std::string& text) { printStatus("Debug: " + text); }

void ILogger::printNetworkPID(const std::int64_t& pid, const std::string& text) { printStatus(pidLine(pid, text)); }

void ILogger::setConsoleInstance(Console* console) { consoleInstance = console; }

Console* ILogger::getConsoleInstance() {
  if (consoleInstance == nullptr) {
    checkPointerFailed(
        "Before accessing using Console inside custom logger, set the Console using "
        "setConsoleInstance()!",
        false);
  }
  return consoleInstance;
}

std::string ILogger::GenerateMessage(LogLevel level, const std::string& text) {
  return GenerateMessage(level, text, localNow());
}

std::string ILogger::GenerateMessage(LogLevel level, const std::string& text, const std::tm& localTime) {
  char clock[16];
  std::snprintf(clock, sizeof clock, "[%02d:%02d:%02d]", localTime.tm_hour % 100, localTime.tm_min % 100,
                localTime.tm_sec % 100);
  return std::string(clock) + tagOf(level) + ": " + text;
}

// ---------------------------------------------------------------- FileLogger

FileLogger::FileLogger() = default;

void FileLogger::setLogFilePath(const std::string& path) { logFilePath = path; }
std::string FileLogger::getLogFilePath() const { return logFilePath; }
LogLevel FileLogger::getLogFilter() const { return logFilter; }
void FileLogger::setLogFilter(LogLevel filter) { logFilter = filter; }

void FileLogger::writeToLogFile(const std::string& line) {
  if (logFilePath.empty()) return;
  std::ofstream file(logFilePath, std::ios::out | std::ios::app);
  if (!file) return;
  file << line << '\n';
  file.flush();
}

void FileLogger::printError(const std::string& text) {
  if (has(logFilter, LOG_ERROR)) writeToLogFile(GenerateMessage(LOG_ERROR, text));
}
void FileLogger::printWarning(const std::string& text) {
  if (has(logFilter, LOG_WARNING)) writeToLogFile(GenerateMessage(LOG_WARNING, text));
}
void FileLogger::printStatus(const std::string& text) {
  if (has(logFilter, LOG_STATUS)) writeToLogFile(GenerateMessage(LOG_STATUS, text));
}
void FileLogger::printDebug(const std::string& text) {
  if (has(logFilter, LOG_DEBUG)) writeToLogFile(GenerateMessage(LOG_DEBUG, text));
}
void FileLogger::printNetworkPID(const std::int64_t& pid, const std::string& text) {
  if (has(logFilter, LOG_SQL)) writeToLogFile(GenerateMessage(LOG_SQL, pidLine(pid, text)));
}

std::string FileLogger::GetUsefullLogFileName() { return GetUsefullLogFileName(localNow()); }

std::string FileLogger::GetUsefullLogFileName(const std::tm& localTime) {
  char name[64];
  std::snprintf(name, sizeof name, "%04d-%02d-%02d_%02d-%02d-%02d.log", localTime.tm_year + 1900, localTime.tm_mon + 1,
                localTime.tm_mday, localTime.tm_hour, localTime.tm_min, localTime.tm_sec);
  return name;
}

// ---------------------------------------------------------------- TerminalLogger

TerminalLogger::TerminalLogger() : TerminalLogger(std::cout, std::cerr) {}
TerminalLogger::TerminalLogger(std::ostream& outStream, std::ostream& errStream) : out(&outStream), err(&errStream) {}

LogLevel TerminalLogger::getLogFilter() const { return logFilter; }
void TerminalLogger::setLogFilter(LogLevel filter) { logFilter = filter; }
void TerminalLogger::setStreams(std::ostream& outStream, std::ostream& errStream) {
  out = &outStream;
  err = &errStream;
}

void TerminalLogger::printError(const std::string& text) {
  if (has(logFilter, LOG_ERROR)) *err << GenerateMessage(LOG_ERROR, text) << std::endl;
}
void TerminalLogger::printWarning(const std::string& text) {
  if (has(logFilter, LOG_WARNING)) *err << GenerateMessage(LOG_WARNING, text) << std::endl;
}
void TerminalLogger::printStatus(const std::string& text) {
  if (has(logFilter, LOG_STATUS)) *out << GenerateMessage(LOG_STATUS, text) << std::endl;
}
void TerminalLogger::printDebug(const std::string& text) {
  if (has(logFilter, LOG_DEBUG)) *out << GenerateMessage(LOG_DEBUG, text) << std::endl;
}
void TerminalLogger::printNetworkPID(const std::int64_t& pid, const std::string& text) {
  if (has(logFilter, LOG_SQL)) *out << GenerateMessage(LOG_SQL, pidLine(pid, text)) << std::endl;
}

// ---------------------------------------------------------------- Console

std::mutex Console::accessorMutex;

Console::Console() = default;

Console::~Console() {
  delete fileLogger;
  delete terminalLogger;
}

Console& Console::instance() {
  static Console console;
  return console;
}

Console* Console::getInstance() {
  std::lock_guard lock(accessorMutex);
  return &instance();
}

void Console::AddLogger(ILogger* logger) {
  std::lock_guard lock(accessorMutex);
  instance().addLogger_impl(logger);
}
void Console::DropLogger(ILogger* logger) {
  std::lock_guard lock(accessorMutex);
  instance().dropLogger_impl(logger);
}
void Console::Send(const std::string& text) { SendStatus(text); }
void Console::SendStatus(const std::string& text) {
  std::lock_guard lock(accessorMutex);
  instance().writeMessageToLoggers(text, LOG_STATUS);
}
void Console::SendWarning(const std::string& text) {
  std::lock_guard lock(accessorMutex);
  instance().writeMessageToLoggers(text, LOG_WARNING);
}
void Console::SendError(const std::string& text) {
  std::lock_guard lock(accessorMutex);
  instance().writeMessageToLoggers(text, LOG_ERROR);
}
void Console::SendDebug(const std::string& text) {
  std::lock_guard lock(accessorMutex);
  instance().writeMessageToLoggers(text, LOG_DEBUG);
}
void Console::SendPID(const std::int64_t& pid, const std::string& query) {
  std::lock_guard lock(accessorMutex);
  instance().writePIDToLoggers(pid, CutPassword(query));
}
void Console::SendBuildInfo() {
  const std::string line =
      std::string("BuildTime: ") + __TIME__ + " BuildDate: " + __DATE__ + " Revison: " + QVO_BUILD_REVISION;
  std::lock_guard lock(accessorMutex);
  instance().writeMessageToLoggers(line, LOG_DEBUG);
}
void Console::SetLogLevel(LogLevel level) {
  std::lock_guard lock(accessorMutex);
  instance().setLogLevel_impl(level);
}
LogLevel Console::GetLogLevel() {
  std::lock_guard lock(accessorMutex);
  return instance().getLogLevel_impl();
}
bool Console::IsLoggingDebugMessages() {
  std::lock_guard lock(accessorMutex);
  return instance().isLoggingDebugMessages_impl();
}
void Console::SetSQLLogLength(std::int64_t length) {
  std::lock_guard lock(accessorMutex);
  instance().setSQLLogLength_impl(length);
}
std::int64_t Console::GetSQLLogLength() {
  std::lock_guard lock(accessorMutex);
  return instance().getSQLLogLength_impl();
}
void Console::SetLogFilePath(const std::string& path) {
  std::lock_guard lock(accessorMutex);
  instance().setLogFilePath_impl(path);
}
std::string Console::GetLogFilePath() {
  std::lock_guard lock(accessorMutex);
  return instance().getLogFilePath_impl();
}
void Console::SetWriteToTerminal(bool write) {
  std::lock_guard lock(accessorMutex);
  instance().setWriteToTerminal_impl(write);
}
void Console::SetTerminalLogFilter(LogLevel filter) {
  std::lock_guard lock(accessorMutex);
  instance().setTerminalLogFilter_impl(filter);
}
void Console::SetFileLogFilter(LogLevel filter) {
  std::lock_guard lock(accessorMutex);
  instance().setFileLogFilter_impl(filter);
}
void Console::SetTerminalStreams(std::ostream* out, std::ostream* err) {
  std::lock_guard lock(accessorMutex);
  Console& console = instance();
  console.terminalOut = out;
  console.terminalErr = err;
  if (console.terminalLogger != nullptr) {
    console.terminalLogger->setStreams(out != nullptr ? *out : std::cout, err != nullptr ? *err : std::cerr);
  }
}

void Console::addLogger_impl(ILogger* logger) { loggers.push_back(logger); }

void Console::dropLogger_impl(ILogger* logger) {
  loggers.erase(std::remove(loggers.begin(), loggers.end(), logger), loggers.end());
}

void Console::writeMessageToLoggers(const std::string& text, LogLevel level) {
  if (!has(level, logLevel)) return;
  for (ILogger* logger : loggers) {
    if (logger == nullptr) continue;
    switch (level) {
      case LOG_ERROR:
        logger->printError(text);
        break;
      case LOG_WARNING:
        logger->printWarning(text);
        break;
      case LOG_DEBUG:
      case LOG_SQL:
        logger->printDebug(text);
        break;
      default:
        logger->printStatus(text);
        break;
    }
  }
}

void Console::writePIDToLoggers(const std::int64_t& pid, const std::string& text) {
  for (ILogger* logger : loggers) {
    if (logger != nullptr) logger->printNetworkPID(pid, text);
  }
}

std::stringstream& Console::stripSQL(const std::string& text, std::stringstream& stream) const {
  const std::int64_t length = sqlLogLength;
  if (length < 5 || static_cast<std::uint64_t>(text.size()) < static_cast<std::uint64_t>(length)) {
    stream << text;
    return stream;
  }
  const auto keep = static_cast<std::size_t>(length / 2 - 2);
  stream << text.substr(0, keep) << '\n' << "[..]" << text.substr(text.size() - keep);
  return stream;
}

LogLevel Console::getLogLevel_impl() const { return logLevel; }
void Console::setLogLevel_impl(LogLevel level) { logLevel = level; }
std::int64_t Console::getSQLLogLength_impl() const { return sqlLogLength; }
void Console::setSQLLogLength_impl(std::int64_t length) { sqlLogLength = length; }
bool Console::isLoggingDebugMessages_impl() const { return static_cast<std::int32_t>(logLevel) > 7; }

void Console::setLogFilePath_impl(const std::string& path) {
  if (!path.empty()) {
    if (fileLogger == nullptr) {
      fileLogger = new FileLogger();
      fileLogger->setConsoleInstance(this);
      loggers.push_back(fileLogger);
    }
    fileLogger->setLogFilePath(path);
    return;
  }
  if (fileLogger != nullptr) {
    dropLogger_impl(fileLogger);
    delete fileLogger;
    fileLogger = nullptr;
  }
}

std::string Console::getLogFilePath_impl() const {
  return fileLogger != nullptr ? fileLogger->getLogFilePath() : std::string();
}

void Console::setWriteToTerminal_impl(bool write) {
  if (write) {
    if (terminalLogger == nullptr) {
      terminalLogger = new TerminalLogger(terminalOut != nullptr ? *terminalOut : std::cout,
                                          terminalErr != nullptr ? *terminalErr : std::cerr);
      terminalLogger->setConsoleInstance(this);
      loggers.push_back(terminalLogger);
    }
    return;
  }
  if (terminalLogger != nullptr) {
    dropLogger_impl(terminalLogger);
    delete terminalLogger;
    terminalLogger = nullptr;
  }
}

void Console::setTerminalLogFilter_impl(LogLevel filter) {
  setWriteToTerminal_impl(true);
  terminalLogger->setLogFilter(filter);
}

void Console::setFileLogFilter_impl(LogLevel filter) {
  if (fileLogger == nullptr) {
    throw exceptions::QVORuntimeException(
        exceptions::methodName(__PRETTY_FUNCTION__),
        "Can not set log filter for file logger. Please specify file logger first via "
        "Console::SetLogFilePath()!",
        1);
  }
  fileLogger->setLogFilter(filter);
}

std::string Console::CutPassword(const std::string& query) {
  // "WITH", one or more blanks, "PASSWORD", in any letter case.
  for (std::size_t at = 0; at < query.size(); ++at) {
    if (!matchesAt(query, at, "with")) continue;
    std::size_t next = at + 4;
    std::size_t blanks = 0;
    while (next < query.size() && std::isspace(static_cast<unsigned char>(query[next])) != 0) {
      ++next;
      ++blanks;
    }
    if (blanks > 0 && matchesAt(query, next, "password")) return query.substr(0, at);
  }
  return query;
}

// ---------------------------------------------------------------- LeakDetectorLogWriter

LeakDetectorLogWriter::LeakDetectorLogWriter(const std::string& name) : fileName(name) {}
LeakDetectorLogWriter::~LeakDetectorLogWriter() = default;

}  // namespace QVO::Utils
