/*
 * Checks how a novel's name becomes a path and how its text is saved entirely or not at all.
 * NovelFilePathFor gives the path twice, in UTF-8 for the disk and in GBK for messages, and notes
 * a refusal when the name is not acceptable. WriteNovelFile acts on that and reports every problem
 * tested here as a Failure with the text for the user. Most tests work on real files in a
 * temporary folder; failures come from file modes, a size limit or a FailingFileSystem.
 */
#include "book/novel_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <vector>

#include "base/failure.h"
#include "support/failing_file_system.h"
#include "support/file_size_limit.h"
#include "support/printable.h"
#include "support/file_bytes.h"

namespace pagewick {
namespace {

class NovelFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pagewick-novel-XXXXXX";
    folder_ = std::string(mkdtemp(pattern)) + "/";
  }
  void TearDown() override {
    // Some tests leave read-only files and folders behind, so the write permission is restored
    // before the removal.
    std::system(("chmod -R u+w '" + folder_ + "'; rm -rf '" + folder_ + "'").c_str());
  }
  std::string Read(const std::string& disk) {
    return ReadFileBytes(disk);
  }
  // A write that succeeds returns a text no failure has, so it cannot be mistaken for an expected
  // message.
  std::string FailureOf(const NovelFilePath& path, std::string_view content) {
    try {
      WriteNovelFile(path, content);
    } catch (const Failure& failure) {
      return failure.message();
    }
    return "<no failure>";
  }
  // Lists the top level only, sorted because a directory iterator promises no order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string folder_;
};

// Nothing is trimmed and ".txt" is added even to a name that has it. A slash stays a slash and so
// leads into a subfolder. Only paths are built here, so "/p/" need not exist.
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
  // Longer than what follows, so that leftovers of the old content would show at the end.
  WriteNovelFile(path, std::string(5000, 'x'));
  // Mixed line ends, a zero byte and bytes above ASCII have to arrive unchanged: the text is
  // written as bytes, without conversion.
  const std::string content("T\n\rB\r\n\0\xFF\xB0\xA1" "end", 12);
  WriteNovelFile(path, content);
  EXPECT_EQ(content, Read(path.disk));
  WriteNovelFile(path, "");
  EXPECT_EQ("", Read(path.disk));
}

TEST_F(NovelFileTest, CreationFailuresNameThePathAndTheReason) {
  // A missing subfolder is reported and not created.
  const NovelFilePath missing = NovelFilePathFor(folder_, "no/such");
  EXPECT_EQ("Cannot create file \"" + folder_ + "no/such.txt\". No such file or directory",
            FailureOf(missing, "x"));

  // Read-only marks stop the write even for root.
  const NovelFilePath locked = NovelFilePathFor(folder_, "locked");
  WriteNovelFile(locked, "old");
  // Permission bits do not hold root back when a file is opened or replaced, so the mark itself
  // has to be looked at before the write.
  chmod(locked.disk.c_str(), 0444);
  EXPECT_EQ("Cannot create file \"" + locked.shown + "\". Permission denied",
            FailureOf(locked, "new"));
  EXPECT_EQ("old", Read(locked.disk));

  mkdir((folder_ + "ro").c_str(), 0555);
  const NovelFilePath in_read_only = NovelFilePathFor(folder_, "ro/x");
  EXPECT_EQ("Cannot create file \"" + in_read_only.shown + "\". Permission denied",
            FailureOf(in_read_only, "new"));

  // The name "dir" becomes "dir.txt", which is a folder here.
  mkdir((folder_ + "dir.txt").c_str(), 0755);
  EXPECT_EQ("Cannot create file \"" + folder_ + "dir.txt\". Is a directory",
            FailureOf(NovelFilePathFor(folder_, "dir"), "x"));
}

// A save that fails part-way leaves the old novel as it was, not a cut-off
// prefix of the new one, and no temporary file beside it.
TEST_F(NovelFileTest, FullDiskIsAStreamWriteErrorAndKeepsTheOldFile) {
  const NovelFilePath path = NovelFilePathFor(folder_, "big");
  WriteNovelFile(path, "old novel");
  std::string message;
  {
    // 10000 bytes do not fit under a limit of 4096, so it is the writing that fails and not the
    // creation, hence the message without a path.
    FileSizeLimit full_disk(4096);
    message = FailureOf(path, std::string(10000, 'z'));
  }
  EXPECT_EQ("Stream write error", message);
  EXPECT_EQ("old novel", Read(path.disk));
  EXPECT_EQ(std::vector<std::string>{"big.txt"}, Names());
}

