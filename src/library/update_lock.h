// The lock that lets one update of a library run at a time: two would
// fetch every novel twice and fight over the chapter stores.
#ifndef PAGEWICK_LIBRARY_UPDATE_LOCK_H_
#define PAGEWICK_LIBRARY_UPDATE_LOCK_H_

#include <string>

namespace pagewick {

class UpdateLock {
 public:
  // Takes an exclusive lock (flock) on the file at `path`, creating it when
  // missing, without waiting: held() tells whether it was had. The lock is
  // the open file's, so it ends with this object or with the process,
  // however that ends (a kill included), and a second UpdateLock on the
  // same file fails in this process as in another. The file stays. Throws
  // Failure("Cannot open the lock file <path>: <system's text>"), and
  // Failure("Cannot lock the lock file ...") when the system cannot lock
  // it at all (a file system without locks).
  explicit UpdateLock(const std::string& path);
  ~UpdateLock();
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;

  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace pagewick

#endif  // PAGEWICK_LIBRARY_UPDATE_LOCK_H_
