#include "core/base/gdal_setup.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <ogr_srs_api.h>
#include <zip.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "core/base/debug_text.h"
#include "core/base/log.h"
#include "core/base/path_confinement.h"
#include "core/base/utf8.h"
#include "core/base/proj_data_archive.h"
#include "core/base/version.h"

namespace qvo::helper::gdal_helper {

namespace fs = std::filesystem;

class TempDataDirAccess {
 public:
  static TempDataDir make(fs::path path, int lock_fd) { return TempDataDir(std::move(path), lock_fd); }
};

namespace {

constexpr std::string_view kNulInPath = "path mustn't contain a nul byte";
constexpr std::size_t kCopyBufferSize = 8192;
// A version file longer than this cannot hold a build id; it is treated as
// outdated without reading it whole.
constexpr std::size_t kVersionFileReadLimit = 4096;
// An abandoned temporary directory whose filling never finished is removed
// only after this long, so that a set-up that has just created its
// directory (and not yet taken its lock) is never disturbed.
constexpr auto kUnfinishedDirectoryAge = std::chrono::hours(1);

// The debugging form of a path: quoted, special characters escaped.
std::string quoted(const fs::path& path) { return debug_quote(path.native()); }

std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

ErrorReport failure(std::string message, std::string cause) {
  return std::move(ErrorReport(std::move(cause)).context(std::move(message)));
}

// Closes a descriptor when it goes out of scope.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Closes now and reports a failure of the close (lost writes).
  int close_checked() {
    const int fd = std::exchange(fd_, -1);
    return fd >= 0 && ::close(fd) != 0 ? errno : 0;
  }

