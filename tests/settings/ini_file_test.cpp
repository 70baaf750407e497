#include "settings/ini_file.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/failure.h"
#include "support/failing_file_system.h"
#include "support/printable.h"
#include "support/file_bytes.h"

namespace pagewick {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed with everything in it afterwards.
class IniFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ini_file_test.XXXXXX").string();
    // mkdtemp overwrites the six X's inside the buffer, so the pattern must be a writable string
    // and holds the real folder name only after this call.
    ASSERT_NE(nullptr, ::mkdtemp(pattern.data()));
    folder_ = pattern;
    path_ = folder_ + "/setup.ini";
  }

  void TearDown() override {
    std::error_code ignored;
    // A test that stops while the folder is at 0555 would leave entries that an ordinary user
    // cannot delete, so the owner's bits are added back first. Errors go into the ignored code,
    // because a throw here would hide the result of the test.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder_, ignored);
  }

  static void Put(const std::string& path, const std::string& bytes) {
    WriteFileBytes(path, bytes);
  }

  static std::string Get(const std::string& path) {
    return ReadFileBytes(path);
  }

  // The iteration order is unspecified. That does no harm here because the tests expect either no
  // name or exactly one; a test with more names would have to sort them.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // Expects the write to be refused with the message of the full path.
  void ExpectRefused(IniFile& file, const std::string& path) {
    // Only a Failure counts as a refusal. A write that returns normally is recorded as a non-fatal
    // failure, so the caller's later checks on the file still run.
    try {
      file.WriteString("s", "k", "new");
      ADD_FAILURE() << "write was not refused: " << path;
    } catch (const Failure& failure) {
      EXPECT_EQ("Unable to write to " + path, failure.message());
    }
  }

  std::string folder_;
  std::string path_;
};

TEST_F(IniFileTest, MissingFileGivesDefaultsAndCreatesNothing) {
  IniFile file(path_);
  EXPECT_EQ(path_, file.path());
  EXPECT_EQ("<br />", file.ReadString("s", "k", "<br />"));
  EXPECT_EQ("", file.ReadString("s", "k", ""));
  // Neither constructing the object nor reading a default may leave a file behind.
  EXPECT_TRUE(Names().empty());
}

TEST_F(IniFileTest, ReadsEveryTimeFromTheFile) {
  IniFile file(path_);
  // The file appears only after the object was built and is replaced again further down, so a copy
  // kept from construction or from the first read would give the wrong answer.
  Put(path_, "[s]\r\nk=1\r\nempty=\r\n");
  EXPECT_EQ("1", file.ReadString("s", "k", "d"));
  // A key with nothing after "=" is present, so its empty value wins over the default "d".
  EXPECT_EQ("", file.ReadString("s", "empty", "d"));
  EXPECT_EQ("d", file.ReadString("s", "other", "d"));
  EXPECT_EQ("d", file.ReadString("t", "k", "d"));
  Put(path_, "[s]\r\nk=2\r\n");
  EXPECT_EQ("2", file.ReadString("s", "k", "d"));
}

