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

#include <string>
#include <string_view>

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
  // A replaced file keeps its permission bits (and, where the process may
  // set it, its owner); a new one gets `newFileMode` less the umask. No
  // temporary file is left behind after a failure, and the old file is then
  // untouched. Needs a folder that accepts new files.
  virtual FileStatus ReplaceFile(const std::string& path, std::string_view content,
                                 mode_t newFileMode) = 0;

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
};

// The file system of this machine. Lives as long as the process.
FileSystem& SystemFileSystem();

}  // namespace pagewick

#endif  // PAGEWICK_BASE_FILE_SYSTEM_H_
