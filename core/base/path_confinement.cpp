#include "core/base/path_confinement.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "core/base/debug_text.h"

namespace qvo {
namespace fs = std::filesystem;

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool looks_absolute(std::string_view name) {
  if (!name.empty() && is_separator(name.front())) return true;
  // "C:\x" or "C:/x": a Windows drive path, absolute wherever the name was
  // written.
  return name.size() >= 3 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) &&
         name[1] == ':' && is_separator(name[2]);
}

Unexpected<ConfinementError> refuse(ConfinementError::Reason reason, std::string_view name) {
  return unexpected(ConfinementError{reason, std::string(name)});
}

// The components of a relative name, "." and empty ones left out.
std::vector<std::string_view> components(std::string_view name) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (!part.empty() && part != ".") out.push_back(part);
    start = end + 1;
  }
  return out;
}

// True when `inner` is `outer` or lies below it, component by component.
bool is_within(const fs::path& outer, const fs::path& inner) {
  auto o = outer.begin();
  auto i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    // A trailing separator of `outer` shows as an empty last component.
    if (o->empty() && std::next(o) == outer.end()) return true;
    if (i == inner.end() || *o != *i) return false;
  }
  return true;
}

}  // namespace

std::string ConfinementError::text() const {
  const std::string quoted = debug_quote(name);
  switch (reason) {
    case Reason::Empty:
      return "file name " + quoted + " is empty";
    case Reason::Nul:
      return "file name " + quoted + " contains a NUL byte";
    case Reason::Absolute:
      return "file name " + quoted + " is an absolute path";
    case Reason::Separator:
      return "file name " + quoted + " contains a path separator";
    case Reason::DotDot:
      return "file name " + quoted + " leaves its folder through \"..\"";
    case Reason::Dot:
      return "file name " + quoted + " names its folder itself";
    case Reason::SymbolicLink:
      return "file name " + quoted + " leads out of its folder through a symbolic link";
  }
  return "file name " + quoted + " is refused";
}

Result<Ok, ConfinementError> check_name(std::string_view name, NameShape shape) {
  using Reason = ConfinementError::Reason;
  if (name.empty()) return refuse(Reason::Empty, name);
  if (name.find('\0') != std::string_view::npos) return refuse(Reason::Nul, name);
  if (looks_absolute(name)) return refuse(Reason::Absolute, name);
  if (shape == NameShape::BaseName) {
    if (std::any_of(name.begin(), name.end(), is_separator)) return refuse(Reason::Separator, name);
    if (name == "..") return refuse(Reason::DotDot, name);
    if (name == ".") return refuse(Reason::Dot, name);
    return Ok{};
  }
  if (name.find('\\') != std::string_view::npos) return refuse(Reason::Separator, name);
  const auto parts = components(name);
  if (parts.empty()) return refuse(Reason::Empty, name);
  if (std::find(parts.begin(), parts.end(), "..") != parts.end()) return refuse(Reason::DotDot, name);
  return Ok{};
}

Result<fs::path, ConfinementError> confine(const fs::path& base, std::string_view name, NameShape shape) {
  if (auto checked = check_name(name, shape); !checked) return unexpected(std::move(checked).error());
  fs::path joined = base;
  if (shape == NameShape::BaseName) {
    joined /= fs::path(std::string(name));
  } else {
    for (const std::string_view part : components(name)) joined /= fs::path(std::string(part));
  }

  // Symbolic links: compare where the two paths really lead. weakly_canonical
  // resolves what exists and keeps the rest as written; a dangling link as
  // the last component is not resolved by it, so it is refused outright (a
  // file created through it would land wherever it points).
  std::error_code error;
  const fs::path real_base = fs::weakly_canonical(base, error);
  if (error) return refuse(ConfinementError::Reason::SymbolicLink, name);
  const fs::path real_joined = fs::weakly_canonical(joined, error);
  if (error || !is_within(real_base, real_joined)) return refuse(ConfinementError::Reason::SymbolicLink, name);
  const auto link_status = fs::symlink_status(joined, error);
  if (!error && fs::is_symlink(link_status) && !fs::exists(joined, error)) {
    return refuse(ConfinementError::Reason::SymbolicLink, name);
  }
  return joined;
}

}  // namespace qvo
