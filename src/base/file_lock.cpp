#include "base/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "base/failure.h"
#include "base/file_system.h"
#include "base/lossless_gbk.h"

namespace pagewick {

FileLock::FileLock(const std::string& path) {
  // Close-on-exec: a child the run starts must not keep the lock alive.
  do {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    throw Failure("Cannot open the lock file " + Utf8ToLosslessGbk(path) + ": " +
                  Utf8ToLosslessGbk(SystemErrorText(errno)));
  }
  int result;
  do {
    result = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  held_ = result == 0;
  if (!held_ && errno != EWOULDBLOCK) {
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    throw Failure("Cannot lock the lock file " + Utf8ToLosslessGbk(path) + ": " +
                  Utf8ToLosslessGbk(SystemErrorText(error)));
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace pagewick