// A loaded file answers every read as the file did when it was loaded,
// from that one read: GBK and UTF-8 sections, lossless reads, a missing or
// unreadable file.
TEST_F(IniFileTest, LoadedFileReadsOnceAndAnswersAsTheFileDid) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string sectionGbk = "\xC5\xE4\xD6\xC3";  // 配置
  const std::string emoji = "\xF0\x9F\x98\x80";
  const struct {
    std::string section;
    std::string key;
  } reads[] = {{"s", "k"}, {"s", "empty"}, {"s", "other"}, {"t", "k"},
               {sectionGbk, "k"}, {sectionGbk, "z"}};
  const std::string contents[] = {
      "[s]\r\nk=1\r\nempty=\r\n[t]\r\nk=a\0b\r\n",
      "[s]\r\nk=\xCA\xE9\r\n[\xC5\xE4\xD6\xC3]\r\nk=\xC3\xFB\r\n",
      bom + "[\xE9\x85\x8D\xE7\xBD\xAE]\nk=a" + emoji + "b\nz=\xE4\xB9\xA6\n",
      "[\xE9\x85\x8D\xE7\xBD\xAE]\nk=a" + emoji + "\n",
  };
  for (const std::string& content : contents) {
    SCOPED_TRACE(Hex(content));
    Put(path_, content);
    FailingFileSystem files;
    const IniFile file(path_, files);
    const IniFile loaded = file.Loaded();
    EXPECT_EQ(1, files.reads);
    for (const auto& read : reads) {
      SCOPED_TRACE(Hex(read.section) + " " + read.key);
      EXPECT_EQ(Hex(file.ReadString(read.section, read.key, "d")),
                Hex(loaded.ReadString(read.section, read.key, "d")));
      EXPECT_EQ(Hex(file.ReadLosslessString(read.section, read.key, "d")),
                Hex(loaded.ReadLosslessString(read.section, read.key, "d")));
    }
    const int fileReads = files.reads;
    Put(path_, "[s]\r\nk=changed\r\n");
    EXPECT_EQ(Hex(IniFile(path_).Loaded().ReadString("s", "k", "d")), Hex("changed"));
    EXPECT_NE("changed", loaded.ReadString("s", "k", "d"));
    EXPECT_EQ(fileReads, files.reads);
  }
  const std::string missing = folder_ + "/none.ini";
  EXPECT_EQ("d", IniFile(missing).Loaded().ReadString("s", "k", "d"));
  EXPECT_EQ("d", IniFile(missing).Loaded().ReadLosslessString("s", "k", "d"));
  EXPECT_EQ("d", IniFile(folder_).Loaded().ReadString("s", "k", "d"));
  EXPECT_TRUE(!fs::exists(missing));
}

// A write through a loaded file reaches the file, and its reads then give
// what was written; a refused write leaves what it had loaded.
TEST_F(IniFileTest, LoadedFileReadsWhatItWrote) {
  Put(path_, "[s]\r\nk=old\r\nj=1\r\n");
  IniFile loaded = IniFile(path_).Loaded();
  loaded.WriteString("s", "k", "new");
  EXPECT_EQ("[s]\r\nk=new\r\nj=1\r\n", Get(path_));
  EXPECT_EQ("new", loaded.ReadString("s", "k", "d"));
  EXPECT_EQ("1", loaded.ReadString("s", "j", "d"));

  FailingFileSystem files;
  IniFile refusing = IniFile(path_, files).Loaded();
  files.failWrites = FileStatus::Failed(FileStatus::Step::kWrite, ENOSPC);
  ExpectRefused(refusing, path_);
  EXPECT_EQ("new", refusing.ReadString("s", "k", "d"));
}

TEST_F(IniFileTest, WriteCreatesTheFileAndKeepsOtherLines) {
  IniFile file(path_);
  file.WriteString("s", "k", "<li><a href=\"");
  EXPECT_EQ("[s]\r\nk=<li><a href=\"\r\n", Get(path_));
  // Reading trims blanks around a value, so " x" is stored inside quotes to keep its leading
  // space. The value "\">" below has a quote at one end only, which is no pair, and is stored as
  // it is.
  file.WriteString("s", "k2", " x");
  file.WriteString("s", "k", "\">");
  EXPECT_EQ("[s]\r\nk=\">\r\nk2=\" x\"\r\n", Get(path_));
  EXPECT_EQ("\">", file.ReadString("s", "k", "d"));
  EXPECT_EQ(" x", file.ReadString("s", "k2", "d"));

  // This file ends its lines in LF alone and has the same key in another section. The rewritten
  // line must take LF too, and the comment, the blank line and the k of [t] must stay.
  Put(path_, "; mine\n[t]\nk=1\n\n[s]\nk=old\n");
  IniFile(path_).WriteString("s", "k", "v");
  EXPECT_EQ("; mine\n[t]\nk=1\n\n[s]\nk=v\n", Get(path_));
  EXPECT_EQ(std::vector<std::string>{"setup.ini"}, Names());
}

TEST_F(IniFileTest, WriteKeepsThePermissionBits) {
  Put(path_, "[s]\r\n");
  // The mode is set by chmod, which the umask does not alter. With a common umask of 022 a newly
  // created file would get 0644, so 0640 shows that the old bits were carried over.
  ASSERT_EQ(0, ::chmod(path_.c_str(), 0640));
  IniFile(path_).WriteString("s", "k", "v");
  struct stat info;
  ASSERT_EQ(0, ::stat(path_.c_str(), &info));
  // The mask drops the file type, which st_mode also holds, and keeps the permission bits together
  // with setuid, setgid and sticky.
  EXPECT_EQ(0640u, info.st_mode & 07777);
}

