// Keeping names from outside inside their folder. Every file name that
// comes from a server answer, a file, a request or an archive entry is
// joined to its base directory through here, so that "..", an absolute
// path, a NUL byte or a symbolic link cannot place a file anywhere else.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace qvo {

enum class NameShape : std::uint8_t {
  // One path component: no separator at all ("/" or "\").
  BaseName,
  // Components separated by "/" (archive entries); "." components and
  // repeated separators are dropped, "\" is refused.
  RelativePath,
};

struct ConfinementError {
  enum class Reason : std::uint8_t {
    Empty,        // nothing left to name a file
    Nul,          // a NUL byte
    Absolute,     // a leading separator or a drive letter
    Separator,    // a separator where a base name is expected
    DotDot,       // a ".." component
    Dot,          // a base name that is "."
    SymbolicLink  // resolves, through a symbolic link, outside the base
  };
  Reason reason = Reason::Empty;
  std::string name;

  bool operator==(const ConfinementError&) const = default;

  // "file name \"../x\" leaves its folder: it contains \"..\"" and the like;
  // the name in its quoted debugging form.
  std::string text() const;
};

// `base` joined with `name` when the name stays inside `base`: its text
// passes the checks of its shape, and the joined path, with every symbolic
// link that exists so far resolved, is still below `base` (resolved the same
// way). Nothing is created. A link created after the check is the caller's
// race to lose: create files with O_EXCL / O_NOFOLLOW where it matters.
Result<std::filesystem::path, ConfinementError> confine(const std::filesystem::path& base, std::string_view name,
                                                        NameShape shape = NameShape::BaseName);

// The text checks of `confine` alone, without touching the file system.
Result<Ok, ConfinementError> check_name(std::string_view name, NameShape shape = NameShape::BaseName);

}  // namespace qvo
