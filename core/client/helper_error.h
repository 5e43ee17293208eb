// The error of the shared helpers (file names, argument checks). It reaches
// callers inside an error report, as its text.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace qvo::helper {

class Error {
 public:
  struct NoValidFilenameFound {
    std::string base_path;
    std::string name;
    bool operator==(const NoValidFilenameFound&) const = default;
  };
  // A worker thread failed while it held a shared lock.
  struct ThreadFailed {
    bool operator==(const ThreadFailed&) const = default;
  };
  struct InvalidArgument {
    std::string argument;
    std::string value;
    bool operator==(const InvalidArgument&) const = default;
  };

  using Alternative = std::variant<NoValidFilenameFound, ThreadFailed, InvalidArgument>;

  // From any alternative, e.g. `Error(Error::ThreadFailed{})`.
  template <class T>
    requires std::is_constructible_v<Alternative, T&&>
  Error(T&& alternative) : alternative_(std::forward<T>(alternative)) {}  // NOLINT: implicit by design

  const Alternative& alternative() const { return alternative_; }
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&alternative_);
  }

  // The message a caller sees.
  std::string text() const;
  // The variant's name, with its fields in braces when it has any.
  std::string debug_string() const;

  bool operator==(const Error&) const = default;

 private:
  Alternative alternative_;
};

inline std::string to_string(const Error& error) { return error.text(); }

}  // namespace qvo::helper
