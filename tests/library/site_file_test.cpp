#include "library/site_file.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text_codec.h"
#include "settings/serial_rules.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace pagewick {
namespace {

using std::chrono::milliseconds;

const Pacing kPace{3, milliseconds(800)};

TEST(SiteFileTest, ASetupIniLosesTheNovelsKeysAndGainsThePace) {
  struct {
    const char* what;
    std::string setup;     // UTF-8 text
    bool gbk;              // the file is converted to GBK
    std::string expected;  // UTF-8 text
  } cases[] = {
      {"the window's file with sections of the companion",
       "[配置文件]\r\n小说名称=甲\r\n网站编码=gb2312\r\n章节列表=http://a.example/1/\r\n"
       "章节开始=<li>\r\n\r\n[分页]\r\n小说名称=kept\r\n章节下页开始=<a>\r\n[净化]\r\n删除行=广告|本站\r\n"
       "[未来的节]\r\n键=值\r\n",
       true,
       "[配置文件]\r\n网站编码=gb2312\r\n章节开始=<li>\r\n\r\n[分页]\r\n小说名称=kept\r\n"
       "章节下页开始=<a>\r\n[净化]\r\n删除行=广告|本站\r\n[未来的节]\r\n键=值\r\n"
       "[节奏]\r\n同时请求=3\r\n请求间隔=800\r\n"},
      {"a pace already there is replaced where it stands",
       "[节奏]\r\n请求间隔=100\r\n; 慢站\r\n同时请求=1\r\n[配置文件]\r\n 小说名称 = 乙\r\n",
       true, "[节奏]\r\n请求间隔=800\r\n; 慢站\r\n同时请求=3\r\n[配置文件]\r\n"},
      {"a UTF-8 file with LF line ends stays UTF-8",
       "[配置文件]\n章节列表=http://b.example/\n标题开始=<h1>\n", false,
       "[配置文件]\n标题开始=<h1>\n[节奏]\n同时请求=3\n请求间隔=800\n"},
      {"a byte order mark stays first",
       "\xEF\xBB\xBF[配置文件]\r\n小说名称=丙\r\n", false,
       "\xEF\xBB\xBF[配置文件]\r\n[节奏]\r\n同时请求=3\r\n请求间隔=800\r\n"},
      {"no file at all", "", true, "[节奏]\r\n同时请求=3\r\n请求间隔=800\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string setup = c.gbk ? Utf8ToGbk(c.setup) : c.setup;
    const std::string text = SiteRulesText(setup, kPace);
    EXPECT_EQ(c.gbk ? GbkToUtf8(text) : text, c.expected);
  }
}

TEST(SiteFileTest, TheSiteFileReadsAsTheSetupIniButForTheNovelsKeys) {
  const std::string folder = MakeTempFolder();
  for (bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "GBK");
    const std::string setup =
        "[配置文件]\r\n小说名称=丁\r\n网站编码=gb2312\r\n章节补全地址=http://c.example\r\n"
        "章节列表=http://c.example/4/\r\n列表开始=<ul>\r\n列表结束=</ul>\r\n章节开始=<a href=\"\r\n"
        "章节结束=\">\r\n标题开始=<h1>\r\n标题结束=</h1>\r\n正文开始=<div>\r\n正文结束=</div>\r\n"
        "换行标记=<br>\r\n[分页]\r\n列表下页开始=<a class=\"n\" href=\"\r\n列表下页结束=\">\r\n";
    WriteFileBytes(folder + "/setup.ini", utf8 ? setup : Utf8ToGbk(setup));
    WriteFileBytes(folder + "/site.ini", SiteRulesText(ReadFileBytes(folder + "/setup.ini"), kPace));
    SerialRules full = ReadSerialRules(IniFile(folder + "/setup.ini"));
    const SerialRules site = ReadSerialRules(IniFile(folder + "/site.ini"));
    const SiteRules defaults = DefaultSiteRules();
    EXPECT_EQ(site.site.novelName, defaults.novelName);
    EXPECT_EQ(site.site.listAddress, defaults.listAddress);
    full.site.novelName = site.site.novelName;
    full.site.listAddress = site.site.listAddress;
    const auto same = [](const SiteRules& a, const SiteRules& b) {
      return a.utf8 == b.utf8 && a.chapterPrefix == b.chapterPrefix && a.listStart == b.listStart &&
             a.listEnd == b.listEnd && a.chapterStart == b.chapterStart &&
             a.chapterEnd == b.chapterEnd && a.titleStart == b.titleStart &&
             a.titleEnd == b.titleEnd && a.bodyStart == b.bodyStart && a.bodyEnd == b.bodyEnd &&
             a.lineBreak == b.lineBreak;
    };
    EXPECT_TRUE(same(full.site, site.site));
    EXPECT_EQ(site.paging.list.start, full.paging.list.start);
    EXPECT_EQ(site.paging.list.end, full.paging.list.end);
    EXPECT_EQ(site.pacing.parallel, 3u);
    EXPECT_EQ(site.pacing.interval, milliseconds(800));
  }
}

TEST(SiteFileTest, RulesAreTheSameWhenAReaderFindsTheSameValues) {
  const std::string base = "[配置文件]\r\n章节开始=<a href=\"\r\n标题开始=<h1>\r\n[节奏]\r\n同时请求=2\r\n";
  struct {
    const char* what;
    std::string other;  // UTF-8 text
    bool gbk;           // `other` is converted to GBK
    bool same;
  } cases[] = {
      {"itself in GBK", base, true, true},
      {"itself in UTF-8", base, false, true},
      {"LF line ends, a comment, another order, blanks, quotes",
       "; site rules\n[节奏]\n同时请求 = '2'\n[配置文件]\n标题开始=\"<h1>\"\n章节开始=<a href=\"\n", true,
       true},
      {"an empty section more", base + "[分页]\r\n", true, true},
      {"a second section of a name is never read", base + "[配置文件]\r\n标题开始=<h2>\r\n", true,
       true},
      {"a key's second line is never read", base + "同时请求=5\r\n", true, true},
      {"a value changed", "[配置文件]\r\n章节开始=<a href=\"\r\n标题开始=<h2>\r\n[节奏]\r\n同时请求=2\r\n",
       true, false},
      {"a key more", base + "请求间隔=500\r\n", true, false},
      {"a key less", "[配置文件]\r\n章节开始=<a href=\"\r\n[节奏]\r\n同时请求=2\r\n", true, false},
      {"a section more", base + "[净化]\r\n删除行=广告\r\n", true, false},
  };
  for (const auto& c : cases) {
    const std::string other = c.gbk ? Utf8ToGbk(c.other) : c.other;
    EXPECT_EQ(SameRules(Utf8ToGbk(base), other), c.same) << c.what;
    EXPECT_EQ(SameRules(other, Utf8ToGbk(base)), c.same) << c.what;
  }
}

// What would make a reader take other rules than the file holds, with the
// line it stands on; a file in either encoding with sound values has none.
TEST(SiteFileTest, AFaultOfTheFileIsFoundWithItsLine) {
  const std::string rules = "[配置文件]\r\n列表开始=<ul>\r\n正文开始=<div id=\"content\">\r\n";
  struct {
    const char* what;
    std::string content;
    SiteFileFault fault;
    size_t line;
    std::string key;
  } cases[] = {
      {"UTF-8", rules, SiteFileFault::kNone, 0, ""},
      {"GBK", Utf8ToGbk(rules), SiteFileFault::kNone, 0, ""},
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + rules, SiteFileFault::kNone, 0, ""},
      {"blanks around the name", "[ 配置文件 ]\n列表开始=<ul>\n", SiteFileFault::kNone, 0, ""},
      {"UTF-16", std::string("\xFF\xFE[\0", 4), SiteFileFault::kNotText, 1, ""},
      {"a zero byte later", rules + std::string("x=\0\n", 4), SiteFileFault::kNotText, 4, ""},
      {"no rules section", "[节奏]\n同时请求=2\n", SiteFileFault::kNoRulesSection, 0, ""},
      {"a long value", rules + "正文结束=" + std::string(kMaxSiteValueBytes + 1, 'x') + "\n",
       SiteFileFault::kValueTooLong, 4, "正文结束"},
      {"a long value elsewhere", rules + "[净化]\n删除行=" + std::string(9000, 'x') + "\n",
       SiteFileFault::kNone, 0, ""},
      {"unreadable bytes", Utf8ToGbk("[配置文件]\n列表开始=") + "\x81\x20<ul>\n",
       SiteFileFault::kUnreadableValue, 2, "列表开始"},
      {"a cut character at the end", Utf8ToGbk("[配置文件]\n列表开始=<ul>") + "\xB0",
       SiteFileFault::kUnreadableValue, 2, "列表开始"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SiteFileProblem problem = FindSiteFileFault(c.content);
    EXPECT_EQ(problem.fault, c.fault);
    EXPECT_EQ(problem.line, c.line);
    EXPECT_EQ(problem.key, c.key);
  }
}

}  // namespace
}  // namespace pagewick
