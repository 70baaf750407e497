// Where and how pagewick-cli writes the novel.
#ifndef PAGEWICK_CLI_OUTPUT_FILE_H_
#define PAGEWICK_CLI_OUTPUT_FILE_H_

#include <string>
#include <string_view>

namespace pagewick {

// The default output of a novel: `folder` (ending in "/") + the novel name
// as the file system spells it (UTF-8) + ".txt", as the window names its
// file. A "/" in the name leads into a sub-folder as in the window, but the
// name can never lead out of `folder`: raises Failure (UTF-8 message) when a
// part of it between slashes is "..".
std::string DefaultOutputPath(std::string_view folder, std::string_view novelNameGbk);

// Replaces `path` with `content` through the file layer (SystemFileSystem's
// ReplaceFile): `path` holds either its old content or all of the new, and a
// new file gets the permissions a newly created file would. Raises Failure
// ("cannot write <path>: <system's reason>", UTF-8) when that fails; `path`
// is then as it was and no temporary file is left.
void WriteFileAtomically(const std::string& path, std::string_view content);

}  // namespace pagewick

#endif  // PAGEWICK_CLI_OUTPUT_FILE_H_
