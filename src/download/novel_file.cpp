#include "download/novel_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/failure.h"
#include "base/text_codec.h"

namespace pagewick {

namespace {

// The system's description of an error, without the trailing blanks and
// full stops that would clash with the report's own punctuation.
std::string ErrorText(int error) {
  std::string text = std::strerror(error);
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
  return Utf8ToGbk(text);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and tells whether the close succeeded.
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// The read-only mark is honoured even for root, as the desktop's read-only
// attribute is: a file, or for a new file its folder, with no write
// permission bit at all is refused.
bool MarkedReadOnly(const std::string& diskPath) {
  struct stat info;
  if (::stat(diskPath.c_str(), &info) == 0) return (info.st_mode & 0222) == 0;
  const size_t slash = diskPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : diskPath.substr(0, slash + 1);
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         (info.st_mode & 0222) == 0;
}

}  // namespace

NovelFilePath NovelFilePathFor(std::string_view programFolder,
                               std::string_view novelNameGbk) {
  NovelFilePath path;
  path.disk = std::string(programFolder) + GbkToUtf8(novelNameGbk) + ".txt";
  path.shown = Utf8ToGbk(programFolder) + std::string(novelNameGbk) + ".txt";
  return path;
}

void WriteNovelFile(const NovelFilePath& path, std::string_view content) {
  FileDescriptor file(MarkedReadOnly(path.disk)
                          ? -1
                          : ::open(path.disk.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (file.get() < 0) {
    const int error = MarkedReadOnly(path.disk) ? EACCES : errno;
    throw Failure("Cannot create file \"" + path.shown + "\". " + ErrorText(error));
  }
  const char* data = content.data();
  size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(file.get(), data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw Failure("Stream write error");
    data += n;
    left -= static_cast<size_t>(n);
  }
  if (!file.Close()) throw Failure("Stream write error");
}

}  // namespace pagewick
