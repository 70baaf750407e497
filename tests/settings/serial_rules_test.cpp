/*
 * Checks the full set of site rules kept in a setup.ini: classifying the encoding text, reading
 * every section, naming absent keys, locating the file and writing edited rules back.
 * ReadSerialRules gathers the site, paging, book and pacing parts into one SerialRules;
 * WithSerialRules merges such rules into existing file text, and WriteSerialRules does the same on
 * disk. Texts inside SerialRules are GBK, in a lossless form where GBK lacks a character, while
 * the cases are spelled in UTF-8, so conversions surround most steps.
 */
#include "settings/serial_rules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "base/failure.h"
#include "base/lossless_gbk.h"
#include "base/text_codec.h"
#include "support/failing_file_system.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace pagewick {
namespace {

using std::chrono::milliseconds;

// The match is exact and case-sensitive. Other names for the GBK family get kGbkName and a
// warning, because a site given such a name is still read as UTF-8; unrecognized names warn too.
// Empty text means UTF-8 without a warning.
TEST(SerialRulesTest, OnlyTheExactTextGb2312ReadsASiteAsGbk) {
  struct {
    const char* text;
    EncodingText kind;
    bool warned;
  } cases[] = {
      {"gb2312", EncodingText::kGb2312, false},
      {"", EncodingText::kUtf8, false},
      {"utf-8", EncodingText::kUtf8, false},
      {"UTF8", EncodingText::kUtf8, false},
      {"gbk", EncodingText::kGbkName, true},
      {"GBK", EncodingText::kGbkName, true},
      {"GB2312", EncodingText::kGbkName, true},  // the window's own text, in capitals
      {"gb_2312-80", EncodingText::kGbkName, true},
      {"GB18030", EncodingText::kGbkName, true},
      {"cp936", EncodingText::kGbkName, true},
      {"windows-936", EncodingText::kGbkName, true},
      {"big5", EncodingText::kUnknown, true},
      {"gb 2312x", EncodingText::kUnknown, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ClassifyEncodingText(c.text), c.kind);
    EXPECT_EQ(EncodingTextMisleads(c.text), c.warned);
  }
}

// The utf8 flag follows from the text: quoted "gb2312" loses its blanks and quotes and turns the
// flag off, whereas GB2312 keeps its capitals and leaves it on.
TEST(SerialRulesTest, TheEncodingTextIsKeptAsTheFileHoldsIt) {
  struct {
    std::string line;  // of section 配置文件, "" for none
    std::string text;
    bool utf8;
  } cases[] = {
      {"", "", true},
      {"网站编码=gbk", "gbk", true},
      {"网站编码= \"gb2312\" ", "gb2312", false},
      {"网站编码=GB2312", "GB2312", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string path = MakeTempFolder() + "/setup.ini";
    // With an empty line the section still exists through 小说名称, so that case tests an absent key
    // and not an absent section.
    WriteFileBytes(path, Utf8ToGbk("[配置文件]\r\n小说名称=n\r\n" + c.line + "\r\n"));
    const SerialRules rules = ReadSerialRules(IniFile(path));
    EXPECT_EQ(rules.encodingText, c.text);
    EXPECT_EQ(rules.site.utf8, c.utf8);
  }
}

TEST(SerialRulesTest, TheKeysAFileLacksAreNamed) {
  // The order matters: missingKeys is compared as a vector, so absent keys must be reported in
  // this sequence.
  const std::vector<std::string> all = {
      "小说名称", "网站编码", "章节补全地址", "章节列表", "列表开始", "列表结束", "章节开始",
      "章节结束", "标题开始", "标题结束", "正文开始", "正文结束", "换行标记"};
  std::string whole = "[配置文件]\r\n";
  // A key with an empty value counts as present; only a key with no line at all is missing.
  for (const std::string& key : all) whole += key + "=\r\n";  // present, if empty
  struct {
    const char* what;
    std::string utf8;  // the file, "" for none
    bool asGbk;
    std::vector<std::string> missing;
  } cases[] = {
      {"every key", whole, true, {}},
      {"every key, UTF-8", "\xEF\xBB\xBF" + whole, false, {}},
      {"no file", "", true, all},
      {"another section", "[配置]\r\n章节列表=http://h/\r\n", true, all},
      {"three keys", "[配置文件]\r\n小说名称=n\r\n网站编码=gb2312\r\n章节列表=http://h/\r\n", true,
       {"章节补全地址", "列表开始", "列表结束", "章节开始", "章节结束", "标题开始", "标题结束",
        "正文开始", "正文结束", "换行标记"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case ensures that the "no file" case finds nothing left by an earlier
    // one.
    const std::string path = MakeTempFolder() + "/setup.ini";
    if (!c.utf8.empty()) WriteFileBytes(path, c.asGbk ? Utf8ToGbk(c.utf8) : c.utf8);
    EXPECT_EQ(ReadSerialRules(IniFile(path)).missingKeys, c.missing);
  }
}

// The rules come from one read of the file and are those its keys give
// read one by one.
TEST(SerialRulesTest, TheRulesAreReadFromOneReadOfTheFile) {
  const std::string rules =
      "[配置文件]\r\n小说名称=书\r\n网站编码=gbk\r\n章节列表=http://h/l\r\n"
      "章节补全地址=http://h/\r\n换行标记=<p>\r\n"
      "[分页]\r\n章节下页开始=<a>\r\n"
      "[净化]\r\n删除行=广告|推荐\r\n去重=1\r\n最少字数=20\r\n"
      "[书籍]\r\n作者开始=<b>\r\n作者结束=</b>\r\n"
      "[节奏]\r\n同时请求=2\r\n请求间隔=300\r\n";
  // The same rules are tried as GBK and as UTF-8 with a byte order mark, and either form must need
  // just one read.
  for (const std::string& bytes : {Utf8ToGbk(rules), "\xEF\xBB\xBF" + rules}) {
    SCOPED_TRACE(bytes.substr(0, 3) == "\xEF\xBB\xBF" ? "UTF-8" : "GBK");
    const std::string path = MakeTempFolder() + "/setup.ini";
    WriteFileBytes(path, bytes);
    // Used here for its read counter. It is created anew in each round, so the count covers a
    // single ReadSerialRules call.
    FailingFileSystem files;
    const SerialRules read = ReadSerialRules(IniFile(path, files));
    EXPECT_EQ(1, files.reads);
    const IniFile file(path);
    SerialRules byKey;
    byKey.site = ReadSiteRules(file);
    byKey.paging = ReadPagingRules(file);
    byKey.book = ReadBookRules(file);
    byKey.pacing = ReadPacingRules(file);
    byKey.encodingText = ReadEncodingText(file);
    byKey.missingKeys = MissingSiteKeys(file);
    // Writing both sets into empty text compares their written keys in one step. The missing keys
    // are compared separately below.
    EXPECT_EQ(WithSerialRules("", read), WithSerialRules("", byKey));
    EXPECT_EQ(read.missingKeys, byKey.missingKeys);
    EXPECT_EQ(read.book.cleanup.dropLines, byKey.book.cleanup.dropLines);
    // A literal value guards against both ways of reading agreeing on an unset interval.
    EXPECT_EQ(read.pacing.interval, std::chrono::milliseconds(300));
  }
}

TEST(SerialRulesTest, ThePlacesTheWindowReadsItsRulesFrom) {
  for (const bool portable : {true, false}) {
    SCOPED_TRACE(portable ? "portable" : "installed");
    const std::string root = MakeTempFolder();
    HomeEnvironment environment;
    environment.programFolder = root + "/bin/";
    environment.home = root + "/home";
    // The answer is the same for any path, so it alone decides the layout: when writing is
    // allowed, only the program folder is listed; otherwise the home configuration comes first and
    // the program folder second.
    environment.mayWrite = [portable](const std::string&) { return portable; };
    const std::vector<std::string> expected =
        portable ? std::vector<std::string>{root + "/bin/setup.ini"}
                 : std::vector<std::string>{root + "/home/.config/pagewick/setup.ini",
                                            root + "/bin/setup.ini"};
    EXPECT_EQ(WindowRulesPlaces(environment), expected);
  }
}

// Rules as an editor holds them: texts lossless GBK, made from UTF-8.
SerialRules EditedRules() {
  SerialRules rules;
  SiteRules& site = rules.site;
  site.novelName = Utf8ToGbk("甲");
  // Written to the file as 网站编码=gb2312; encodingText stays empty here and is not what decides.
  site.utf8 = false;
  site.chapterPrefix = "http://a.example";
  site.listAddress = "http://a.example/1/";
  site.listStart = "<ul>";
  site.listEnd = "</ul>";
  site.chapterStart = "<a href=\"";
  site.chapterEnd = "\">";
  site.titleStart = "<h1>";
  site.titleEnd = "</h1>";
  site.bodyStart = "<div>";
  site.bodyEnd = "</div>";
  site.lineBreak = "<br>";
  rules.book.cleanup.dropLines = {Utf8ToGbk("广告"), Utf8ToGbk("本站")};
  rules.book.cleanup.dedupe = true;
  // pacing.parallel stays unset on purpose: a new file then gets no 同时请求 line, and an existing one
  // has its value cleared.
  rules.pacing.interval = milliseconds(300);
  return rules;
}

// Section 配置文件 as EditedRules writes it with CRLF line ends. It must be kept in step with that
// function; the LF case spells out its own copy.
constexpr char kEditedWindowSection[] =
    "[配置文件]\r\n小说名称=甲\r\n网站编码=gb2312\r\n章节补全地址=http://a.example\r\n"
    "章节列表=http://a.example/1/\r\n列表开始=<ul>\r\n列表结束=</ul>\r\n章节开始=<a href=\"\r\n"
    "章节结束=\">\r\n标题开始=<h1>\r\n标题结束=</h1>\r\n正文开始=<div>\r\n正文结束=</div>\r\n"
    "换行标记=<br>\r\n";

// Known keys are replaced where they stand, and new ones join their section or a section added at
// the end. An empty rule clears a line that exists but adds none: 同时请求=4 becomes 同时请求=, while a
// new file has no such line.
TEST(SerialRulesTest, RulesWrittenIntoASetupIniReadBackAndLeaveEveryOtherLine) {
  struct {
    const char* what;
    std::string before;  // UTF-8 text of the file
    bool gbk;            // the file is GBK (both ways)
    std::function<void(SerialRules&)> edit;
    std::string after;   // UTF-8 text
  } cases[] = {
      {"a new file gets no section of empty keys", "", true, {},
       std::string(kEditedWindowSection) +
           "[净化]\r\n删除行=广告|本站\r\n去重=1\r\n[节奏]\r\n请求间隔=300\r\n"},
      {"comments, other sections and cleared keys", 
       "; 我的站\r\n[分页]\r\n章节下页开始=<b>\r\n[未来的节]\r\n键=值\r\n[节奏]\r\n同时请求=4\r\n", true,
       [](SerialRules& rules) { rules.book.author = {"<i>", "</i>"}; },
       "; 我的站\r\n[分页]\r\n章节下页开始=\r\n[未来的节]\r\n键=值\r\n[节奏]\r\n同时请求=\r\n"
       "请求间隔=300\r\n" + std::string(kEditedWindowSection) +
           "[净化]\r\n删除行=广告|本站\r\n去重=1\r\n[书籍]\r\n作者开始=<i>\r\n作者结束=</i>\r\n"},
      {"a UTF-8 file keeps every character and its line ends",
       "[配置文件]\n小说名称=旧\n网站编码=GB2312\n", false,
       [](SerialRules& rules) {
         rules.encodingText = "GB2312";  // reads as UTF-8: the flag wins
         // GBK has no code for this emoji, so the lossless form must carry it through to the UTF-8
         // file.
         rules.site.titleStart = Utf8ToLosslessGbk("<h1>😀");
       },
       "[配置文件]\n小说名称=甲\n网站编码=gb2312\n章节补全地址=http://a.example\n"
       "章节列表=http://a.example/1/\n列表开始=<ul>\n列表结束=</ul>\n章节开始=<a href=\"\n"
       "章节结束=\">\n标题开始=<h1>😀\n标题结束=</h1>\n正文开始=<div>\n正文结束=</div>\n"
       "换行标记=<br>\n[净化]\n删除行=广告|本站\n去重=1\n[节奏]\n请求间隔=300\n"},
      {"a \"?\" read for a character GBK lacks leaves its line",
       std::string(kEditedWindowSection).replace(
           std::string(kEditedWindowSection).find("<h1>"), 4, "<h1>😀"), false,
       [](SerialRules& rules) { rules.site.titleStart = "<h1>?"; },
       std::string(kEditedWindowSection).replace(
           std::string(kEditedWindowSection).find("<h1>"), 4, "<h1>😀") +
           "[净化]\r\n删除行=广告|本站\r\n去重=1\r\n[节奏]\r\n请求间隔=300\r\n"},
      {"a new file with a character GBK lacks is UTF-8", "", false,
       [](SerialRules& rules) { rules.book.cleanup.dropText = {Utf8ToLosslessGbk("♥😀")}; },
       std::string(kEditedWindowSection) +
           "[净化]\r\n删除行=广告|本站\r\n删除文字=♥😀\r\n去重=1\r\n[节奏]\r\n请求间隔=300\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SerialRules rules = EditedRules();
    // Calling an empty std::function throws, and the first case has no edit.
    if (c.edit) c.edit(rules);
    const std::string path = MakeTempFolder() + "/setup.ini";
    // An empty text means no file, so WriteSerialRules has to create it.
    if (!c.before.empty()) WriteFileBytes(path, c.gbk ? Utf8ToGbk(c.before) : c.before);
    WriteSerialRules(path, rules);
    const std::string written = ReadFileBytes(path);
    EXPECT_EQ(c.gbk ? GbkToUtf8(written) : written, c.after);
    // Merging in memory must give the same bytes as writing to disk, line ends and encoding
    // included.
    EXPECT_EQ(WithSerialRules(c.gbk ? Utf8ToGbk(c.before) : c.before, rules), written);

    // What a reader finds is what was written, but the "?" that stood for
    // a character.
    const SerialRules back = ReadSerialRules(IniFile(path));
    // titleStart is not among the fields compared below: in the "?" case the file keeps <h1>😀
    // while the rules hold <h1>?, so the two differ by design.
    EXPECT_TRUE(back.missingKeys.empty());
    EXPECT_EQ(back.site.novelName, rules.site.novelName);
    EXPECT_EQ(back.site.utf8, rules.site.utf8);
    EXPECT_EQ(back.site.listAddress, rules.site.listAddress);
    EXPECT_EQ(back.site.lineBreak, rules.site.lineBreak);
    EXPECT_EQ(back.book.cleanup.dropLines, rules.book.cleanup.dropLines);
    EXPECT_EQ(back.book.cleanup.dropText, rules.book.cleanup.dropText);
    EXPECT_EQ(back.book.cleanup.dedupe, true);
    EXPECT_EQ(back.book.author.start, rules.book.author.start);
    // The second case starts with 章节下页开始=<b> and 同时请求=4; these two checks show that the cleared
    // lines read back as empty and unset.
    EXPECT_EQ(back.paging.chapter.start, "");
    EXPECT_EQ(back.pacing.parallel, std::nullopt);
    EXPECT_EQ(back.pacing.interval, milliseconds(300));
  }
}

// The editors' key table: 地址分组 a number of 净化 whose 0 is "not set".
TEST(SerialRulesTest, TheAddressGroupKeyHoldsAGroupNumber) {
  // The pointer is used after the loop, so the table behind SerialRuleKeys must outlive the call
  // that returns it.
  const RuleKey* key = nullptr;
  for (const RuleKey& k : SerialRuleKeys()) {
    if (std::string(k.key) == "地址分组") key = &k;
  }
  // ASSERT ends the test here if the key is absent, before the pointer is dereferenced.
  ASSERT_NE(key, nullptr);
  EXPECT_STREQ(key->section, "净化");
  EXPECT_EQ(key->kind, RuleKeyKind::kNumber);
  EXPECT_EQ(key->minimum, 0);
  EXPECT_EQ(key->maximum, 99);
  EXPECT_EQ(key->fallback, 0);
  struct {
    const char* value;
    size_t group;
    const char* shown;
  } cases[] = {{"1", 1, "1"}, {"99", 99, "99"}, {"0", 0, ""}, {"100", 0, ""}, {"", 0, ""}};
  for (const auto& c : cases) {
    SerialRules rules;
    // Starting from 5 shows that a refused value resets the group: "100" exceeds the maximum of 99
    // and must give 0, neither 99 nor the old 5. A group of 0 is shown as empty text.
    rules.book.cleanup.addressGroup = 5;
    key->set(rules, c.value);
    EXPECT_EQ(rules.book.cleanup.addressGroup, c.group) << c.value;
    EXPECT_EQ(key->get(rules), c.shown) << c.value;
  }
  SerialRules rules = EditedRules();
  rules.book.cleanup.addressGroup = 1;
  const std::string path = MakeTempFolder() + "/setup.ini";
  WriteSerialRules(path, rules);
  // The search covers the whole section, so it also fixes the key order, with 地址分组 after 去重.
  EXPECT_NE(GbkToUtf8(ReadFileBytes(path)).find("[净化]\r\n删除行=广告|本站\r\n去重=1\r\n地址分组=1\r\n"),
            std::string::npos);
  EXPECT_EQ(ReadSerialRules(IniFile(path)).book.cleanup.addressGroup, 1u);
}

// Both paths must end in a Failure: the first names an existing folder, the second a file whose
// parent folder was not created.
TEST(SerialRulesTest, AFileThatCannotBeReadIsNotWritten) {
  const std::string folder = MakeTempFolder();
  EXPECT_THROW(WriteSerialRules(folder, EditedRules()), Failure);  // a folder
  EXPECT_THROW(WriteSerialRules(folder + "/missing/setup.ini", EditedRules()), Failure);
}

}  // namespace
}  // namespace pagewick
