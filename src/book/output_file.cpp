#include "book/output_file.h"

#include "base/failure.h"
#include "base/file_system.h"
#include "base/lossless_gbk.h"
#include "book/novel_file.h"

namespace pagewick {

std::string DefaultOutputPath(std::string_view folder, std::string_view novelNameGbk,
                              BookFormat format) {
  const NovelFilePath path = NovelFilePathFor(folder, novelNameGbk);
  if (!path.refusal.empty()) {
    throw Failure(path.refusal + "; give the file with -o");
  }
  return path.disk.substr(0, path.disk.size() - 4) + BookFileEnding(format);
}

void WriteFileAtomically(const std::string& path, std::string_view content) {
  const FileStatus status = SystemFileSystem().ReplaceFile(path, content, 0666);
  if (!status.ok()) {
    throw Failure("cannot write " + Utf8ToLosslessGbk(path) + ": " +
                  Utf8ToLosslessGbk(SystemErrorText(status.error)));
  }
}

}  // namespace pagewick