 private:
  int fd_ = -1;
};

int flock_retrying(int fd, int operation) {
  for (;;) {
    if (::flock(fd, operation) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// ---------------------------------------------------------------------------
// Directories of this process that sweeps must leave alone

struct Registry {
  std::mutex mutex;
  // The directory a kept handle left, reused by set-ups without a directory.
  std::optional<fs::path> kept;
  // Shared locks held for the life of the process, by (device, inode).
  std::map<std::pair<dev_t, ino_t>, int> held;
};

Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: used until exit
  return *r;
}

// Holds a shared lock on the directory open as `dir_fd` until the process
// ends, so that no sweep takes the directory away.
void hold_for_process(int dir_fd) {
  struct stat st {};
  if (::fstat(dir_fd, &st) != 0) return;
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  const auto key = std::make_pair(st.st_dev, st.st_ino);
  if (r.held.count(key) != 0) return;
  // A lock of its own needs an open file description of its own (a
  // duplicated descriptor would share the caller's lock).
  Fd own(::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!own.valid() || flock_retrying(own.get(), LOCK_SH) != 0) return;
  r.held.emplace(key, own.release());
}

bool is_temp_dir_name(std::string_view name) {
  if (name.size() != kTempDirPrefix.size() + 6 || name.substr(0, kTempDirPrefix.size()) != kTempDirPrefix) {
    return false;
  }
  for (char c : name.substr(kTempDirPrefix.size())) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

// Removes the plain files of the directory open as `dir_fd`; false when
// it holds anything else, which no directory of ours does.
bool remove_flat_content(int dir_fd) {
  Fd listing_fd(::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing_fd.valid()) return false;
  DIR* listing = ::fdopendir(listing_fd.get());
  if (listing == nullptr) return false;
  listing_fd.release();
  std::vector<std::string> names;
  bool flat = true;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) {
      flat = false;
      break;
    }
    names.emplace_back(name);
  }
  ::closedir(listing);
  if (!flat) return false;
  for (const auto& name : names) ::unlinkat(dir_fd, name.c_str(), 0);
  return true;
}

// Removes the temporary data directories that no process uses any more:
// ours by name, owner and mode, not locked by any process, and either
// filled once (so their creator took its lock before) or unfinished for a
// long time. A process that uses such a directory holds a shared lock on it
// for as long as it does.
void sweep_abandoned(const fs::path& temp_dir) {
  Fd temp_fd(::open(temp_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!temp_fd.valid()) return;
  Fd listing_fd(::openat(temp_fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing_fd.valid()) return;
  DIR* listing = ::fdopendir(listing_fd.get());
  if (listing == nullptr) return;
  listing_fd.release();
  std::vector<std::string> candidates;
  while (const dirent* entry = ::readdir(listing)) {
    if (is_temp_dir_name(entry->d_name)) candidates.emplace_back(entry->d_name);
  }
  ::closedir(listing);

  const uid_t me = ::geteuid();
  const auto now = std::chrono::system_clock::now();
  for (const auto& name : candidates) {
    Fd dir(::openat(temp_fd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.valid()) continue;
    struct stat st {};
    if (::fstat(dir.get(), &st) != 0 || st.st_uid != me || (st.st_mode & 077) != 0) continue;
    if (::flock(dir.get(), LOCK_EX | LOCK_NB) != 0) continue;
    struct stat version {};
    const bool filled =
        ::fstatat(dir.get(), std::string(kVersionFileName).c_str(), &version, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(version.st_mode) && version.st_size > 0;
    const auto modified = std::chrono::system_clock::from_time_t(st.st_mtime);
    if (!filled && now - modified < kUnfinishedDirectoryAge) continue;
    if (remove_flat_content(dir.get()) && ::unlinkat(temp_fd.get(), name.c_str(), AT_REMOVEDIR) == 0) {
      QVO_DEBUG(kLogTarget, "Removed an abandoned data directory", log::field("dir", (temp_dir / name).string()));
    }
  }
}

// A new "tolm-varenta-XXXXXX" directory (mode 0700), locked shared before
// anyone could take it for abandoned.
Outcome<TempDataDir> create_temp_dir() {
  std::error_code ec;
  const fs::path temp_dir = fs::temp_directory_path(ec);
  if (ec) return unexpected(ErrorReport(ec.message()));
  sweep_abandoned(temp_dir);
  std::string pattern = (temp_dir / (std::string(kTempDirPrefix) + "XXXXXX")).native();
  if (::mkdtemp(pattern.data()) == nullptr) return unexpected(ErrorReport(errno_text(errno)));
  fs::path path(pattern);
  Fd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  const int error = dir.valid() ? flock_retrying(dir.get(), LOCK_SH) : errno;
  if (error != 0) {
    fs::remove_all(path, ec);
    return unexpected(ErrorReport(errno_text(error)));
  }
  return TempDataDirAccess::make(std::move(path), dir.release());
}

// ---------------------------------------------------------------------------
// The data directory

// True when `st` describes a directory that users other than its owner and
// group may write into (the system's temporary directory, typically).
bool others_may_write(const struct stat& st) { return S_ISDIR(st.st_mode) && (st.st_mode & S_IWOTH) != 0; }

// Creates `path` and its missing parents. Below a directory that others may
// write to, new directories get mode 0700, whatever the umask.
std::error_code create_data_directories(const fs::path& path) {
  fs::path prefix;
  bool shared = false;
  for (const auto& part : path) {
    prefix /= part;
    struct stat st {};
    if (::stat(prefix.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        return std::make_error_code(prefix == path ? std::errc::file_exists : std::errc::not_a_directory);
      }
      if (others_may_write(st)) shared = true;
      continue;
    }
    if (errno != ENOENT) return {errno, std::generic_category()};
    if (::mkdir(prefix.c_str(), shared ? 0700 : 0777) != 0 && errno != EEXIST) {
      return {errno, std::generic_category()};
    }
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {errno, std::generic_category()};
  if (!S_ISDIR(st.st_mode)) return std::make_error_code(std::errc::file_exists);
  return {};
}

// Opens the data directory `path` (absolute, normal form) and checks that
// it can be trusted: below a directory that others may write to, every
// component must be a real directory (no symbolic link), owned by this user
// and writable by nobody else; the directory itself is never writable by
// everyone. Returns the open directory or the reason for refusing it.
Result<Fd, std::string> open_trusted_directory(const fs::path& path) {
  const uid_t me = ::geteuid();
  bool shared = false;
  fs::path prefix;
  struct stat last {};
  for (const auto& part : path) {
    prefix /= part;
    struct stat st {};
    if (shared) {
      if (::lstat(prefix.c_str(), &st) != 0) return unexpected(quoted(prefix) + ": " + errno_text(errno));
      if (S_ISLNK(st.st_mode)) {
        return unexpected(quoted(prefix) + " is a symbolic link below a directory that others may write to");
      }
      if (!S_ISDIR(st.st_mode)) return unexpected(quoted(prefix) + " is not a directory");
      if (st.st_uid != me) return unexpected(quoted(prefix) + " is owned by another user");
      if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return unexpected(quoted(prefix) + " may be written by other users");
    } else if (::stat(prefix.c_str(), &st) != 0) {
      return unexpected(quoted(prefix) + ": " + errno_text(errno));
    }
    last = st;
    if (others_may_write(st)) shared = true;
  }
  if ((last.st_mode & S_IWOTH) != 0) return unexpected(quoted(path) + " may be written by other users");
  Fd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
  if (!dir.valid() && errno == ELOOP) dir = Fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return unexpected(quoted(path) + ": " + errno_text(errno));
  struct stat opened {};
  if (::fstat(dir.get(), &opened) != 0) return unexpected(quoted(path) + ": " + errno_text(errno));
  // The directory opened must be the one checked (".." after a symbolic
  // link, or a replacement in between, would make them differ).
  if (opened.st_dev != last.st_dev || opened.st_ino != last.st_ino) {
    return unexpected(quoted(path) + " changed while it was checked");
  }
  return dir;
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Unpacks every entry of the built-in archive into the directory open as
// `dir_fd`, then writes the build id into the version file.
Outcome<Ok> unpack(int dir_fd, const fs::path& dir, int version_fd, const fs::path& version_path) {
  const auto archive = proj_data_archive();
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  std::unique_ptr<zip_t, ZipCloser> zip;
  if (source != nullptr) {
    zip.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!zip) zip_source_free(source);
  }
  if (!zip) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return unexpected(ErrorReport(std::move(text)));
  }
  zip_error_fini(&error);

  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  std::array<char, kCopyBufferSize> buffer{};
  for (zip_int64_t index = 0; index < count; ++index) {
    const auto entry_index = static_cast<zip_uint64_t>(index);
    const char* raw_name = zip_get_name(zip.get(), entry_index, ZIP_FL_ENC_RAW);
    const std::string name = raw_name != nullptr ? raw_name : "";
    const std::string extract_failed = fmt::format("Failed to extract `{}` from zip in `setup_gdal`", name);
    if (raw_name == nullptr) return unexpected(failure(extract_failed, zip_strerror(zip.get())));
    // The archive is ours, but its names still name files: base names only
    // (the directory is open, files are created relative to it without
    // following links), and never the version file.
    if (auto checked = check_name(name, NameShape::BaseName); !checked) {
      return unexpected(failure(extract_failed, checked.error().text()));
    }
    if (name == kVersionFileName) return unexpected(failure(extract_failed, "the name of the version file"));
    const fs::path path = dir / name;
    // Written under a temporary name and renamed over the old file: a
    // process that still reads the old files (PROJ keeps its database open)
    // keeps reading them intact.
    const std::string staging = "." + name + ".unpacking";
    Fd out(::openat(dir_fd, staging.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!out.valid()) {
      return unexpected(
          failure(fmt::format("Couldn't create file {} in `setup_gdal`", quoted(path)), errno_text(errno)));
    }
    const std::string write_failed = fmt::format("Couldn't write file {} in `setup_gdal`", quoted(path));
    auto fail = [&](std::string message, std::string cause) {
      out.reset();
      ::unlinkat(dir_fd, staging.c_str(), 0);
      return unexpected(failure(std::move(message), std::move(cause)));
    };
    std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(zip.get(), entry_index, 0));
    if (!in) return fail(extract_failed, zip_strerror(zip.get()));
    std::uint64_t copied = 0;
    for (;;) {
      const zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
      if (n < 0) return fail(write_failed, zip_file_strerror(in.get()));
      if (n == 0) break;
      if (!write_all(out.get(), buffer.data(), static_cast<std::size_t>(n)))
        return fail(write_failed, errno_text(errno));
      copied += static_cast<std::uint64_t>(n);
    }
    if (const int e = out.close_checked(); e != 0) return fail(write_failed, errno_text(e));
    if (::renameat(dir_fd, staging.c_str(), dir_fd, name.c_str()) != 0) return fail(write_failed, errno_text(errno));
    QVO_DEBUG(kLogTarget, fmt::format("{} -> {}", quoted(path), copied));
  }

  const std::string at = quoted(version_path);
  if (::lseek(version_fd, 0, SEEK_SET) != 0) {
    return unexpected(
        failure(fmt::format("Couldn't seek to the beginning of the version file at {} in `setup_gdal`", at),
                errno_text(errno)));
  }
  if (::ftruncate(version_fd, 0) != 0) {
    return unexpected(
        failure(fmt::format("Couldn't truncate the version file at {} in `setup_gdal`", at), errno_text(errno)));
  }
  const std::string_view id = client::build_id();
  if (!write_all(version_fd, id.data(), id.size())) {
    return unexpected(
        failure(fmt::format("Couldn't write the version file at {} in `setup_gdal`", at), errno_text(errno)));
  }
  return Ok{};
}

// Steps under the version file's lock: read it, unpack when it does not
// hold this build's id.
Outcome<Ok> fill_data_directory(int dir_fd, const fs::path& dir) {
  const fs::path version_path = dir / kVersionFileName;
  const std::string at = quoted(version_path);
  Fd version(::openat(dir_fd, std::string(kVersionFileName).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!version.valid()) {
    return unexpected(
        failure(fmt::format("Couldn't open the version file at {} in `setup_gdal`", at), errno_text(errno)));
  }
  // A lock of its own open file description: it excludes other processes
  // and other threads of this one alike.
  if (const int e = flock_retrying(version.get(), LOCK_EX); e != 0) {
    return unexpected(failure(fmt::format("Couldn't lock the version file at {} in `setup_gdal`", at), errno_text(e)));
  }
  std::string content;
  bool too_long = false;
  std::array<char, 512> chunk{};
  for (;;) {
    const ssize_t n = ::read(version.get(), chunk.data(), chunk.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(
          failure(fmt::format("Couldn't read the version file at {} in `setup_gdal`", at), errno_text(errno)));
    }
    if (n == 0) break;
    content.append(chunk.data(), static_cast<std::size_t>(n));
    if (content.size() > kVersionFileReadLimit) {
      too_long = true;
      break;
    }
  }
  if (!too_long) {
    if (const auto fault = find_utf8_fault(content)) {
      return unexpected(
          failure(fmt::format("Couldn't read the version file at {} in `setup_gdal`", at), fault->text()));
    }
    if (content == client::build_id()) return Ok{};
  }
  auto unpacked = unpack(dir_fd, dir, version.get(), version_path);
  if (!unpacked) return unexpected(std::move(unpacked).error());
  // Closing releases the lock.
  return Ok{};
}

void CPL_STDCALL gdal_message_handler(CPLErr error_class, CPLErrorNum number, const char* message) {
  try {
    const std::string text = message != nullptr ? message : "";
    const auto error_code = static_cast<std::int64_t>(number);
    switch (error_class) {
      case CE_Debug:
        QVO_DEBUG(kLogTarget, "GDAL Debug: " + text, log::field("message", text), log::field("error_code", error_code));
        break;
      case CE_Warning:
        QVO_WARN(kLogTarget, "GDAL Warning: " + text, log::field("message", text),
                 log::field("error_code", error_code));
        break;
      case CE_Failure:
        QVO_ERROR(kLogTarget, "GDAL Error: " + text, log::field("message", text), log::field("error_code", error_code));
        break;
      case CE_Fatal:
        QVO_ERROR(kLogTarget, "GDAL Fatal: " + text, log::field("message", text), log::field("error_code", error_code));
        break;
      default:
        QVO_TRACE(kLogTarget, "GDAL Note: " + text, log::field("message", text), log::field("error_code", error_code));
        break;
    }
  } catch (...) {
    // GDAL calls this from C: nothing may unwind into it.
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TempDataDir

TempDataDir::TempDataDir(TempDataDir&& other) noexcept
    : path_(std::move(other.path_)), lock_fd_(std::exchange(other.lock_fd_, -1)) {}

TempDataDir& TempDataDir::operator=(TempDataDir&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    lock_fd_ = std::exchange(other.lock_fd_, -1);
  }
  return *this;
}

TempDataDir::~TempDataDir() { release(); }

void TempDataDir::release() noexcept {
  if (lock_fd_ < 0) return;
  // Removed before the lock goes, so a sweep never sees it unlocked and
  // half removed. remove_all does not follow symbolic links.
  std::error_code ec;
  fs::remove_all(path_, ec);
  ::close(lock_fd_);
  lock_fd_ = -1;
}

fs::path TempDataDir::keep() && {
  fs::path path = path_;
  if (lock_fd_ >= 0) {
    hold_for_process(lock_fd_);
    ::close(std::exchange(lock_fd_, -1));
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.kept = path;  // the latest kept directory serves later set-ups
  }
  return path;
}

// ---------------------------------------------------------------------------
// setup_gdal

Outcome<std::optional<TempDataDir>> setup_gdal(const std::optional<std::string>& proj_search_path,
                                               const std::optional<std::string>& gdal_data,
                                               const std::optional<std::string>& data_dir) {
  // The data directory: given, kept earlier by this process, or new.
  std::optional<TempDataDir> created;
  fs::path dir;
  if (data_dir) {
    dir = fs::path(*data_dir);
  } else {
    std::optional<fs::path> kept;
    {
      auto& r = registry();
      std::lock_guard lock(r.mutex);
      kept = r.kept;
    }
    std::error_code ec;
    if (kept && fs::is_directory(*kept, ec)) {
      dir = *kept;
    } else {
      auto made = create_temp_dir();
      if (!made) {
        return unexpected(
            std::move(std::move(made).error()).context("Failed to create temporary target directory for proj data"));
      }
      dir = made->path();
      created.emplace(std::move(*made));
    }
  }

  QVO_INFO(kLogTarget, "Setup gdal", log::field("dir", dir.string()));

  // Created when missing, and trusted before anything is read from it.
  const std::string create_failed = fmt::format("Couldn't create the directory {} in `setup_gdal`", quoted(dir));
  if (dir.native().find('\0') != std::string::npos) return unexpected(failure(create_failed, std::string(kNulInPath)));
  std::error_code ec;
  fs::path absolute = fs::absolute(dir, ec).lexically_normal();
  if (ec) return unexpected(failure(create_failed, ec.message()));
  if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();
  if (!fs::is_directory(absolute, ec)) {
    if (const auto e = create_data_directories(absolute)) return unexpected(failure(create_failed, e.message()));
  }
  auto opened = open_trusted_directory(absolute);
  if (!opened) {
    return unexpected(
        failure(fmt::format("Couldn't trust the directory {} in `setup_gdal`", quoted(dir)), opened.error()));
  }
  const Fd dir_fd = std::move(*opened);
  // A directory named like ours in the temporary directory, given by the
  // caller, is in use from now on: no sweep may take it away.
  if (!created && is_temp_dir_name(absolute.filename().native()) &&
      absolute.parent_path() == fs::temp_directory_path(ec).lexically_normal()) {
    hold_for_process(dir_fd.get());
  }

  if (auto filled = fill_data_directory(dir_fd.get(), dir); !filled) return unexpected(std::move(filled).error());

  // Every check before the first process-wide setting.
  const std::string& dir_text = absolute.native();
  if (find_utf8_fault(dir_text)) return unexpected(ErrorReport("Invalid path encoding"));
  if (proj_search_path && proj_search_path->find('\0') != std::string::npos) {
    return unexpected(ErrorReport(std::string(kNulInPath)));
  }
  if (gdal_data && gdal_data->find('\0') != std::string::npos) return unexpected(ErrorReport(std::string(kNulInPath)));

  std::vector<const char*> search_paths{dir_text.c_str()};
  if (proj_search_path) search_paths.push_back(proj_search_path->c_str());
  search_paths.push_back(nullptr);
  OSRSetPROJSearchPaths(search_paths.data());
  if (gdal_data) CPLSetConfigOption("GDAL_DATA", gdal_data->c_str());

  CPLSetErrorHandler(gdal_message_handler);

  return created;
}

fs::path test_gdal_path() {
  std::error_code ec;
  fs::path temp = fs::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  return temp / "Tolm-Varenta";
}

}  // namespace qvo::helper::gdal_helper
