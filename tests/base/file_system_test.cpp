/*
 * Runs the system's file operations against real files: replacing a file whole, writing in place,
 * reading, and scratch files. The fixture gives its tests a fresh temporary folder, and its
 * helpers prepare files there and look at the bytes, mode bits and names left behind. Failures are
 * provoked with permissions, wrong file types, a size limit or a throwing producer. They are then
 * checked from two sides: the step and errno reported, and the state of the folder. Replacement
 * must be all or nothing, while writing in place may leave a shortened file.
 */
#include "base/file_system.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/file_size_limit.h"
#include "support/file_bytes.h"

namespace pagewick {
namespace {

namespace fs = std::filesystem;
using Step = FileStatus::Step;

class FileSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in the string it is given, so the pattern must be
    // writable and holds the real folder name only after the call.
    std::string pattern = (fs::temp_directory_path() / "file_system_test.XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(pattern.data()));
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    // Tests leave folders without write permission, whose entries could not be removed. Each entry
    // gets its owner rights back before the iterator steps into it.
    for (const auto& entry : fs::recursive_directory_iterator(folder_, ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(folder_, ignored);
  }
  std::string At(const std::string& name) const { return folder_ + "/" + name; }
  static void Put(const std::string& path, const std::string& bytes) {
    WriteFileBytes(path, bytes);
  }
  static std::string Get(const std::string& path) {
    return ReadFileBytes(path);
  }
  // Sorted because directory iteration has no fixed order. Hidden names are listed too, so a
  // forgotten temporary file makes the comparison fail.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Permission bits only, without the file type; 0 when stat fails, as for a missing file.
  static mode_t Mode(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }

  FileSystem& files_ = SystemFileSystem();
  std::string folder_;
};

TEST_F(FileSystemTest, ReplaceWritesEveryByteAndKeepsTheMode) {
  // The length is given because of the NUL inside, and the literal is split so that "b" is not
  // read as a further digit of the hex escape.
  const std::string content("a\r\n\0\xFF" "b", 6);
  // The umask belongs to the whole process, so it is fixed for the mode check and put back
  // afterwards: 0644 with 022 masked out stays 0644.
  const mode_t umask = ::umask(022);
  EXPECT_TRUE(files_.ReplaceFile(At("f"), content, 0644).ok());
  EXPECT_EQ(0644u, Mode(At("f")));
  // Differs from the 0644 passed to the next call, so a kept mode can be told from one newly
  // applied.
  ASSERT_EQ(0, ::chmod(At("f").c_str(), 0604));
  EXPECT_TRUE(files_.ReplaceFile(At("f"), "new", 0644).ok());
  ::umask(umask);
  EXPECT_EQ("new", Get(At("f")));
  EXPECT_EQ(0604u, Mode(At("f")));
  EXPECT_EQ(std::vector<std::string>{"f"}, Names());
  std::string read;
  EXPECT_TRUE(files_.ReadFile(At("f"), &read).ok());
  EXPECT_EQ("new", read);
}

// Each refusal carries the errno of the check or call that refused, and
// leaves the old file and no temporary behind.
TEST_F(FileSystemTest, RefusalsCarryTheirOwnError) {
  Put(At("locked"), "old");
  ASSERT_EQ(0, ::chmod(At("locked").c_str(), 0444));
  ASSERT_TRUE(fs::create_directory(At("dir")));
  ASSERT_TRUE(fs::create_directory(At("ro")));
  Put(At("ro/kept"), "old");
  // Locked only once its file is inside; 0555 still allows lookups, so the old content can be read
  // back below.
  ASSERT_EQ(0, ::chmod(At("ro").c_str(), 0555));
  Put(At("plain"), "x");
  struct {
    std::string path;
    int error;
  } cases[] = {
      {At("locked"), EACCES},    {At("dir"), EISDIR},         {At("none/f"), ENOENT},
      {At("ro/new"), EACCES},    {At("ro/kept"), EACCES},     {At("plain/f"), ENOTDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    FileStatus status = files_.ReplaceFile(c.path, "new", 0644);
    EXPECT_EQ(Step::kOpen, status.failed);
    EXPECT_EQ(c.error, status.error) << SystemErrorText(status.error);
  }
  EXPECT_EQ("old", Get(At("locked")));
  EXPECT_EQ("old", Get(At("ro/kept")));
  EXPECT_EQ((std::vector<std::string>{"dir", "locked", "plain", "ro"}), Names());
}

TEST_F(FileSystemTest, FullDiskKeepsTheOldFileAndLeavesNoTemporary) {
  Put(At("f"), "old");
  FileStatus replaced;
  FileStatus in_place;
  {
    // Stands in for a full disk, so the error is EFBIG. Both writes of 10000 bytes pass the limit:
    // the replaced file stays "old", the one written in place keeps its first 4096 bytes.
    FileSizeLimit full_disk(4096);
    replaced = files_.ReplaceFile(At("f"), std::string(10000, 'z'), 0644);
    in_place = files_.WriteInPlace(At("g"), std::string(10000, 'z'), 0644);
  }
  EXPECT_EQ(Step::kWrite, replaced.failed);
  EXPECT_EQ(EFBIG, replaced.error);
  EXPECT_EQ("old", Get(At("f")));
  EXPECT_EQ(Step::kWrite, in_place.failed);
  EXPECT_EQ(std::string(4096, 'z'), Get(At("g")));
  EXPECT_EQ((std::vector<std::string>{"f", "g"}), Names());
}

// A file made piece by piece: every byte in order, pieces smaller and
// larger than a write; a maker that throws or a disk that fills part-way
// leaves the old file and no temporary.
TEST_F(FileSystemTest, ReplaceWithPiecesWritesThemInOrderOrNothing) {
  const std::vector<std::string> pieces = {"", "a", std::string(300000, 'b'), std::string("\0c", 2),
                                           std::string(70000, 'd')};
  std::string whole;
  for (const std::string& piece : pieces) whole += piece;
  const FileContent content = [&](const WriteBytes& write) {
    for (const std::string& piece : pieces) write(piece);
  };
  ASSERT_TRUE(files_.ReplaceFileWith(At("f"), content, 0644).ok());
  EXPECT_EQ(whole, Get(At("f")));

  Put(At("f"), "old");
  // Throws only after 400000 bytes were handed over, so the failure falls in the middle of the
  // content; the exception has to reach the caller.
  const FileContent failing = [&](const WriteBytes& write) {
    write(std::string(400000, 'x'));
    throw std::runtime_error("the store failed");
  };
  EXPECT_THROW(files_.ReplaceFileWith(At("f"), failing, 0644), std::runtime_error);
  FileStatus full;
  {
    FileSizeLimit full_disk(4096);
    full = files_.ReplaceFileWith(At("f"), content, 0644);
  }
  EXPECT_EQ(Step::kWrite, full.failed);
  EXPECT_EQ(EFBIG, full.error);
  EXPECT_EQ("old", Get(At("f")));
  EXPECT_EQ(std::vector<std::string>{"f"}, Names());
}

TEST_F(FileSystemTest, AScratchFileGivesBackWhatWasAppendedAndLeavesNoName) {
  {
    ScratchFile scratch(At("book.epub"));
    ASSERT_EQ(0, scratch.error());
    EXPECT_EQ(0u, scratch.Append("abc"));
    // Append returns the offset at which its bytes begin: 3 after "abc", then 3 + 100000 = 100003.
    EXPECT_EQ(3u, scratch.Append(std::string(100000, 'z')));
    EXPECT_EQ(100003u, scratch.Append("end"));
    std::string read(5, '\0');
    // Reads across the border of two appends: "bc" from the first, "zzz" from the second.
    EXPECT_EQ(5, scratch.ReadAt(1, read.data(), 5));
    EXPECT_EQ("bczzz", read);
    // Only 3 bytes remain before the end at 100006, so the count is short and just that part of
    // the buffer is compared.
    EXPECT_EQ(3, scratch.ReadAt(100003, read.data(), 5));
    EXPECT_EQ("end", read.substr(0, 3));
    EXPECT_EQ(0, scratch.ReadAt(100006, read.data(), 5));
    // Checked while the scratch file is still open: it has no name in the folder even during its
    // life.
    EXPECT_TRUE(Names().empty());
  }
  EXPECT_NE(0, ScratchFile(At("none/book.epub")).error());
}

TEST_F(FileSystemTest, WriteInPlaceEmptiesAndRefusesReadOnly) {
  // Longer than the new content, so a write that did not empty the file first would leave 98 old
  // bytes behind "ab".
  Put(At("f"), std::string(100, 'x'));
  EXPECT_TRUE(files_.WriteInPlace(At("f"), "ab", 0644).ok());
  EXPECT_EQ("ab", Get(At("f")));
  ASSERT_EQ(0, ::chmod(At("f").c_str(), 0444));
  FileStatus status = files_.WriteInPlace(At("f"), "cd", 0644);
  EXPECT_EQ(Step::kOpen, status.failed);
  EXPECT_EQ(EACCES, status.error);
  EXPECT_EQ("ab", Get(At("f")));
}

TEST_F(FileSystemTest, ReadRefusesWhatIsNotARegularFile) {
  // An ordinary blocking open of a FIFO for reading waits for a writer, and there is none here, so
  // the refusal must come without such a wait.
  ASSERT_EQ(0, ::mkfifo(At("fifo").c_str(), 0644));
  ASSERT_TRUE(fs::create_directory(At("dir")));
  std::string content = "untouched";
  EXPECT_EQ(EISDIR, files_.ReadFile(At("fifo"), &content).error);
  EXPECT_EQ(EISDIR, files_.ReadFile(At("dir"), &content).error);
  EXPECT_EQ(ENOENT, files_.ReadFile(At("none"), &content).error);
}

TEST(SystemErrorTextTest, WithoutTrailingFullStops) {
  EXPECT_EQ("Permission denied", SystemErrorText(EACCES));
  EXPECT_EQ("Read-only file system", SystemErrorText(EROFS));
}

// Runs `body` in a child process as user nobody; its exit code.
int AsNobody(const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, since after setuid the process has no right to change it. 100 reports
    // a failed switch and 101, below, a child that did not exit normally; neither equals the
    // expected EACCES.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

// A user who may not write a file is refused even where the folder would let
// them put a new file in its place.
TEST_F(FileSystemTest, FileThisUserMayNotWriteIsRefusedWhateverTheFolderAllows) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // mkdtemp makes the folder accessible to its owner only. Opened to everyone, it would allow a
  // rename over the file, so the refusal has to come from the file's own mode.
  ASSERT_EQ(0, ::chmod(folder_.c_str(), 0777));
  Put(At("setup.ini"), "root's");
  ASSERT_EQ(0, ::chmod(At("setup.ini").c_str(), 0644));
  const std::string path = At("setup.ini");
  EXPECT_EQ(EACCES, AsNobody([&] {
              FileStatus status = SystemFileSystem().ReplaceFile(path, "mine", 0644);
              // Success or a failure at another step becomes 0, so only a refusal at the open step
              // can match EACCES.
              return status.failed == Step::kOpen ? status.error : 0;
            }));
  EXPECT_EQ("root's", Get(path));
  EXPECT_EQ(0644u, Mode(path));
  EXPECT_EQ(std::vector<std::string>{"setup.ini"}, Names());
}

}  // namespace
}  // namespace pagewick