TEST_F(IniFileTest, WriteFollowsASymbolicLink) {
  std::string target = folder_ + "/real.ini";
  Put(target, "[s]\r\nk=old\r\n");
  // A relative link target is resolved from the folder of the link, not from the working
  // directory, so this reaches the real.ini beside it.
  ASSERT_EQ(0, ::symlink("real.ini", path_.c_str()));
  IniFile(path_).WriteString("s", "k", "v");
  // A write that put a new file under the link's own name would turn the link into a plain file
  // and leave the old value in the target.
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ("[s]\r\nk=v\r\n", Get(target));
}

// Holds for root too: a file without any write bit counts as read-only.
TEST_F(IniFileTest, ReadOnlyFileIsRefusedAndKeepsItsContent) {
  const std::string old = "[s]\r\nk=old\r\n";
  Put(path_, old);
  ASSERT_EQ(0, ::chmod(path_.c_str(), 0444));
  IniFile file(path_);
  ExpectRefused(file, path_);
  EXPECT_EQ(old, Get(path_));
  // A refused write leaves the object usable: the same IniFile still reads the old value.
  EXPECT_EQ("old", file.ReadString("s", "k", "d"));
  EXPECT_EQ(std::vector<std::string>{"setup.ini"}, Names());
}

TEST_F(IniFileTest, FolderWithoutWriteBitIsRefused) {
  const std::string old = "[s]\r\nk=old\r\n";
  Put(path_, old);
  // Without the write bit an ordinary user can neither add nor rename entries here. The kernel
  // would let root do so, yet this test has no skip for root and expects the same refusal.
  ASSERT_EQ(0, ::chmod(folder_.c_str(), 0555));
  IniFile file(path_);
  ExpectRefused(file, path_);
  ASSERT_EQ(0, ::chmod(folder_.c_str(), 0755));
  EXPECT_EQ(old, Get(path_));
  EXPECT_EQ(std::vector<std::string>{"setup.ini"}, Names());
}

TEST_F(IniFileTest, DirectoryInPlaceOfTheFile) {
  ASSERT_TRUE(fs::create_directory(path_));
  IniFile file(path_);
  // A directory at the path reads like a missing file and gives the default. Only the write
  // reports it, and it must not remove or replace the directory.
  EXPECT_EQ("d", file.ReadString("s", "k", "d"));
  ExpectRefused(file, path_);
  EXPECT_TRUE(fs::is_directory(path_));
}

TEST_F(IniFileTest, MissingFolderIsRefused) {
  // The folder "none" is never created: a write may create the file but not its parent folder,
  // while a read simply gives the default.
  std::string path = folder_ + "/none/setup.ini";
  IniFile file(path);
  EXPECT_EQ("d", file.ReadString("s", "k", "d"));
  ExpectRefused(file, path);
}

TEST_F(IniFileTest, MessageGivesThePathInGbk) {
  // 配置 in UTF-8 on disk, GBK in the message.
  std::string folder = folder_ + "/\xE9\x85\x8D\xE7\xBD\xAE";
  ASSERT_TRUE(fs::create_directory(folder));
  std::string path = folder + "/setup.ini";
  Put(path, "");
  // An existing file without write bits is a simple way to get the refusal whose text is checked
  // below.
  ASSERT_EQ(0, ::chmod(path.c_str(), 0444));
  IniFile file(path);
  try {
    file.WriteString("s", "k", "v");
    ADD_FAILURE() << "write was not refused";
  } catch (const Failure& failure) {
    EXPECT_EQ("Unable to write to " + folder_ + "/\xC5\xE4\xD6\xC3/setup.ini",
              failure.message());
  }
}

TEST_F(IniFileTest, LongValueIsWrittenWholeAndReadCut) {
  std::string value(3000, 'a');
  IniFile file(path_);
  file.WriteString("s", "k", value);
  // The tail has to be checked in the file itself, because ReadString returns 2047 of the 3000
  // bytes and would not show whether the other 953 were stored.
  EXPECT_EQ("[s]\r\nk=" + value + "\r\n", Get(path_));
  EXPECT_EQ(std::string(2047, 'a'), file.ReadString("s", "k", "d"));
}

