// Safe, unique names for the files that writers put into a directory (and
// for downloaded textures): names cleaned of characters that file systems
// or tools dislike, and running numbers for names already taken
// ("report.vtu", "report_1.vtu", ...).
//
// The process-wide counter map remembers the next number per directory and
// base name, so two requests for the same name get different answers even
// before the first file is written. It is shared by every extension of a
// base name: "a" with "png" and then with "obj" give a.png and a_1.obj.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "core/base/result.h"
#include "core/base/error_report.h"
#include "core/client/helper_error.h"

namespace qvo::helper::file {

// A name for each running number.
using NameGenerator = std::function<std::string(std::uint64_t)>;

// The base name for 0, then base name, "_" and the number: report,
// report_1, report_2, ...
NameGenerator standard_name_generator(std::string base_name);

// Every character that is not an ASCII letter or digit or one of
// "+-.@[]_" becomes one "_" (one per character, whatever its encoded
// length): "my file/ü.txt" -> "my_file__.txt".
std::string valid_name(std::string_view text);

// Every character that is neither alphanumeric nor white space in the
// Unicode sense becomes one "_": letters of any script and blanks stay,
// ".", "-", "/" and the like go: "my file/ü.txt" -> "my file_ü_txt".
std::string clean_filename(std::string_view text);

// Running numbers per directory and base name, behind one mutex. An
// exception thrown while the mutex is held (a failing name generator, say)
// breaks the map for good: every later use gives ThreadFailed.
class CounterMap {
 public:
  CounterMap() = default;
  CounterMap(const CounterMap&) = delete;
  CounterMap& operator=(const CounterMap&) = delete;

 private:
  friend Outcome<std::filesystem::path> get_valid_filename_with(CounterMap& counters,
                                                                const std::filesystem::path& base_directory,
                                                                std::optional<std::string_view> sub_directory,
                                                                const NameGenerator& generator,
                                                                std::string_view extension);

  std::mutex mutex_;
  bool broken_ = false;
  // Key: directory joined with the cleaned name for 0. Value: the next
  // number to try, or the error its search ended with.
  std::unordered_map<std::string, std::variant<std::uint64_t, Error>> entries_;
};

// The one process-wide map, made empty on first use and never cleared.
CounterMap& dir_counter();

// The first n from `start` on, and below start + 1,000,000, for which no
// entry named valid_name(generator(n)) [+ "." + extension] exists in
// `directory` (a dangling symbolic link counts as taken; a file-system
// error while testing counts as free). NoValidFilenameFound otherwise, and
// at once when `start` exceeds 2^64 - 1,000,001.
Result<std::uint64_t, Error> find_number(const std::filesystem::path& directory, const NameGenerator& generator,
                                         std::string_view extension, std::uint64_t start);

// A free path in base_directory / valid_name(sub_directory), the directory
// created with its parents; the file itself is not created. The name: the
// standard generator's for `base_name`, through valid_name, then "." and
// the extension unless that is empty.
//
// A sub-directory whose cleaned name is "." or ".." would be the folder
// itself or its parent: its dots become underscores ("_", "__"), as other
// unusable characters do. A sub-directory that is a symbolic link leading
// out of the base directory is refused, and so is an extension with a path
// separator or a NUL byte (InvalidArgument).
Outcome<std::filesystem::path> get_valid_filename(const std::filesystem::path& base_directory,
                                                  std::optional<std::string_view> sub_directory,
                                                  std::string_view base_name, std::string_view extension);

// The same with the caller's name generator.
Outcome<std::filesystem::path> get_valid_filename_namegen(const std::filesystem::path& base_directory,
                                                          std::optional<std::string_view> sub_directory,
                                                          const NameGenerator& generator, std::string_view extension);

// The writers' variants: a fresh counter map on every call, so each call
// gives the first name that does not exist on disk. The base name passes
// clean_filename first.
Outcome<std::filesystem::path> get_valid_filename_qvo_writers(const std::filesystem::path& base_directory,
                                                              std::optional<std::string_view> sub_directory,
                                                              std::string_view base_name, std::string_view extension);
Outcome<std::filesystem::path> get_valid_filename_namegen_qvo_writers(const std::filesystem::path& base_directory,
                                                                      std::optional<std::string_view> sub_directory,
                                                                      const NameGenerator& generator,
                                                                      std::string_view extension);

// The search itself, with a given counter map.
Outcome<std::filesystem::path> get_valid_filename_with(CounterMap& counters,
                                                       const std::filesystem::path& base_directory,
                                                       std::optional<std::string_view> sub_directory,
                                                       const NameGenerator& generator, std::string_view extension);

}  // namespace qvo::helper::file
