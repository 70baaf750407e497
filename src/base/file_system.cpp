#include "base/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace pagewick {
namespace {

using Step = FileStatus::Step;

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

// Removes the temporary file on every path that does not rename it. errno
// is kept, so the error of the call that failed is the one reported.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (path_.empty()) return;
    const int saved = errno;
    ::unlink(path_.c_str());
    errno = saved;
  }

  const std::string& path() const { return path_; }
  void Set(std::string path) { path_ = std::move(path); }
  void Release() { path_.clear(); }

 private:
  std::string path_;
};

bool HasWriteBit(mode_t mode) { return (mode & 0222) != 0; }

// Writes everything, going on after a signal and after short writes.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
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
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  return resolved ? std::string(resolved.get()) : path;
}

// Asks the system whether this process (its effective ids) may write `path`.
bool MayWrite(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Whether the file at `target` (existing or not) may be written, by the rules
// of the header. Fills *existing and sets *exists when the file is there.
FileStatus CheckWritable(const std::string& target, struct stat* existing, bool* exists) {
  *exists = false;
  if (::stat(target.c_str(), existing) == 0) {
    *exists = true;
    if (S_ISDIR(existing->st_mode)) return FileStatus::Failed(Step::kOpen, EISDIR);
    if (!S_ISREG(existing->st_mode)) return FileStatus::Failed(Step::kOpen, EINVAL);
    if (!HasWriteBit(existing->st_mode)) return FileStatus::Failed(Step::kOpen, EACCES);
    if (!MayWrite(target)) return FileStatus::Failed(Step::kOpen, errno);
    return FileStatus::Ok();
  }
  if (errno != ENOENT) return FileStatus::Failed(Step::kOpen, errno);
  const std::string folder = FolderOf(target);
  struct stat folder_info;
  if (::stat(folder.c_str(), &folder_info) != 0) return FileStatus::Failed(Step::kOpen, errno);
  if (!S_ISDIR(folder_info.st_mode)) return FileStatus::Failed(Step::kOpen, ENOTDIR);
  if (!HasWriteBit(folder_info.st_mode)) return FileStatus::Failed(Step::kOpen, EACCES);
  return FileStatus::Ok();
}

// Gives a temporary name beside `target` to what `make` makes under it:
// the first free one of a few, set in *temporary. False with errno set
// when `make` failed for another reason than a name in use.
bool MakeNamedBeside(const std::string& target, TemporaryFile* temporary,
                     const std::function<bool(const std::string& name)>& make) {
  const std::string stem = target + ".tmp" + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = stem + std::to_string(attempt);
    if (make(candidate)) {
      temporary->Set(std::move(candidate));
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Creates a new file beside `target`; the descriptor, or -1 with errno set.
int CreateTemporaryBeside(const std::string& target, mode_t mode, TemporaryFile* temporary) {
  int fd = -1;
  MakeNamedBeside(target, temporary, [&](const std::string& name) {
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    return fd >= 0;
  });
  return fd;
}

// Creates a file without a name in the folder of `target` (O_TMPFILE),
// which LinkUnnamed names once it is complete: a process killed while
// writing it, however long that takes, leaves nothing behind. -1 with errno
// set where the file system cannot make one, or where /proc, through which
// it is named, is missing.
int CreateUnnamedBeside(const std::string& target, mode_t mode) {
  if (::access("/proc/self/fd", X_OK) != 0) return -1;
  return ::open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

// Names the unnamed file `fd` beside `target` as CreateTemporaryBeside
// would; false with errno set when that failed.
bool LinkUnnamed(int fd, const std::string& target, TemporaryFile* temporary) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return MakeNamedBeside(target, temporary, [&](const std::string& name) {
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  });
}

// Gathers pieces into writes of a useful size; after a failed write it
// drops the rest and keeps that write's errno.
class BufferedWriter {
 public:
  explicit BufferedWriter(int fd) : fd_(fd) { buffer_.reserve(kSize); }

  void Write(std::string_view piece) {
    if (error_ != 0) return;
    if (buffer_.size() + piece.size() > kSize) {
      Flush();
      if (piece.size() >= kSize) {
        if (error_ == 0 && !WriteAll(fd_, piece)) error_ = errno;
        written_ += piece.size();
        return;
      }
    }
    buffer_.append(piece);
  }

  // Writes what is gathered; false (errno set) when a write failed.
  bool Finish() {
    Flush();
    errno = error_;
    return error_ == 0;
  }

 private:
  static constexpr std::size_t kSize = 1 << 18;

  void Flush() {
    if (error_ == 0 && !buffer_.empty() && !WriteAll(fd_, buffer_)) error_ = errno;
    written_ += buffer_.size();
    buffer_.clear();
    if (error_ == 0 && written_ - started_ >= kWritebackBytes) {
      // Starts putting the written bytes on the disk now, without waiting
      // for them, so that the sync at the end finds little left; a file
      // that cannot do this (a pipe, some file systems) is synced as before.
      ::sync_file_range(fd_, static_cast<off_t>(started_),
                        static_cast<off_t>(written_ - started_), SYNC_FILE_RANGE_WRITE);
      started_ = written_;
    }
  }

  static constexpr std::size_t kWritebackBytes = std::size_t{4} << 20;

  int fd_;
  int error_ = 0;
  std::string buffer_;
  std::uint64_t written_ = 0;  // bytes written to fd_
  std::uint64_t started_ = 0;  // of them, those whose writeback was started
};

// Hands what `content` makes to `fd`; false (errno set) when a write failed.
bool WriteContent(int fd, const FileContent& content) {
  BufferedWriter writer(fd);
  content([&writer](std::string_view piece) { writer.Write(piece); });
  return writer.Finish();
}

FileContent Whole(std::string_view content) {
  return [content](const WriteBytes& write) { write(content); };
}

}  // namespace

FileStatus FileSystem::ReplaceFileWith(const std::string& path, const FileContent& content,
                                       mode_t newFileMode) {
  std::string whole;
  content([&whole](std::string_view piece) { whole.append(piece); });
  return ReplaceFile(path, whole, newFileMode);
}

FileStatus FileSystem::WriteToStreamWith(const std::string& path, const FileContent& content) {
  std::string whole;
  content([&whole](std::string_view piece) { whole.append(piece); });
  return WriteToStream(path, whole);
}

namespace {

class PosixFileSystem : public FileSystem {
 public:
  FileStatus ReadFile(const std::string& path, std::string* content) const override {
    // O_NONBLOCK keeps a FIFO named like the file from blocking the open;
    // such a file is then rejected as not regular.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return FileStatus::Failed(Step::kOpen, errno);
    struct stat info;
    if (::fstat(fd.get(), &info) != 0) return FileStatus::Failed(Step::kOpen, errno);
    if (!S_ISREG(info.st_mode)) return FileStatus::Failed(Step::kOpen, EISDIR);
    content->clear();
    char buffer[16384];
    for (;;) {
      ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
      if (n == 0) return FileStatus::Ok();
      if (n < 0) {
        if (errno == EINTR) continue;
        return FileStatus::Failed(Step::kOpen, errno);
      }
      content->append(buffer, static_cast<std::size_t>(n));
    }
  }

  bool Exists(const std::string& path) const override {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
  }

  FileStatus ReplaceFile(const std::string& path, std::string_view content,
                         mode_t newFileMode) override {
    return ReplaceFileWith(path, Whole(content), newFileMode);
  }

  FileStatus ReplaceFileWith(const std::string& path, const FileContent& content,
                             mode_t newFileMode) override {
    const std::string target = ReplacedFile(path);
    struct stat existing;
    bool exists = false;
    FileStatus allowed = CheckWritable(target, &existing, &exists);
    if (!allowed.ok()) return allowed;
    // The temporary file and the rename need a folder that takes new files;
    // rewriting in place instead could leave the file cut short.
    const std::string folder = FolderOf(target);
    struct stat folder_info;
    if (::stat(folder.c_str(), &folder_info) != 0) return FileStatus::Failed(Step::kOpen, errno);
    if (!HasWriteBit(folder_info.st_mode)) return FileStatus::Failed(Step::kOpen, EACCES);
    if (!MayWrite(folder)) return FileStatus::Failed(Step::kOpen, errno);

    // An existing file keeps its bits, set below past the umask; until then
    // only the owner may open the temporary file.
    TemporaryFile temporary;
    const mode_t mode = exists ? 0600 : newFileMode;
    int made = CreateUnnamedBeside(target, mode);
    const bool unnamed = made >= 0;
    if (!unnamed) made = CreateTemporaryBeside(target, mode, &temporary);
    FileDescriptor fd(made);
    if (!fd.valid()) return FileStatus::Failed(Step::kOpen, errno);
    if (exists) {
      if (::fchmod(fd.get(), existing.st_mode & 07777) != 0) {
        return FileStatus::Failed(Step::kOpen, errno);
      }
      if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
        // Only root may give the file back to its owner; anyone else who may
        // write the file keeps it as their own, as an editor saving it would.
        [[maybe_unused]] int ignored = ::fchown(fd.get(), existing.st_uid, existing.st_gid);
      }
    }
    if (!WriteContent(fd.get(), content) || ::fsync(fd.get()) != 0) {
      return FileStatus::Failed(Step::kWrite, errno);
    }
    if (unnamed && !LinkUnnamed(fd.get(), target, &temporary)) {
      return FileStatus::Failed(Step::kReplace, errno);
    }
    if (!fd.Close()) return FileStatus::Failed(Step::kWrite, errno);
    if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
      return FileStatus::Failed(Step::kReplace, errno);
    }
    temporary.Release();

    // Makes the rename itself durable; the new content is already in place,
    // so a folder that cannot be flushed is no failure.
    FileDescriptor folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder_fd.valid()) ::fsync(folder_fd.get());
    return FileStatus::Ok();
  }

  FileStatus WriteInPlace(const std::string& path, std::string_view content,
                          mode_t newFileMode) override {
    struct stat existing;
    bool exists = false;
    FileStatus allowed = CheckWritable(path, &existing, &exists);
    if (!allowed.ok()) return allowed;
    FileDescriptor fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, newFileMode));
    if (!fd.valid()) return FileStatus::Failed(Step::kOpen, errno);
    if (!WriteAll(fd.get(), content) || !fd.Close()) {
      return FileStatus::Failed(Step::kWrite, errno);
    }
    return FileStatus::Ok();
  }

  FileStatus WriteToStream(const std::string& path, std::string_view content) override {
    return WriteToStreamWith(path, Whole(content));
  }

  FileStatus WriteToStreamWith(const std::string& path, const FileContent& content) override {
    // O_NONBLOCK: opening a named pipe with no reader fails at once with
    // ENXIO instead of waiting for one (fifo(7)); writes then block again.
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) return FileStatus::Failed(Step::kOpen, errno);
    struct stat info;
    if (::fstat(fd.get(), &info) != 0) return FileStatus::Failed(Step::kOpen, errno);
    if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
      return FileStatus::Failed(Step::kOpen, EINVAL);
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
      return FileStatus::Failed(Step::kOpen, errno);
    }
    if (!WriteContent(fd.get(), content) || !fd.Close()) {
      return FileStatus::Failed(Step::kWrite, errno);
    }
    return FileStatus::Ok();
  }
};

}  // namespace

