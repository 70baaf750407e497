#include "book/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <dirent.h>

#include "base/failure.h"
#include "base/text_codec.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace pagewick {
namespace {

TEST(OutputFileTest, DefaultPathFollowsTheWindowsRuleForNames) {
  struct {
    std::string name;  // UTF-8 here, GBK for the call
    const char* path;  // "" when refused
  } cases[] = {
      {"陈二狗", "out/陈二狗.txt"},
      {"sub/book", "out/sub/book.txt"},
      {"", "out/.txt"},
      {"..", ""},
      {"a..b/..c", "out/a..b/..c.txt"},
      {"../up", ""},
      {"a/../../up", ""},
      {"a/..", ""},
      {"/abs", ""},           // the window's rule: never an absolute path
      {"a\x01b", ""},         // nor a control byte
      {"a\nb", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.path) {
      EXPECT_EQ(DefaultOutputPath("out/", Utf8ToGbk(c.name)), c.path);
    } else {
      EXPECT_THROW(DefaultOutputPath("out/", Utf8ToGbk(c.name)), Failure);
    }
  }
}

size_t Entries(const std::string& folder) {
  size_t count = 0;
  DIR* dir = ::opendir(folder.c_str());
  while (dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.';
  ::closedir(dir);
  return count;
}

TEST(OutputFileTest, ReplacesWholeOrLeavesTheOldFile) {
  const std::string folder = MakeTempFolder();
  const std::string path = folder + "/novel.txt";
  WriteFileBytes(path, "a much longer older content");
  WriteFileAtomically(path, std::string("new\0text", 8));
  EXPECT_EQ(ReadFileBytes(path), std::string("new\0text", 8));
  EXPECT_EQ(Entries(folder), 1u);
  struct stat info;
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & 0044, 0u);  // readable by others, not mkstemp's 0600

  // A folder that does not exist: the failure names the file, nothing is left.
  try {
    WriteFileAtomically(folder + "/missing/novel.txt", "x");
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.message(),
              "cannot write " + folder + "/missing/novel.txt: No such file or directory");
  }
  // A directory in the way of the rename: the temporary file goes again.
  ASSERT_EQ(::mkdir((folder + "/dir.txt").c_str(), 0755), 0);
  EXPECT_THROW(WriteFileAtomically(folder + "/dir.txt", "x"), Failure);
  EXPECT_EQ(Entries(folder), 2u);
}

}  // namespace
}  // namespace pagewick
