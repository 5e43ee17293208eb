// The error of the shared helpers (file names, argument checks). It reaches
// callers inside an error report, as its text.
#pragma once

#include <string>
#include <variant>

#include "core/base/variant_error.h"

namespace qvo::helper {

struct ErrorAlternatives {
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

  using Variant = std::variant<NoValidFilenameFound, ThreadFailed, InvalidArgument>;
};

// From any alternative, e.g. `Error(Error::ThreadFailed{})`.
class Error : public VariantError<Error, ErrorAlternatives> {
 public:
  using VariantError::VariantError;

  // The message a caller sees.
  std::string text() const;
  // The variant's name, with its fields in braces when it has any.
  std::string debug_string() const;
};

}  // namespace qvo::helper