TEST_F(IniFileTest, ValueEndsAtItsFirstZeroByte) {
  // The length is given because a plain literal would end at its first zero byte. It is 5 bytes
  // for the header line, 9 for the k line and 6 for the z line, 20 in all.
  Put(path_, std::string("[s]\r\nk=ab\0cd\r\nz=\0x\r\n", 20));
  IniFile file(path_);
  EXPECT_EQ("ab", file.ReadString("s", "k", "d"));
  // The value of z starts with the zero byte, so it is empty. The key still exists, and the
  // default is not used.
  EXPECT_EQ("", file.ReadString("s", "z", "d"));
}

TEST_F(IniFileTest, WriteStringsSetsEveryKeyInOrderInOneFile) {
  Put(path_, "[s]\r\nb=old\r\n");
  IniFile file(path_);
  file.WriteStrings("s", {{"a", "1"}, {"b", "2"}, {"c", " 3"}});
  // b already had a line and is replaced there, so it stays first; a and c are new and follow in
  // the order in which they were passed.
  EXPECT_EQ("[s]\r\nb=2\r\na=1\r\nc=\" 3\"\r\n", Get(path_));
  EXPECT_EQ(std::vector<std::string>{"setup.ini"}, Names());
  ASSERT_EQ(0, ::chmod(path_.c_str(), 0444));
  // A refused batch must change none of its keys, so the bytes are compared once more afterwards.
  EXPECT_THROW(file.WriteStrings("s", {{"a", "x"}, {"b", "y"}}), Failure);
  EXPECT_EQ("[s]\r\nb=2\r\na=1\r\nc=\" 3\"\r\n", Get(path_));
}

// A non-root user whose folder lets them create files must still not
// replace a settings file that they may not write (and so take it over).
TEST_F(IniFileTest, FileThisUserMayNotWriteIsRefusedWhateverTheFolderAllows) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // Everyone may create and rename entries in this folder, which leaves the 0644 mode of root's
  // file as the only reason to refuse.
  ASSERT_EQ(0, ::chmod(folder_.c_str(), 0777));
  const std::string old = "[s]\r\nk=root's\r\n";
  Put(path_, old);
  ASSERT_EQ(0, ::chmod(path_.c_str(), 0644));
  const std::string path = path_;
  // Root's rights cannot be regained after setuid, so a child process gives them up and the parent
  // stays root for the checks and the cleanup.
  pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, since a process that is no longer root may not change it. The child
    // leaves through _exit on the expected paths, so it neither runs further tests nor removes the
    // folder that the parent still needs.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    try {
      IniFile(path).WriteString("s", "k", "nobody's");
    } catch (const Failure& failure) {
      ::_exit(failure.message() == "Unable to write to " + path ? 0 : 3);
    }
    ::_exit(1);
  }
  // If fork fails, child is -1, and waitpid also returns -1 when there is no child to wait for.
  // The comparison below would then pass, but a status still at -1 does not count as a normal exit
  // and fails the next check.
  int status = -1;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "1: replaced, 2: no user nobody, 3: other text";
  EXPECT_EQ(old, Get(path_));
  struct stat info;
  ASSERT_EQ(0, ::stat(path_.c_str(), &info));
  // A file put in place by the child would belong to the child's user, so the owner shows a
  // takeover even where the content looks right.
  EXPECT_EQ(0u, info.st_uid);
  EXPECT_EQ(0644u, info.st_mode & 07777);
  EXPECT_EQ(std::vector<std::string>{"setup.ini"}, Names());
}