// A name from the user or a shared setup.ini never leads out of the folder,
// never names a file elsewhere, and hides no byte that cuts it short.
TEST_F(NovelFileTest, NamesThatLeaveTheFolderAreRefused) {
  const std::string outside = "Cannot create file \"%s\". The novel name leads out of the novel folder";
  const std::string absolute = "Cannot create file \"%s\". The novel name is an absolute path";
  const std::string control = "Cannot create file \"%s\". The novel name holds a control character";
  // The typed name is judged, not the finished path: ".." would become the harmless-looking
  // "...txt" inside the folder and is refused all the same.
  struct {
    std::string name;
    std::string message;  // %s: the shown path
  } cases[] = {
      {"../escaped", outside},
      {"sub/../../x", outside},
      {"..", outside},
      {"a/..", outside},
      {"/tmp/victim", absolute},
      {std::string("precious.cfg\0", 13), control},
      {"\x01start", control},
      {"mid\ndle", control},
      {"end\x7F", control},
  };
  // With sub in place, "sub/../../x" would really reach the parent folder if it were let through.
  mkdir((folder_ + "sub").c_str(), 0755);
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.name));
    const NovelFilePath path = NovelFilePathFor(folder_, c.name);
    std::string expected = c.message;
    expected.replace(expected.find("%s"), 2, path.shown);
    EXPECT_EQ(Hex(expected), Hex(FailureOf(path, "site text")));
  }
  // A refusal comes before anything is created, so not even an empty file appears.
  EXPECT_EQ((std::vector<std::string>{"sub"}), Names());
  EXPECT_FALSE(std::ifstream(folder_ + "../escaped.txt").good());
}

TEST_F(NovelFileTest, NamesInsideTheFolderAreWritten) {
  mkdir((folder_ + "sub").c_str(), 0755);
  // Only a whole part ".." leads out; dots beside other characters, a "." part and a doubled slash
  // are fine.
  for (const std::string name : {"..x", "x..", "sub/./b", "./c", "sub//d", "\xB2\xE2.."}) {
    SCOPED_TRACE(Hex(name));
    const NovelFilePath path = NovelFilePathFor(folder_, name);
    EXPECT_EQ("", path.refusal);
    WriteNovelFile(path, name);
    // Each file holds its own name, so two names that landed in one file would show.
    EXPECT_EQ(name, Read(path.disk));
  }
}

// The reason is the system's text of the call that failed.
TEST_F(NovelFileTest, FailuresOfTheFileLayerKeepTheirOwnText) {
  using Step = FileStatus::Step;
  // The step decides the message: opening and replacing give the path and the system's text for
  // the error number, writing gives one fixed text without either.
  struct {
    FileStatus status;
    std::string message;
  } cases[] = {
      {FileStatus::Failed(Step::kOpen, EROFS), "Cannot create file \"%s\". Read-only file system"},
      {FileStatus::Failed(Step::kReplace, EBUSY),
       "Cannot create file \"%s\". Device or resource busy"},
      {FileStatus::Failed(Step::kWrite, ENOSPC), "Stream write error"},
  };
  const NovelFilePath path = NovelFilePathFor(folder_, "n");
  WriteNovelFile(path, "old");
  for (const auto& c : cases) {
    FailingFileSystem files;
    files.failWrites = c.status;
    std::string expected = c.message;
    // The write error has no place for a path, and replacing at npos would throw.
    if (expected.find("%s") != std::string::npos) expected.replace(expected.find("%s"), 2, path.shown);
    try {
      WriteNovelFile(path, "new", files);
      ADD_FAILURE() << "no failure for " << c.message;
    } catch (const Failure& failure) {
      EXPECT_EQ(expected, failure.message());
    }
  }
  EXPECT_EQ("old", Read(path.disk));
}

}  // namespace
}  // namespace pagewick
