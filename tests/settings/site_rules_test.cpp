#include "settings/site_rules.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/failure.h"
#include "base/text_codec.h"
#include "support/default_setup_ini.h"
#include "support/failing_file_system.h"
#include "support/printable.h"
#include "support/file_bytes.h"

namespace pagewick {
namespace {

namespace fs = std::filesystem;

class SiteRulesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "site_rules_test.XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(pattern.data()));
    folder_ = pattern;
    path_ = folder_ + "/setup.ini";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  void Put(const std::string& bytes) { WriteFileBytes(path_, bytes); }
  std::string Get() const {
    return ReadFileBytes(path_);
  }

  std::string folder_;
  std::string path_;
};

// GBK text of a UTF-8 literal of the test.
std::string G(const char* utf8) { return Utf8ToGbk(utf8); }

// The file a close writes from the default rules: section 配置文件 and the 13
// keys in their order.
std::string DefaultFile() { return G(kDefaultSetupIniUtf8); }

TEST_F(SiteRulesTest, FirstStartGivesTheDefaultsAndTheCloseWritesAllKeysInOrder) {
  IniFile file(path_);
  SiteRules rules = ReadSiteRules(file);
  EXPECT_FALSE(fs::exists(path_));
  EXPECT_EQ("\xB3\xC2\xB6\xFE\xB9\xB7\xB5\xC4\xD1\xFD\xC4\xF5\xC8\xCB\xC9\xFA",
            rules.novelName);
  EXPECT_TRUE(rules.utf8);
  EXPECT_EQ("<li><a href=\"", rules.chapterStart);
  EXPECT_EQ("\">", rules.chapterEnd);
  WriteSiteRules(file, rules);
  EXPECT_EQ(Hex(DefaultFile()), Hex(Get()));
  // What was written reads back as the same rules.
  SiteRules again = ReadSiteRules(file);
  WriteSiteRules(file, again);
  EXPECT_EQ(Hex(DefaultFile()), Hex(Get()));
}

TEST_F(SiteRulesTest, OnlyExactGb2312SelectsGbk) {
  struct {
    const char* stored;  // nullptr: key missing
    bool utf8;
    const char* written;
  } cases[] = {
      {nullptr, true, "utf-8"},  {"", true, "utf-8"},       {"utf-8", true, "utf-8"},
      {"gb2312", false, "gb2312"}, {"GB2312", true, "utf-8"}, {" gb2312 ", false, "gb2312"},
      {"gbk", true, "utf-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(missing)");
    Put(c.stored ? G("[配置文件]\r\n网站编码=") + c.stored + "\r\n" : std::string());
    IniFile file(path_);
    SiteRules rules = ReadSiteRules(file);
    EXPECT_EQ(c.utf8, rules.utf8);
    WriteSiteRules(file, rules);
    EXPECT_EQ(c.written, file.ReadString(G("配置文件"), G("网站编码"), "?"));
  }
}

TEST_F(SiteRulesTest, StoredValuesReplaceTheDefaultsKeyByKey) {
  Put(G("[配置文件]\r\n换行标记=\r\n标题开始= <h1> \r\n小说名称=\"书\"\r\n"
        "[其他]\r\n正文开始=nope\r\n"));
  SiteRules rules = ReadSiteRules(IniFile(path_));
  EXPECT_EQ("", rules.lineBreak);
  EXPECT_EQ("<h1>", rules.titleStart);
  EXPECT_EQ(G("书"), rules.novelName);
  EXPECT_EQ("<div class=\"cont\">", rules.bodyStart);
}

// A zero byte in a value (a hand-made or hostile file) ends the value, so a
// novel name cannot carry hidden bytes past it.
TEST_F(SiteRulesTest, ValueEndsAtItsFirstZeroByte) {
  Put(G("[配置文件]\r\n小说名称=precious.cfg") + std::string("\0.txt\r\n", 7) +
      G("标题开始=") + std::string("\0<h1>\r\n", 7));
  SiteRules rules = ReadSiteRules(IniFile(path_));
  EXPECT_EQ("precious.cfg", rules.novelName);
  EXPECT_EQ("", rules.titleStart);
}

TEST_F(SiteRulesTest, WriteKeepsOtherSectionsAndLines) {
  Put("; mine\r\n[other]\r\na=1\r\n");
  IniFile file(path_);
  WriteSiteRules(file, DefaultSiteRules());
  EXPECT_EQ(Hex("; mine\r\n[other]\r\na=1\r\n" + DefaultFile()), Hex(Get()));
}

// Two instances closing together must not mix their keys: the close is one
// replace of the file, and a refused close writes none of its keys.
TEST_F(SiteRulesTest, TheCloseIsOneReplaceOfTheFile) {
  FailingFileSystem files;
  IniFile file(path_, files);
  WriteSiteRules(file, DefaultSiteRules());
  EXPECT_EQ(1, files.writes);
  EXPECT_EQ(Hex(DefaultFile()), Hex(Get()));

  SiteRules other = DefaultSiteRules();
  other.novelName = "x";
  other.lineBreak = "y";
  files.failWrites = FileStatus::Failed(FileStatus::Step::kWrite, ENOSPC);
  EXPECT_THROW(WriteSiteRules(file, other), Failure);
  EXPECT_EQ(Hex(DefaultFile()), Hex(Get()));
}

TEST_F(SiteRulesTest, Utf8FileKeepsItsEncoding) {
  const std::string utf8 = "[配置文件]\n小说名称=书名\n网站编码=gb2312\n";
  Put(utf8);
  IniFile file(path_);
  SiteRules rules = ReadSiteRules(file);
  EXPECT_EQ(G("书名"), rules.novelName);
  EXPECT_FALSE(rules.utf8);
  EXPECT_EQ("<h2>", rules.titleStart);
  rules.novelName = G("新书");
  WriteSiteRules(file, rules);
  const std::string written = Get();
  EXPECT_EQ(0u, written.find("[配置文件]\n小说名称=新书\n网站编码=gb2312\n"));
  EXPECT_EQ(std::string::npos, written.find(G("配置文件")));
  EXPECT_NE(std::string::npos, written.find("换行标记=<br />\n"));
  EXPECT_EQ(std::string::npos, written.find('\r'));
}

}  // namespace
}  // namespace pagewick
