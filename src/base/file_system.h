// Wraps the POSIX file calls: every file the tool reads or writes goes
// through a FileSystem, so tests can put a fake in its place and make a write
// fail (full disk, refused) without changing permissions or limits.
//
// Rules shared by every implementation:
//  - A write is refused, as Windows refuses a file with the read-only
//    attribute, when the file exists and has no write permission bit at all
//    (so a file made read-only with chmod stays read-only for root too), when
//    its folder has none, or when the system says this process may not write
//    the file or its folder (access(2) with the real user, and the open
//    itself). A path that names a directory or anything else that is not a
//    regular file is refused too.
//  - A failure carries the errno of the very call that failed, never one of
//    a later call.
//  - A symbolic link is followed: its target is read or replaced and the link
//    stays a link.
#ifndef PAGEWICK_BASE_FILE_SYSTEM_H_
#define PAGEWICK_BASE_FILE_SYSTEM_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace pagewick {

// The outcome of a file operation.
struct FileStatus {
  enum class Step {
    kNone,     // success
    kOpen,     // the file (or its temporary) could not be opened or created,
               // or the write was refused before anything was written
    kWrite,    // writing, flushing or closing failed part-way
    kReplace,  // the complete temporary file could not be renamed over it
  };
  Step failed = Step::kNone;
  int error = 0;  // errno of the failing call; 0 on success

  bool ok() const { return failed == Step::kNone; }
  static FileStatus Ok() { return {}; }
  static FileStatus Failed(Step step, int error) { return {step, error}; }
};

// The system's description of `error` (UTF-8, as strerror gives it) without
// its trailing blanks and full stops, which would clash with the punctuation
// of the message around it.
std::string SystemErrorText(int error);

// Hands one piece of a file's bytes on, in order.
using WriteBytes = std::function<void(std::string_view piece)>;
// Makes a file's bytes piece by piece, handing each to `write`, so a big
// file is never held whole. It may throw: the write then ends there, as a
// failed one, and the exception goes on to the caller.
using FileContent = std::function<void(const WriteBytes& write)>;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Reads the regular file at `path` (UTF-8 file name) whole into *content.
  // Fails at kOpen with ENOENT when it is missing, EISDIR when it is a
  // directory or anything else not regular, or the error of open/read. A
  // FIFO named like the file never blocks the call.
  virtual FileStatus ReadFile(const std::string& path, std::string* content) const = 0;

  // Whether anything (a file, a folder, a link to something) is at `path`.
  virtual bool Exists(const std::string& path) const = 0;

  // Replaces the file at `path` with `content` so that it holds either its
  // old or its new bytes, whatever happens: the content goes to a temporary
  // file in the same folder, is flushed to disk and renamed over the file.
  // Where the file system allows, that file has no name until it is
  // complete, so a process killed while writing leaves nothing behind.
  // A replaced file keeps its permission bits (and, where the process may
  // set it, its owner); a new one gets `newFileMode` less the umask. No
  // temporary file is left behind after a failure, and the old file is then
  // untouched. Needs a folder that accepts new files.
  virtual FileStatus ReplaceFile(const std::string& path, std::string_view content,
                                 mode_t newFileMode) = 0;
  // The same with the bytes that `content` makes. When `content` throws,
  // the temporary file is removed and the old file stays untouched. The
  // default gathers the bytes and calls ReplaceFile.
  virtual FileStatus ReplaceFileWith(const std::string& path, const FileContent& content,
                                     mode_t newFileMode);

  // Creates the file or empties it, then writes `content` into it in place.
  // A write that fails part-way leaves what was written. For files that are
  // not worth a temporary beside them; prefer ReplaceFile.
  virtual FileStatus WriteInPlace(const std::string& path, std::string_view content,
                                  mode_t newFileMode) = 0;

  // Writes `content` into the existing file at `path` that is a stream, not
  // a regular file: a terminal, a pipe, a character device (/dev/stdout,
  // /dev/null). Nothing is created, emptied or replaced; a failure part-way
  // leaves what was written. Fails at kOpen with EINVAL when `path` is a
  // regular file or a folder, with ENXIO when it is a named pipe that no
  // process reads (the call never waits for a reader) or a socket, and with
  // the error of the failing call otherwise.
  virtual FileStatus WriteToStream(const std::string& path, std::string_view content) = 0;
  // The same with the bytes that `content` makes, written as they come.
  // The default gathers the bytes and calls WriteToStream.
  virtual FileStatus WriteToStreamWith(const std::string& path, const FileContent& content);
};

// The file system of this machine. Lives as long as the process.
FileSystem& SystemFileSystem();

// A file without a name for bytes too many to hold in memory until they
// are used: made in the folder of a given path (beside the file they will
// become, not in a /tmp that may live in memory), and gone with the object
// or the process, a killed one too.
class ScratchFile {
 public:
  // Makes it in the folder of `beside`; error() tells when that failed.
  explicit ScratchFile(const std::string& beside);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // errno of the first call that failed, 0 while every call succeeded.
  int error() const { return error_; }

  // Appends `bytes` and returns the offset where they begin. Small
  // appends are gathered into larger writes. Writes nothing once a call has
  // failed.
  uint64_t Append(std::string_view bytes);

  // Reads up to `size` bytes at `offset` into `buffer`: how many it read
  // (0 at the end), or -1 with errno set. Writes out what Append gathered.
  long ReadAt(uint64_t offset, char* buffer, size_t size);

 private:
  bool Flush();

  int fd_ = -1;
  int error_ = 0;
  uint64_t size_ = 0;     // bytes appended, gathered ones included
  std::string gathered_;  // appended, not yet written
};

}  // namespace pagewick

#endif  // PAGEWICK_BASE_FILE_SYSTEM_H_
