/*
 * Builds the path a novel is saved under and writes the finished bytes there, turning an unusable
 * name or a failed write into a Failure.
 */
#include "cli/output_file.h"

#include "base/failure.h"
#include "base/file_system.h"
#include "book/novel_file.h"

namespace pagewick {

std::string DefaultOutputPath(std::string_view folder, std::string_view novelNameGbk) {
  const std::string disk = NovelFilePathFor(folder, novelNameGbk).disk;
  const std::string name = disk.substr(folder.size());
  size_t start = 0;
  // The path is tested part by part: "a/../b.txt" gives "a", "..", "b.txt" and is refused at the
  // second, while a part such as "..a" passes.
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
  const FileStatus status = SystemFileSystem().ReplaceFile(path, content, 0666);
  if (!status.ok()) throw Failure("cannot write " + path + ": " + SystemErrorText(status.error));
}

}  // namespace pagewick
