#include "settings/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/failure.h"
#include "base/text_codec.h"
#include "settings/ini_format.h"

namespace pagewick {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

  // Closes now and reports the result: for a file just written, close may
  // be where a delayed write error shows up.
  bool Close() {
    int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Removes the temporary file on every path that does not rename it.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  const std::string& path() const { return path_; }
  void Release() { path_.clear(); }

 private:
  std::string path_;
};

bool HasWriteBit(mode_t mode) { return (mode & 0222) != 0; }

// Reads a regular file whole. O_NONBLOCK keeps a FIFO named like the file
// from blocking the open; such a file is then rejected as not regular.
bool ReadRegularFile(const std::string& path, std::string* content) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return false;
  struct stat info;
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  content->clear();
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content->append(buffer, static_cast<std::size_t>(n));
  }
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file that a write replaces: the target of a symbolic link, so that
// the rename does not turn the link into a plain file.
std::string ReplacedFile(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  std::unique_ptr<char, decltype(&std::free)> resolved(
      ::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : path;
}

// Creates a new file beside `target` and returns its descriptor, or -1
// when the folder refuses it.
int CreateTemporaryBeside(const std::string& target, mode_t mode,
                          std::string* created_path) {
  std::string stem = target + ".tmp" + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = stem + std::to_string(attempt);
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    mode);
    if (fd >= 0) {
      *created_path = std::move(candidate);
      return fd;
    }
    if (errno != EEXIST) break;
  }
  return -1;
}

// Replaces the content of `target` (described by `existing` when it is
// there) with `content`. False when any step is refused; `target` is then
// untouched.
bool ReplaceContent(const std::string& target, const struct stat* existing,
                    std::string_view content) {
  std::string folder = FolderOf(target);
  struct stat folder_info;
  if (::stat(folder.c_str(), &folder_info) != 0 ||
      !HasWriteBit(folder_info.st_mode)) {
    return false;
  }

  // A new file gets 0666 less the umask, as any file the program creates;
  // an existing one keeps its bits, set below past the umask.
  std::string temporary_path;
  FileDescriptor fd(
      CreateTemporaryBeside(target, existing ? 0600 : 0666, &temporary_path));
  if (!fd.valid()) return false;
  TemporaryFile temporary(std::move(temporary_path));

  if (existing) {
    if (::fchmod(fd.get(), existing->st_mode & 07777) != 0) return false;
    if (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) {
      // Only root may give the file back to its owner; anyone else keeps
      // the file as their own, as an editor saving it would.
      if (::fchown(fd.get(), existing->st_uid, existing->st_gid) != 0) {
      }
    }
  }
  if (!WriteAll(fd.get(), content) || ::fsync(fd.get()) != 0 || !fd.Close()) {
    return false;
  }
  if (::rename(temporary.path().c_str(), target.c_str()) != 0) return false;
  temporary.Release();

  // Makes the rename itself durable; the new content is already in place,
  // so a folder that cannot be flushed is no failure.
  FileDescriptor folder_fd(
      ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder_fd.valid()) ::fsync(folder_fd.get());
  return true;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
  std::string content;
  if (!ReadRegularFile(path_, &content)) return std::string(defaultValue);
  std::optional<std::string> value = IniReadValue(content, section, key);
  if (!value) return std::string(defaultValue);
  const std::size_t zero = value->find('\0');
  if (zero != std::string::npos) value->resize(zero);
  return std::move(*value);
}

void IniFile::WriteString(std::string_view section, std::string_view key,
                          std::string_view value) {
  WriteStrings(section, {{std::string(key), std::string(value)}});
}

void IniFile::WriteStrings(
    std::string_view section,
    const std::vector<std::pair<std::string, std::string>>& values) {
  std::string target = ReplacedFile(path_);
  std::string content;
  struct stat info;
  const struct stat* existing = nullptr;
  bool refused = false;
  if (::stat(target.c_str(), &info) == 0) {
    existing = &info;
    refused = !S_ISREG(info.st_mode) || !HasWriteBit(info.st_mode) ||
              !ReadRegularFile(target, &content);
  } else {
    refused = errno != ENOENT;
  }
  if (!refused) {
    for (const auto& [key, value] : values) {
      content = IniWriteValue(content, section, key, value);
    }
  }
  if (refused || !ReplaceContent(target, existing, content)) {
    throw Failure("Unable to write to " + Utf8ToGbk(path_));
  }
}

}  // namespace pagewick
