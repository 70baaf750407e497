// An exclusive lock on a file, held for an object's life: what keeps a
// second run away from something one run works on.
#ifndef PAGEWICK_BASE_FILE_LOCK_H_
#define PAGEWICK_BASE_FILE_LOCK_H_

#include <string>

namespace pagewick {

class FileLock {
 public:
  // Takes an exclusive lock (flock) on the file at `path`, creating it when
  // missing, without waiting: held() tells whether it was had. The lock is
  // the open file's, so it ends with this object or with the process,
  // however that ends (a kill included), and a second FileLock on the
  // same file fails in this process as in another. The file stays. Throws
  // Failure("Cannot open the lock file <path>: <system's text>"), and
  // Failure("Cannot lock the lock file ...") when the system cannot lock
  // it at all (a file system without locks).
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace pagewick

#endif  // PAGEWICK_BASE_FILE_LOCK_H_
