#include "core/client/output_file_names.h"

#include <system_error>
#include <utility>

#include <unicode/uchar.h>

#include "core/base/debug_text.h"
#include "core/base/log.h"
#include "core/base/path_confinement.h"
#include "core/base/utf8_scalars.h"

namespace qvo::helper::file {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = "qvo_helper::file";
constexpr std::uint64_t kNumbersTried = 1'000'000;
// The last start from which all kNumbersTried numbers fit into 64 bits.
constexpr std::uint64_t kLastStart = UINT64_MAX - kNumbersTried;

bool is_valid_name_char(char32_t c) {
  if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return true;
  return c == U'+' || c == U'-' || c == U'.' || c == U'@' || c == U'[' || c == U']' || c == U'_';
}

// Alphanumeric: alphabetic, or a number of any kind (decimal digit, letter
// number, other number).
bool is_clean_char(char32_t c) {
  if (c >= kStrayByteBase) return false;
  const auto code_point = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(code_point, UCHAR_WHITE_SPACE) || u_hasBinaryProperty(code_point, UCHAR_ALPHABETIC)) {
    return true;
  }
  const auto type = u_charType(code_point);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

template <class Keep>
std::string replace_unless(std::string_view text, Keep keep) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Step step = utf8_step(text, i);
    if (keep(step.value)) {
      out.append(text.substr(i, step.length));
    } else {
      out += '_';
    }
    i += step.length;
  }
  return out;
}

// The file name for number n. "", "." and ".." would name the folder itself
// or its parent; they are never handed out (see is_taken).
std::string file_name_for(const NameGenerator& generator, std::uint64_t n, std::string_view extension) {
  std::string name = valid_name(generator(n));
  if (!extension.empty()) {
    name += '.';
    name += extension;
  }
  return name;
}

bool names_the_folder(std::string_view name) { return name.empty() || name == "." || name == ".."; }

// Any entry counts, a dangling symbolic link included: a file created
// through it would land wherever it points.
bool is_taken(const fs::path& directory, std::string_view name) {
  if (names_the_folder(name)) return true;
  std::error_code error;
  const auto status = fs::symlink_status(directory / fs::path(std::string(name)), error);
  if (error) return false;
  return status.type() != fs::file_type::not_found && status.type() != fs::file_type::none;
}

// "Permission denied (os error 13)".
std::string file_system_text(const std::error_code& error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

Error no_valid_filename(const fs::path& directory, const NameGenerator& generator) {
  return Error(Error::NoValidFilenameFound{debug_quote(directory.string()), generator(0)});
}

// The directory that the files go to, inside the base directory.
Outcome<fs::path> target_directory(const fs::path& base_directory, std::optional<std::string_view> sub_directory) {
  if (!sub_directory) return base_directory;
  std::string name = valid_name(*sub_directory);
  if (name.empty()) return base_directory;
  if (name == "." || name == "..") name.assign(name.size(), '_');
  auto confined = confine(base_directory, name, NameShape::BaseName);
  if (!confined) return unexpected(ErrorReport(confined.error().text()));
  return std::move(confined).value();
}

}  // namespace

NameGenerator standard_name_generator(std::string base_name) {
  return [base = std::move(base_name)](std::uint64_t n) { return n == 0 ? base : base + "_" + std::to_string(n); };
}

std::string valid_name(std::string_view text) { return replace_unless(text, is_valid_name_char); }

std::string clean_filename(std::string_view text) { return replace_unless(text, is_clean_char); }

CounterMap& dir_counter() {
  static CounterMap counters;
  return counters;
}

Result<std::uint64_t, Error> find_number(const fs::path& directory, const NameGenerator& generator,
                                         std::string_view extension, std::uint64_t start) {
  if (start > kLastStart) return unexpected(no_valid_filename(directory, generator));
  for (std::uint64_t n = start; n < start + kNumbersTried; ++n) {
    if (!is_taken(directory, file_name_for(generator, n, extension))) return n;
  }
  return unexpected(no_valid_filename(directory, generator));
}

Outcome<fs::path> get_valid_filename_with(CounterMap& counters, const fs::path& base_directory,
                                          std::optional<std::string_view> sub_directory, const NameGenerator& generator,
                                          std::string_view extension) {
  if (extension.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
    return unexpected(ErrorReport(Error(Error::InvalidArgument{"extension", std::string(extension)}).text()));
  }
  auto directory = target_directory(base_directory, sub_directory);
  if (!directory) return unexpected(std::move(directory).error());
  const std::string first_name = valid_name(generator(0));
  const std::string key = (*directory / fs::path(first_name)).string();

  std::lock_guard lock(counters.mutex_);
  if (counters.broken_) return unexpected(ErrorReport(Error(Error::ThreadFailed{}).text()));
  try {
    std::error_code error;
    fs::create_directories(*directory, error);
    if (error) return unexpected(ErrorReport(file_system_text(error)));

    auto entry = counters.entries_.find(key);
    if (entry == counters.entries_.end()) {
      auto found = find_number(*directory, generator, extension, 0);
      std::variant<std::uint64_t, Error> value =
          found ? std::variant<std::uint64_t, Error>(*found) : std::variant<std::uint64_t, Error>(found.error());
      entry = counters.entries_.emplace(key, std::move(value)).first;
    }
    if (const auto* stored = std::get_if<Error>(&entry->second)) {
      return unexpected(ErrorReport(stored->text()));
    }
    const std::uint64_t n = std::get<std::uint64_t>(entry->second);
    entry->second = n + 1;
    fs::path path = *directory / fs::path(file_name_for(generator, n, extension));
    if (is_taken(*directory, path.filename().string())) {
      // Someone made that file since the number was stored.
      counters.entries_.erase(entry);
      auto found = find_number(*directory, generator, extension, n + 1);
      if (!found) return unexpected(ErrorReport(found.error().text()));
      counters.entries_.emplace(key, *found + 1);
      path = *directory / fs::path(file_name_for(generator, *found, extension));
    }
    QVO_TRACE(kTarget, "New filepath " + debug_quote(path.string()));
    return path;
  } catch (...) {
    counters.broken_ = true;
    throw;
  }
}

Outcome<fs::path> get_valid_filename(const fs::path& base_directory, std::optional<std::string_view> sub_directory,
                                     std::string_view base_name, std::string_view extension) {
  return get_valid_filename_with(dir_counter(), base_directory, sub_directory,
                                 standard_name_generator(std::string(base_name)), extension);
}

Outcome<fs::path> get_valid_filename_namegen(const fs::path& base_directory,
                                             std::optional<std::string_view> sub_directory,
                                             const NameGenerator& generator, std::string_view extension) {
  return get_valid_filename_with(dir_counter(), base_directory, sub_directory, generator, extension);
}

Outcome<fs::path> get_valid_filename_qvo_writers(const fs::path& base_directory,
                                                 std::optional<std::string_view> sub_directory,
                                                 std::string_view base_name, std::string_view extension) {
  CounterMap counters;
  return get_valid_filename_with(counters, base_directory, sub_directory,
                                 standard_name_generator(clean_filename(base_name)), extension);
}

Outcome<fs::path> get_valid_filename_namegen_qvo_writers(const fs::path& base_directory,
                                                         std::optional<std::string_view> sub_directory,
                                                         const NameGenerator& generator, std::string_view extension) {
  CounterMap counters;
  return get_valid_filename_with(counters, base_directory, sub_directory, generator, extension);
}

}  // namespace qvo::helper::file
