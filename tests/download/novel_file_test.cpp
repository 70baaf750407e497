/*
 * Checks how a novel's name becomes a path and what WriteNovelFile leaves on disk.
 * NovelFilePathFor gives two forms of a path: disk, in UTF-8, which the tests read back, and
 * shown, which keeps the bytes of the name and appears in failure messages. Each test works in a
 * temporary folder of its own, and FailureOf turns a thrown Failure into its text for comparison.
 */
#include "download/novel_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "base/failure.h"
#include "support/file_size_limit.h"

namespace pagewick {
namespace {

class NovelFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pagewick-novel-XXXXXX";
    folder_ = std::string(mkdtemp(pattern)) + "/";
  }
  void TearDown() override {
    // Write permission comes back first, because a test leaves a read-only file and folder behind,
    // and entries cannot be removed from a folder without it.
    std::system(("chmod -R u+w '" + folder_ + "'; rm -rf '" + folder_ + "'").c_str());
  }
  std::string Read(const std::string& disk) {
    std::ifstream in(disk, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string FailureOf(const NovelFilePath& path, std::string_view content) {
    try {
      WriteNovelFile(path, content);
    } catch (const Failure& failure) {
      return failure.message();
    }
    // Equals none of the expected messages, so a write that succeeds against expectation fails the
    // comparison.
    return "<no failure>";
  }
  std::string folder_;
};

TEST_F(NovelFileTest, NameIsTakenAsTyped) {
  struct {
    std::string name;    // GBK
    std::string disk;    // below the folder, UTF-8
  } cases[] = {
      {"\xB2\xE2\xCA\xD4", "\xE6\xB5\x8B\xE8\xAF\x95.txt"},  // 测试
      {"", ".txt"},
      {"book.txt", "book.txt.txt"},
      {"a/b", "a/b.txt"},
      {" x ", " x .txt"},
  };
  for (const auto& c : cases) {
    const NovelFilePath path = NovelFilePathFor("/p/", c.name);
    EXPECT_EQ("/p/" + c.disk, path.disk) << c.name;
    EXPECT_EQ("/p/" + c.name + ".txt", path.shown) << c.name;
  }
}

TEST_F(NovelFileTest, WritesEveryByteAndReplacesALongerFile) {
  const NovelFilePath path = NovelFilePathFor(folder_, "n");
  WriteNovelFile(path, std::string(5000, 'x'));
  // The explicit length carries the string past the NUL, where a plain literal would end. The
  // literal is split before "end" because the hex escape would take the e as a further digit.
  const std::string content("T\n\rB\r\n\0\xFF\xB0\xA1" "end", 12);
  WriteNovelFile(path, content);
  EXPECT_EQ(content, Read(path.disk));
  WriteNovelFile(path, "");
  EXPECT_EQ("", Read(path.disk));
}

TEST_F(NovelFileTest, CreationFailuresNameThePathAndTheReason) {
  const NovelFilePath missing = NovelFilePathFor(folder_, "no/such");
  EXPECT_EQ("Cannot create file \"" + folder_ + "no/such.txt\". No such file or directory",
            FailureOf(missing, "x"));

  // Read-only marks stop the write even for root.
  const NovelFilePath locked = NovelFilePathFor(folder_, "locked");
  WriteNovelFile(locked, "old");
  chmod(locked.disk.c_str(), 0444);
  EXPECT_EQ("Cannot create file \"" + locked.shown + "\". Permission denied",
            FailureOf(locked, "new"));
  EXPECT_EQ("old", Read(locked.disk));

  mkdir((folder_ + "ro").c_str(), 0555);
  const NovelFilePath in_read_only = NovelFilePathFor(folder_, "ro/x");
  EXPECT_EQ("Cannot create file \"" + in_read_only.shown + "\". Permission denied",
            FailureOf(in_read_only, "new"));

  mkdir((folder_ + "dir.txt").c_str(), 0755);
  EXPECT_EQ("Cannot create file \"" + folder_ + "dir.txt\". Is a directory",
            FailureOf(NovelFilePathFor(folder_, "dir"), "x"));
}

TEST_F(NovelFileTest, FullDiskIsAStreamWriteErrorAndKeepsWhatWasWritten) {
  const NovelFilePath path = NovelFilePathFor(folder_, "big");
  std::string message;
  {
    // The limit holds only inside this block. Of the 10000 bytes the first 4096 reach the file,
    // and the short file stays in place after the failure.
    FileSizeLimit full_disk(4096);
    message = FailureOf(path, std::string(10000, 'z'));
  }
  EXPECT_EQ("Stream write error", message);
  EXPECT_EQ(std::string(4096, 'z'), Read(path.disk));
}

}  // namespace
}  // namespace pagewick
