#include "settings/serial_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text_codec.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace pagewick {
namespace {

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
    EXPECT_EQ(!EncodingTextWarning(c.text).empty(), c.warned);
  }
  EXPECT_EQ(EncodingTextWarning("gbk"),
            "网站编码=gbk is read as UTF-8: only the exact text gb2312 reads a site as GBK, so a "
            "GBK site wants 网站编码=gb2312");
  EXPECT_EQ(EncodingTextWarning("big5"),
            "网站编码=big5 is no encoding the window knows: it is read as UTF-8: only the exact "
            "text gb2312 reads a site as GBK, so a GBK site wants 网站编码=gb2312");
}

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
    WriteFileBytes(path, Utf8ToGbk("[配置文件]\r\n小说名称=n\r\n" + c.line + "\r\n"));
    const SerialRules rules = ReadSerialRules(IniFile(path));
    EXPECT_EQ(rules.encodingText, c.text);
    EXPECT_EQ(rules.site.utf8, c.utf8);
  }
}

TEST(SerialRulesTest, TheKeysAFileLacksAreNamed) {
  const std::vector<std::string> all = {
      "小说名称", "网站编码", "章节补全地址", "章节列表", "列表开始", "列表结束", "章节开始",
      "章节结束", "标题开始", "标题结束", "正文开始", "正文结束", "换行标记"};
  std::string whole = "[配置文件]\r\n";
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
    const std::string path = MakeTempFolder() + "/setup.ini";
    if (!c.utf8.empty()) WriteFileBytes(path, c.asGbk ? Utf8ToGbk(c.utf8) : c.utf8);
    EXPECT_EQ(ReadSerialRules(IniFile(path)).missingKeys, c.missing);
  }
}

TEST(SerialRulesTest, ThePlacesTheWindowReadsItsRulesFrom) {
  for (const bool portable : {true, false}) {
    SCOPED_TRACE(portable ? "portable" : "installed");
    const std::string root = MakeTempFolder();
    HomeEnvironment environment;
    environment.programFolder = root + "/bin/";
    environment.home = root + "/home";
    environment.mayWrite = [portable](const std::string&) { return portable; };
    const std::vector<std::string> expected =
        portable ? std::vector<std::string>{root + "/bin/setup.ini"}
                 : std::vector<std::string>{root + "/home/.config/pagewick/setup.ini",
                                            root + "/bin/setup.ini"};
    EXPECT_EQ(WindowRulesPlaces(environment), expected);
  }
}

}  // namespace
}  // namespace pagewick