// What Linux editors write: the section and the values in UTF-8, with or
// without a byte order mark. It is read, and written back in UTF-8 into the
// same section, never as a second section in GBK.
TEST_F(IniFileTest, Utf8FileIsReadAndWrittenInUtf8) {
  const std::string section = "\xC5\xE4\xD6\xC3";              // 配置 in GBK
  const std::string section_utf8 = "\xE9\x85\x8D\xE7\xBD\xAE";  // in UTF-8
  const std::string key = "\xC3\xFB";                              // 名 in GBK
  const std::string key_utf8 = "\xE5\x90\x8D";
  const std::string value = "\xCA\xE9";                            // 书 in GBK
  const std::string value_utf8 = "\xE4\xB9\xA6";
  const std::string bom = "\xEF\xBB\xBF";
  struct {
    std::string before;
    std::string after;  // after writing `value` to `key` and "x" to "k2"
  } cases[] = {
      {"[" + section_utf8 + "]\n" + key_utf8 + "=old\n",
       "[" + section_utf8 + "]\n" + key_utf8 + "=" + value_utf8 + "\nk2=x\n"},
      {bom + "[" + section_utf8 + "]\r\n" + key_utf8 + "=old\r\n",
       bom + "[" + section_utf8 + "]\r\n" + key_utf8 + "=" + value_utf8 + "\r\nk2=x\r\n"},
      {bom, bom + "[" + section_utf8 + "]\r\n" + key_utf8 + "=" + value_utf8 + "\r\nk2=x\r\n"},
      // A GBK section wins: a GBK file stays exactly as it was handled.
      {"[" + section + "]\r\n" + key + "=old\r\n",
       "[" + section + "]\r\n" + key + "=" + value + "\r\nk2=x\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.before));
    Put(path_, c.before);
    IniFile file(path_);
    // The row that holds only the byte order mark has no section yet, so the default comes back;
    // the others find "old" through GBK names, whatever the file's encoding.
    EXPECT_EQ(c.before == bom ? "d" : "old", file.ReadString(section, key, "d"));
    file.WriteStrings(section, {{key, value}, {"k2", "x"}});
    EXPECT_EQ(Hex(c.after), Hex(Get(path_)));
    // The value comes back in GBK even from a UTF-8 file: E4 B9 A6 on disk is read as CA E9.
    EXPECT_EQ(Hex(value), Hex(file.ReadString(section, key, "d")));
  }
}

TEST_F(IniFileTest, Utf8ValueGbkLacksReadsAsQuestionMark) {
  // The literal is split before "b" because a hex escape takes every hex digit that follows it.
  // The four bytes F0 9F 98 80 are one character and give one "?", hence "a?b".
  Put(path_, "[\xE9\x85\x8D\xE7\xBD\xAE]\nk=a\xF0\x9F\x98\x80" "b\n");
  EXPECT_EQ("a?b", IniFile(path_).ReadString("\xC5\xE4\xD6\xC3", "k", "d"));
}

// A UTF-8 value with characters that GBK lacks reads with "?" in their
// place; written back unchanged, its line keeps its bytes. A changed value,
// and one that GBK holds whole, is written in UTF-8.
TEST_F(IniFileTest, Utf8ValueWrittenBackUnchangedKeepsItsLine) {
  const std::string section = "\xC5\xE4\xD6\xC3";  // 配置 in GBK
  const std::string head = "[\xE9\x85\x8D\xE7\xBD\xAE]\n";
  const std::string emoji = "\xF0\x9F\x98\x80";
  struct {
    std::string line;     // the key's line in the file
    std::string written;  // GBK value written to k
    std::string after;    // the key's line afterwards
  } cases[] = {
      {"k=a" + emoji + "b\n", "a?b", "k=a" + emoji + "b\n"},
      {"k=a" + emoji + "\n", "a?", "k=a" + emoji + "\n"},
      {"k=\xE4\xB9\xA6\n", "\xCA\xE9", "k=\xE4\xB9\xA6\n"},
      {"k=a" + emoji + "b\n", "a?c", "k=a?c\n"},
      {"k=\xE4\xB9\xA6\n", "\xCA\xE9x", "k=\xE4\xB9\xA6x\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.line) + " <- " + Hex(c.written));
    Put(path_, head + c.line + "z=1\n");
    IniFile file(path_);
    // Both keys are written in one call, z with the value it already has. In the fourth row "a?c"
    // differs from the "a?b" that the line reads as, so the line is replaced and its "?" is stored
    // as a plain question mark.
    file.WriteStrings(section, {{"k", c.written}, {"z", "1"}});
    EXPECT_EQ(Hex(head + c.after + "z=1\n"), Hex(Get(path_)));
  }
}

TEST_F(IniFileTest, FailedWriteOfTheFileLayerIsRefusedAndWritesNothing) {
  Put(path_, "[s]\r\nk=old\r\n");
  FailingFileSystem files;
  // This gives the error of a full disk, which mode bits cannot produce. ExpectRefused wants the
  // same text as for the other refusals, so the cause does not appear in the message.
  files.failWrites = FileStatus::Failed(FileStatus::Step::kWrite, ENOSPC);
  IniFile file(path_, files);
  ExpectRefused(file, path_);
  EXPECT_EQ("[s]\r\nk=old\r\n", Get(path_));
  EXPECT_EQ("old", file.ReadString("s", "k", "d"));
}

}  // namespace
}  // namespace pagewick