std::string SystemErrorText(int error) {
  std::string text = std::strerror(error);
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
  return text;
}

FileSystem& SystemFileSystem() {
  static PosixFileSystem files;
  return files;
}

ScratchFile::ScratchFile(const std::string& beside) {
  const std::string folder = FolderOf(beside);
  fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0) return;
  // A file system without unnamed files: a named one, unlinked at once.
  TemporaryFile named;
  fd_ = CreateTemporaryBeside(beside, 0600, &named);
  if (fd_ < 0) error_ = errno;
}

ScratchFile::~ScratchFile() {
  if (fd_ >= 0) ::close(fd_);
}

uint64_t ScratchFile::Append(std::string_view bytes) {
  constexpr size_t kGather = 1 << 20;
  const uint64_t at = size_;
  if (error_ != 0) return at;
  if (gathered_.size() + bytes.size() > kGather && !Flush()) return at;
  if (bytes.size() >= kGather) {
    if (!WriteAll(fd_, bytes)) {
      error_ = errno;
      return at;
    }
  } else {
    if (gathered_.capacity() < kGather) gathered_.reserve(kGather);
    gathered_.append(bytes);
  }
  size_ += bytes.size();
  return at;
}

bool ScratchFile::Flush() {
  if (error_ == 0 && !gathered_.empty() && !WriteAll(fd_, gathered_)) error_ = errno;
  gathered_.clear();
  return error_ == 0;
}

long ScratchFile::ReadAt(uint64_t offset, char* buffer, size_t size) {
  if (!Flush()) {
    errno = error_;
    return -1;
  }
  for (;;) {
    const ssize_t n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

}  // namespace pagewick
