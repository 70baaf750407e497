// Where and how the companion writes a book.
#ifndef PAGEWICK_BOOK_OUTPUT_FILE_H_
#define PAGEWICK_BOOK_OUTPUT_FILE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "base/file_system.h"
#include "book/book_format.h"

namespace pagewick {

// The default place of a book: `folder` (ending in "/") + the novel name
// (lossless GBK) in UTF-8, every character kept, + BookFileEnding(format).
// A "/" leads into a sub-folder, but a name that is an absolute path, has a
// ".." part or holds a control byte is refused (NovelNameRefusal) with a
// Failure that says so; so is one whose file name would be too long
// (CheckBookFileName).
std::string DefaultOutputPath(std::string_view folder, std::string_view novelName,
                              BookFormat format = BookFormat::kTxt);

// The most bytes a file name may have on the file systems books go to.
inline constexpr size_t kMaxFileNameBytes = 255;

// Raises Failure ("the book's file name would be N bytes long, ...") when
// the last part of `path` is longer than kMaxFileNameBytes.
void CheckBookFileName(const std::string& path);

// How a book reaches its path.
enum class BookTarget {
  kFile,    // a regular file, or none yet: written whole, then put in place
  kStream,  // a terminal, a pipe or a device (/dev/stdout, /dev/null):
            // written straight into, as there is nothing to replace
};

// Where a book of `format` at `path` goes, checked before anything is
// fetched. Raises Failure ("cannot write <path>: <why>", in plain words)
// when it cannot go there: the folder does not exist, a part of the path
// is a file, the path is a folder, a socket, or a stream for an EPUB book
// (a ZIP archive needs a regular file). Reads nothing and writes nothing.
BookTarget CheckBookTarget(const std::string& path, BookFormat format);

// Writes the text book `content` to `path` as `target` says: a file through
// WriteFileAtomically, a stream through the file layer's WriteToStream.
// Raises Failure ("cannot write <path>: <system's reason>") when that fails.
void WriteTextBook(const std::string& path, BookTarget target, std::string_view content);
// The same with the bytes `content` makes, piece by piece: a file is still
// replaced only once it is complete, and when `content` throws the
// exception goes on with the file as it was (a stream keeps what reached
// it).
void WriteTextBook(const std::string& path, BookTarget target, const FileContent& content);

// Replaces `path` with `content` through the file layer (SystemFileSystem's
// ReplaceFile): `path` holds either its old content or all of the new, and a
// new file gets the permissions a newly created file would. Raises Failure
// ("cannot write <path>: <system's reason>") when that fails; `path` is then
// as it was and no temporary file is left.
void WriteFileAtomically(const std::string& path, std::string_view content);

}  // namespace pagewick

#endif  // PAGEWICK_BOOK_OUTPUT_FILE_H_
