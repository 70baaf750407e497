// The novel file: everything collected, written into the novel folder.
#ifndef PAGEWICK_BOOK_NOVEL_FILE_H_
#define PAGEWICK_BOOK_NOVEL_FILE_H_

#include <string>
#include <string_view>

#include "base/file_system.h"

namespace pagewick {

struct NovelFilePath {
  std::string disk;   // as the file system spells it (UTF-8)
  std::string shown;  // as the user reads it in the log and in messages (GBK)
  // Why the novel name may not be used (GBK), or empty when it may. A name
  // may lead into sub-folders of the novel folder with "/", but never out
  // of it nor anywhere else.
  std::string refusal;
};

// Why a novel name (GBK or UTF-8 bytes: only ASCII is looked at) may not be
// joined to a folder, or "": "The novel name holds a control character"
// (below 0x20, or 0x7F), "... is an absolute path", "... leads out of the
// novel folder" (a ".." part).
std::string NovelNameRefusal(std::string_view name);

// novelFolder (on-disk form, ending in "/") + novel name + ".txt". The name
// is taken exactly as typed; a "/" in it leads into a sub-folder. A name
// that is an absolute path, has a ".." part or holds a control byte (below
// 0x20, or 0x7F) gets a refusal saying so.
NovelFilePath NovelFilePathFor(std::string_view novelFolder,
                               std::string_view novelNameGbk);

// Creates or replaces the file with `content`, byte for byte: no byte-order
// mark, no conversion of line ends or code page. The content goes to a
// temporary file in the same folder that is renamed over the old file only
// when complete, so a failed save leaves the old file as it was and leaves
// no temporary file behind. A new file gets mode 0644 less the umask; a
// replaced one keeps its mode. The write rules are those of
// base/file_system.h.
// Throws Failure("Cannot create file \"<shown path>\". <reason>") when the
// name is refused or the file cannot be created or replaced (the reason is
// the system's text of the failing call), and Failure("Stream write error")
// when the write fails part-way.
void WriteNovelFile(const NovelFilePath& path, std::string_view content,
                    FileSystem& files = SystemFileSystem());

}  // namespace pagewick

#endif  // PAGEWICK_BOOK_NOVEL_FILE_H_
