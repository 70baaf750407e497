/*
 * Works out where a book goes, tests whether it can go there, and writes it through the file
 * layer. The test yields a target, and the text writer takes that target with the same path, so it
 * knows whether to replace a file or write into a stream. Failures of the test and of the writing
 * become Failure messages whose path and reason are turned from UTF-8 into lossless GBK.
 */
#include "book/output_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/failure.h"
#include "base/file_system.h"
#include "base/lossless_gbk.h"
#include "book/novel_file.h"

namespace pagewick {

std::string DefaultOutputPath(std::string_view folder, std::string_view novelName,
                              BookFormat format) {
  // Every character of the name, those GBK lacks too, as the file system
  // spells it.
  const std::string name = LosslessGbkToUtf8(novelName);
  // The name is tested before it is joined, while a leading "/" or a ".." part can still be told
  // from the folder's own.
  const std::string refusal = NovelNameRefusal(name);
  if (!refusal.empty()) throw Failure(refusal);
  const std::string path = std::string(folder) + name + BookFileEnding(format);
  CheckBookFileName(path);
  return path;
}

void CheckBookFileName(const std::string& path) {
  // Counts bytes, not characters, after the last "/": "books/a.txt" gives 11 - 6 = 5. Without a
  // "/" the whole path counts, and exactly 255 bytes still pass.
  const size_t slash = path.find_last_of('/');
  const size_t bytes = path.size() - (slash == std::string::npos ? 0 : slash + 1);
  if (bytes <= kMaxFileNameBytes) return;
  throw Failure("the book's file name would be " + std::to_string(bytes) +
                " bytes long, more than the " + std::to_string(kMaxFileNameBytes) +
                " a file name may have");
}

namespace {

[[noreturn]] void CannotWrite(const std::string& path, const std::string& why) {
  throw Failure("cannot write " + Utf8ToLosslessGbk(path) + ": " + Utf8ToLosslessGbk(why));
}

std::string FolderOf(const std::string& path) {
  // "a/b.txt" gives "a", "/b.txt" gives "/" and "b.txt" gives ".", so the result is never an empty
  // path, which stat would refuse.
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

BookTarget CheckBookTarget(const std::string& path, BookFormat format) {
  if (path.empty()) CannotWrite(path, "no file name");
  struct stat info;
  // stat follows symbolic links, so the kind tested is that of the file a link leads to.
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISREG(info.st_mode)) return BookTarget::kFile;
    if (S_ISDIR(info.st_mode)) CannotWrite(path, "it is a folder; give a file name in it");
    if (S_ISSOCK(info.st_mode)) CannotWrite(path, "it is a socket");
    if (format == BookFormat::kEpub) {
      CannotWrite(path, "it is not a regular file, and an EPUB book (a ZIP archive) needs one");
    }
    return BookTarget::kStream;
  }
  if (errno == ENOTDIR) CannotWrite(path, "a part of its path is a file, not a folder");
  // Only ENOENT goes on to the folder test below; with other errors the path itself could not be
  // looked up.
  if (errno != ENOENT) CannotWrite(path, SystemErrorText(errno));
  // The file does not exist yet; its folder must.
  const std::string folder = FolderOf(path);
  if (::stat(folder.c_str(), &info) != 0) {
    if (errno == ENOENT) CannotWrite(path, "the folder " + folder + " does not exist");
    if (errno == ENOTDIR) CannotWrite(path, "a part of its path is a file, not a folder");
    CannotWrite(path, SystemErrorText(errno));
  }
  if (!S_ISDIR(info.st_mode)) CannotWrite(path, folder + " is not a folder");
  return BookTarget::kFile;
}

void WriteTextBook(const std::string& path, BookTarget target, std::string_view content) {
  WriteTextBook(path, target, [content](const WriteBytes& write) { write(content); });
}

void WriteTextBook(const std::string& path, BookTarget target, const FileContent& content) {
  if (target == BookTarget::kFile) {
    const FileStatus status = SystemFileSystem().ReplaceFileWith(path, content, 0666);
    if (!status.ok()) CannotWrite(path, SystemErrorText(status.error));
    return;
  }
  const FileStatus status = SystemFileSystem().WriteToStreamWith(path, content);
  if (!status.ok()) {
    // ENXIO is what opening a named pipe for writing without waiting gives when nothing has it
    // open for reading, so it gets plainer words than the system's text.
    CannotWrite(path, status.error == ENXIO ? "no process reads from it"
                                            : SystemErrorText(status.error));
  }
}

void WriteFileAtomically(const std::string& path, std::string_view content) {
  const FileStatus status = SystemFileSystem().ReplaceFile(path, content, 0666);
  if (!status.ok()) {
    throw Failure("cannot write " + Utf8ToLosslessGbk(path) + ": " +
                  Utf8ToLosslessGbk(SystemErrorText(status.error)));
  }
}

}  // namespace pagewick
