// A FileSystem for tests: the real disk until a switch makes writes fail the
// way a full disk or a refusing system would, without chmod or limits.
#ifndef PAGEWICK_TESTS_SUPPORT_FAILING_FILE_SYSTEM_H_
#define PAGEWICK_TESTS_SUPPORT_FAILING_FILE_SYSTEM_H_

#include <optional>
#include <string>
#include <string_view>

#include "base/file_system.h"

namespace pagewick {

class FailingFileSystem : public FileSystem {
 public:
  // When set, every write fails with this status and touches nothing.
  std::optional<FileStatus> failWrites;
  // Writes handed to the disk so far.
  int writes = 0;

  // Reads asked of it so far.
  mutable int reads = 0;

  FileStatus ReadFile(const std::string& path, std::string* content) const override {
    ++reads;
    return SystemFileSystem().ReadFile(path, content);
  }
  bool Exists(const std::string& path) const override {
    return SystemFileSystem().Exists(path);
  }
  FileStatus ReplaceFile(const std::string& path, std::string_view content,
                         mode_t newFileMode) override {
    if (failWrites) return *failWrites;
    ++writes;
    return SystemFileSystem().ReplaceFile(path, content, newFileMode);
  }
  FileStatus WriteInPlace(const std::string& path, std::string_view content,
                          mode_t newFileMode) override {
    if (failWrites) return *failWrites;
    ++writes;
    return SystemFileSystem().WriteInPlace(path, content, newFileMode);
  }
  FileStatus WriteToStream(const std::string& path, std::string_view content) override {
    if (failWrites) return *failWrites;
    ++writes;
    return SystemFileSystem().WriteToStream(path, content);
  }
};

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_FAILING_FILE_SYSTEM_H_
