// A full disk for the length of a scope: the process may write files of at
// most `bytes` bytes, and a write past that fails (EFBIG) instead of raising
// SIGXFSZ. Everything is restored when the object goes.
#ifndef PAGEWICK_TESTS_SUPPORT_FILE_SIZE_LIMIT_H_
#define PAGEWICK_TESTS_SUPPORT_FILE_SIZE_LIMIT_H_

#include <sys/resource.h>

#include <csignal>

namespace pagewick {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : old_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &old_limit_);
    rlimit limit = old_limit_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_limit_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  void (*old_handler_)(int);
  rlimit old_limit_;
};

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_FILE_SIZE_LIMIT_H_
