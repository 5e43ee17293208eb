// GDAL and PROJ set-up: PROJ's data files, carried inside the library, are
// unpacked into a data directory once per directory and build; PROJ is
// pointed at that directory, GDAL's own data directory is set on request,
// and GDAL's messages go to the core's log.
//
// A data directory holds the data files and "qvo-version.txt", whose whole
// content is the build id of the archive last unpacked there. The version
// file is also the lock that serialises filling the directory: set-ups of
// one directory from several threads or processes unpack once, the others
// wait for the lock and then find the build id.
//
// Data directories in a directory that others may write to (the system's
// temporary directory, typically) are used only when they are ours: owned
// by this user, writable by nobody else, and not reached through a symbolic
// link below the shared directory. Otherwise someone else could plant a
// database there that the version file vouches for.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/base/error_report.h"

namespace qvo::helper::gdal_helper {

// Log target of the set-up and of GDAL's messages.
inline constexpr std::string_view kLogTarget = "qvo_helper::gdal_helper";
// Name of the version file in a data directory.
inline constexpr std::string_view kVersionFileName = "qvo-version.txt";
// Name prefix of data directories the set-up creates itself.
inline constexpr std::string_view kTempDirPrefix = "tolm-varenta-";

// Owns a data directory that `setup_gdal` created under the system's
// temporary directory. Dropping it removes the directory and its content;
// `keep` leaves it in place for the life of the process and beyond.
//
// While the directory is in use (a live handle, or kept by a running
// process) this process holds a shared lock on it. A later set-up that
// creates a temporary directory removes the directories of this kind that
// nobody holds any more, so kept directories of ended processes do not pile
// up. Within one process, a set-up without a directory after a `keep`
// reuses the kept directory instead of creating another.
class TempDataDir {
 public:
  TempDataDir(TempDataDir&& other) noexcept;
  TempDataDir& operator=(TempDataDir&& other) noexcept;
  TempDataDir(const TempDataDir&) = delete;
  TempDataDir& operator=(const TempDataDir&) = delete;
  ~TempDataDir();

  const std::filesystem::path& path() const { return path_; }

  // Leaves the directory in place; it becomes the directory that later
  // set-ups without a directory in this process use.
  std::filesystem::path keep() &&;

 private:
  friend class TempDataDirAccess;
  TempDataDir(std::filesystem::path path, int lock_fd) : path_(std::move(path)), lock_fd_(lock_fd) {}
  void release() noexcept;

  std::filesystem::path path_;
  int lock_fd_ = -1;  // shared lock on the directory; -1 when moved from
};

// Unpacks the data files (when needed) and makes PROJ and GDAL use them.
// `proj_search_path`: an additional PROJ search path after the data
// directory. `gdal_data`: GDAL's data directory ("GDAL_DATA"). `data_dir`:
// the data directory; without it a new directory "tolm-varenta-" + 6
// random characters is created under the system's temporary directory (or
// the one this process kept is reused), and the handle of a newly created
// one is returned.
Outcome<std::optional<TempDataDir>> setup_gdal(const std::optional<std::string>& proj_search_path,
                                               const std::optional<std::string>& gdal_data,
                                               const std::optional<std::string>& data_dir);

// "Tolm-Varenta" under the system's temporary directory: a fixed data
// directory for tests. Nothing is created.
std::filesystem::path test_gdal_path();

}  // namespace qvo::helper::gdal_helper
