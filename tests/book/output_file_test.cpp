#include "book/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "base/failure.h"
#include "base/lossless_gbk.h"
#include "base/text_codec.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace pagewick {
namespace {

// The name goes in as GBK and the expected path is UTF-8, so each accepted row also checks the
// conversion. Two dots are refused only as a whole path part: "a..b/..c" passes, while "a/.." is
// refused even though it would not climb above "out/".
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

// A name's characters beyond GBK stay in the file name, and a file name
// the file system would refuse is refused before anything is fetched.
TEST(OutputFileTest, DefaultPathKeepsEveryCharacterAndFitsAFileName) {
  const std::string longest = std::string(251, 'a');  // + ".txt": 255 bytes
  struct {
    std::string name;  // UTF-8 here, lossless GBK for the call
    std::string path;  // "" when refused
  } cases[] = {
      {"笑😀书𠀀", "out/笑😀书𠀀.txt"},
      {"名\u202etxt.exe", "out/名\u202etxt.exe.txt"},
      {longest, "out/" + longest + ".txt"},
      {longest + "a", ""},
      {std::string(100, 'a') + "/" + std::string(100, 'b'),
       "out/" + std::string(100, 'a') + "/" + std::string(100, 'b') + ".txt"},
      {std::string(86, 'x') + "书", "out/" + std::string(86, 'x') + "书.txt"},
      {"书" + std::string(250, 'x'), ""},  // 253 bytes as GBK, 257 in UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.path.empty()) {
      EXPECT_EQ(DefaultOutputPath("out/", Utf8ToLosslessGbk(c.name)), c.path);
    } else {
      EXPECT_THROW(DefaultOutputPath("out/", Utf8ToLosslessGbk(c.name)), Failure);
    }
  }
}

// Counts the names that do not start with a dot, which also leaves out the "." and ".." entries
// that readdir returns.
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
  // The old content is longer than the new one, so writing over it in place without truncating
  // would leave a tail that the comparison below catches.
  WriteFileBytes(path, "a much longer older content");
  // The explicit length keeps the zero byte: 3 for "new", 1 for the zero and 4 for "text" make 8.
  // Without it the string would end after "new".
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
  // The two entries are novel.txt from the first part and the directory dir.txt.
  EXPECT_EQ(Entries(folder), 2u);
}

// The format alone picks the ending, so the same book saved as GBK text, UTF-8 text and EPUB gives
// three files that do not replace each other.
TEST(OutputFileTest, EachFormatHasADefaultNameOfItsOwn) {
  EXPECT_EQ(DefaultOutputPath("out/", "n", BookFormat::kTxt), "out/n.txt");
  EXPECT_EQ(DefaultOutputPath("out/", "n", BookFormat::kTxtUtf8), "out/n.utf8.txt");
  EXPECT_EQ(DefaultOutputPath("out/", "n", BookFormat::kEpub), "out/n.epub");
}

TEST(OutputFileTest, WhereABookMayGoIsToldPlainlyBeforeAnyWrite) {
  const std::string folder = MakeTempFolder();
  WriteFileBytes(folder + "/old.txt", "old");
  ASSERT_EQ(::mkdir((folder + "/dir").c_str(), 0755), 0);
  // Nothing reads from this pipe during the test. A check that opened it for writing in the
  // ordinary blocking way would hang here.
  ASSERT_EQ(::mkfifo((folder + "/fifo").c_str(), 0644), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  const std::string socketPath = folder + "/sock";
  // The address was zeroed above and at most its size less one is copied, so the path stays
  // terminated.
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  struct {
    std::string path;
    BookFormat format;
    std::string why;  // "" when the book may go there
    BookTarget target;
  } cases[] = {
      {folder + "/new.txt", BookFormat::kTxt, "", BookTarget::kFile},
      {folder + "/old.txt", BookFormat::kEpub, "", BookTarget::kFile},
      {"/dev/null", BookFormat::kTxt, "", BookTarget::kStream},
      {folder + "/fifo", BookFormat::kTxtUtf8, "", BookTarget::kStream},
      {folder + "/missing/new.txt", BookFormat::kTxt,
       "the folder " + folder + "/missing does not exist", BookTarget::kFile},
      {folder + "/old.txt/new.txt", BookFormat::kTxt,
       "a part of its path is a file, not a folder", BookTarget::kFile},
      {folder + "/dir", BookFormat::kTxt, "it is a folder; give a file name in it",
       BookTarget::kFile},
      {socketPath, BookFormat::kTxt, "it is a socket", BookTarget::kFile},
      {"/dev/null", BookFormat::kEpub,
       "it is not a regular file, and an EPUB book (a ZIP archive) needs one", BookTarget::kFile},
  };
  // Each row can end in two ways. When the call returns, the second expectation fails unless why
  // is empty; when it throws, the message must end in why. The target of a refused row is
  // therefore never compared.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      EXPECT_EQ(CheckBookTarget(c.path, c.format), c.target);
      EXPECT_EQ(c.why, "");
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.message(), "cannot write " + c.path + ": " + c.why);
    }
  }
  ::close(sock);
  // The check on old.txt returned kFile without touching it, so its bytes must be the same
  // afterwards.
  EXPECT_EQ(ReadFileBytes(folder + "/old.txt"), "old");
}

TEST(OutputFileTest, AStreamGetsTheBookStraightIn) {
  const std::string folder = MakeTempFolder();
  const std::string fifo = folder + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // No reader: refused at once rather than waiting for one.
  try {
    WriteTextBook(fifo, BookTarget::kStream, "text");
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.message(), "cannot write " + fifo + ": no process reads from it");
  }
  // With O_NONBLOCK this open returns at once although no writer exists yet. It has to come before
  // the write below, since WriteTextBook refuses a pipe without a reader.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::string book(200000, 'x');  // more than a pipe holds: the write waits for the reader
  std::string got;
  // Until the writer opens, the pipe reads as empty: the reader polls.
  std::thread drain([&] {
    // The deadline ends the thread if fewer bytes than expected arrive, so that join returns and
    // the comparison below reports the shortfall.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char buffer[4096];
    while (got.size() < book.size() && std::chrono::steady_clock::now() < deadline) {
      // Before the writer opens, read returns 0; while the writer is open but the pipe is empty,
      // it returns -1. Neither means the book is complete, so both lead to a short sleep and
      // another try.
      const ssize_t n = ::read(reader, buffer, sizeof buffer);
      if (n > 0) {
        got.append(buffer, static_cast<size_t>(n));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  });
  WriteTextBook(fifo, BookTarget::kStream, book);
  drain.join();
  ::close(reader);
  EXPECT_EQ(got.size(), book.size());
  EXPECT_EQ(got, book);
}

}  // namespace
}  // namespace pagewick
