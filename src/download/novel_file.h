// The novel file: everything collected, written beside the program.
#ifndef PAGEWICK_DOWNLOAD_NOVEL_FILE_H_
#define PAGEWICK_DOWNLOAD_NOVEL_FILE_H_

#include <string>
#include <string_view>

namespace pagewick {

struct NovelFilePath {
  std::string disk;   // as the file system spells it (UTF-8)
  std::string shown;  // as the user reads it in the log and in messages (GBK)
};

// programFolder (on-disk form, ending in "/") + novel name + ".txt". The name
// is taken exactly as typed; a "/" in it leads into a sub-folder.
NovelFilePath NovelFilePathFor(std::string_view programFolder,
                               std::string_view novelNameGbk);

// Creates or replaces the file and writes `content` in one piece, byte for
// byte: no byte-order mark, no conversion of line ends or code page.
// Throws Failure("Cannot create file \"<shown path>\". <system text>") when
// the file cannot be created and Failure("Stream write error") when the
// write fails part-way (the file then keeps what was written).
void WriteNovelFile(const NovelFilePath& path, std::string_view content);

}  // namespace pagewick

#endif  // PAGEWICK_DOWNLOAD_NOVEL_FILE_H_
