#include "cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/failure.h"
#include "download/novel_file.h"

namespace pagewick {

namespace {

class TempFile {
 public:
  explicit TempFile(std::string pattern) : path_(std::move(pattern)) {
    fd_ = ::mkstemp(path_.data());
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

[[noreturn]] void Fail(const std::string& path, int error) {
  throw Failure("cannot write " + path + ": " + std::strerror(error));
}

}  // namespace

std::string DefaultOutputPath(std::string_view folder, std::string_view novelNameGbk) {
  const std::string disk = NovelFilePathFor(folder, novelNameGbk).disk;
  const std::string name = disk.substr(folder.size());
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    if (name.compare(start, slash - start, "..") == 0 && slash - start == 2) {
      throw Failure("the novel name " + name.substr(0, name.size() - 4) +
                    " leads out of the output folder; give the file with -o");
    }
    start = slash + 1;
  }
  return disk;
}

void WriteFileAtomically(const std::string& path, std::string_view content) {
  TempFile temp(path + ".pagewick-XXXXXX");
  if (temp.fd() < 0) Fail(path, errno);
  // mkstemp makes the file 0600; a novel is an ordinary document.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(temp.fd(), 0666 & ~mask);
  const char* data = content.data();
  size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(temp.fd(), data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(path, errno);
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  if (::fsync(temp.fd()) != 0) Fail(path, errno);
  if (!temp.Close()) Fail(path, errno);
  if (::rename(temp.path().c_str(), path.c_str()) != 0) Fail(path, errno);
  temp.Keep();
}

}  // namespace pagewick
