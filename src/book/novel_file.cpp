#include "book/novel_file.h"

#include "base/failure.h"
#include "base/text_codec.h"

namespace pagewick {

// A name comes from the user or from a shared setup.ini, so it must not
// reach outside the folder nor hide bytes that cut the name short or that
// no one can see.
// "/" and "." are below 0x40, so they are never the second byte of a GBK
// character and the bytewise split is sound.
std::string NovelNameRefusal(std::string_view name) {
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return "The novel name holds a control character";
  }
  if (!name.empty() && name.front() == '/') return "The novel name is an absolute path";
  std::string_view rest = name;
  for (;;) {
    const std::size_t slash = rest.find('/');
    if (rest.substr(0, slash) == "..") {
      return "The novel name leads out of the novel folder";
    }
    if (slash == std::string_view::npos) return "";
    rest.remove_prefix(slash + 1);
  }
}

NovelFilePath NovelFilePathFor(std::string_view novelFolder,
                               std::string_view novelNameGbk) {
  NovelFilePath path;
  path.disk = std::string(novelFolder) + GbkToUtf8(novelNameGbk) + ".txt";
  path.shown = Utf8ToGbk(novelFolder) + std::string(novelNameGbk) + ".txt";
  path.refusal = NovelNameRefusal(novelNameGbk);
  return path;
}

void WriteNovelFile(const NovelFilePath& path, std::string_view content,
                    FileSystem& files) {
  const std::string cannot_create = "Cannot create file \"" + path.shown + "\". ";
  if (!path.refusal.empty()) throw Failure(cannot_create + path.refusal);
  const FileStatus status = files.ReplaceFile(path.disk, content, 0644);
  if (status.failed == FileStatus::Step::kWrite) throw Failure("Stream write error");
  if (!status.ok()) throw Failure(cannot_create + Utf8ToGbk(SystemErrorText(status.error)));
}

}  // namespace pagewick
