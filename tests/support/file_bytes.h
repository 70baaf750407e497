// Whole files as bytes, for tests that check what a program left on disk.
#ifndef PAGEWICK_TESTS_SUPPORT_FILE_BYTES_H_
#define PAGEWICK_TESTS_SUPPORT_FILE_BYTES_H_

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

namespace pagewick {

// Every byte of the file; empty when it cannot be read.
inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates or empties the file and writes `bytes` as they are.
inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The same, creating the folders of `path` that are missing first (a site's
// files written under the root a test server serves).
inline void WriteFileMakingFolders(const std::string& path, const std::string& bytes) {
  const size_t slash = path.rfind('/');
  for (size_t at = path.find('/', 1); at != std::string::npos && at <= slash; at = path.find('/', at + 1)) {
    mkdir(path.substr(0, at).c_str(), 0755);
  }
  WriteFileBytes(path, bytes);
}

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_FILE_BYTES_H_
