// A site's rules saved from an editor and found again, without a network:
// the site's file is written only when the rules differ, names the novels
// that share it, keeps its comments, and a site is found with or without a
// novel or a file.
#include "library/site_save.h"

#include <gtest/gtest.h>

#include <string>

#include "base/failure.h"
#include "base/text_codec.h"
#include "library/site_key.h"
#include "library/novel_fixture.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace pagewick {
namespace {

using std::chrono::milliseconds;

SerialRules Rules(const std::string& list) {
  SerialRules rules;
  rules.site.novelName = Utf8ToGbk("试读");
  rules.site.utf8 = false;
  rules.site.chapterPrefix = "http://a.example";
  rules.site.listAddress = list;
  rules.site.listStart = "<ul>";
  rules.site.listEnd = "</ul>";
  rules.site.lineBreak = "<br>";
  return rules;
}

TEST(SiteSaveTest, EditedRulesBecomeTheSitesFileOnlyWhenTheyDiffer) {
  const LibraryPlace place = LibraryPlaceIn(MakeTempFolder());
  Library library(place);
  library.Put(MakeNovel("甲", "http://a.example/1/"));
  library.Put(MakeNovel("乙", "http://a.example/2/"));
  library.Put(MakeNovel("丙", "http://b.example/3/"));
  const std::string file = library.SiteFile("a.example");

  // A new site: the file holds the site's keys and the pace, not the
  // novel's name and list.
  SerialRules rules = Rules("http://a.example/1/");
  const SiteSaved created = SaveSiteRules(library, rules, Pacing{1, milliseconds(900)});
  EXPECT_EQ(created.site, "a.example");
  EXPECT_EQ(created.file, file);
  EXPECT_TRUE(created.created);
  EXPECT_FALSE(created.changed);
  EXPECT_TRUE(created.sharing.empty());
  const std::string text = GbkToUtf8(ReadFileBytes(file));
  EXPECT_EQ(text.find("小说名称"), std::string::npos) << text;
  EXPECT_EQ(text.find("章节列表"), std::string::npos) << text;
  EXPECT_NE(text.find("网站编码=gb2312\r\n"), std::string::npos) << text;
  EXPECT_EQ(library.PacingOf("a.example"), (Pacing{1, milliseconds(900)}));
  EXPECT_EQ(library.RulesOf(*library.Find("乙")).site.listStart, "<ul>");

  // The same rules, tried on another novel of the site, leave the file as
  // it stands, a comment the user added included.
  WriteFileBytes(file, ReadFileBytes(file) + "; mine\r\n");
  const std::string before = ReadFileBytes(file);
  const SiteSaved same =
      SaveSiteRules(library, Rules("http://a.example/2/"), Pacing{1, milliseconds(900)});
  EXPECT_FALSE(same.created);
  EXPECT_FALSE(same.changed);
  EXPECT_EQ(ReadFileBytes(file), before);

  // Changed rules (a pace too) replace them where they stand, and every
  // novel of the site shares them.
  rules.book.cleanup.dropLines = {Utf8ToGbk("广告")};
  rules.site.listEnd = "</ol>";
  const SiteSaved changed = SaveSiteRules(library, rules, Pacing{2, milliseconds(100)});
  EXPECT_TRUE(changed.changed);
  EXPECT_EQ(changed.sharing, (std::vector<std::string>{"甲", "乙"}));
  const SerialRules back = library.RulesOf(*library.Find("甲"));
  EXPECT_EQ(back.site.listEnd, "</ol>");
  EXPECT_EQ(back.book.cleanup.dropLines, rules.book.cleanup.dropLines);
  EXPECT_EQ(library.PacingOf("a.example"), (Pacing{2, milliseconds(100)}));
  EXPECT_NE(ReadFileBytes(file).find("; mine\r\n"), std::string::npos);

  // Adding a novel stores the rules file's text, naming the others but
  // the one added.
  const SiteSaved stored =
      StoreSiteRules(library, "a.example", "[配置文件]\r\n列表开始=<p>\r\n", "乙");
  EXPECT_EQ(stored.sharing, (std::vector<std::string>{"甲"}));

  EXPECT_THROW(SaveSiteRules(library, Rules("no address"), Pacing()), Failure);
}

TEST(SiteSaveTest, ASiteIsFoundWithItsFirstNovelOrItsFileAlone) {
  Library library(LibraryPlaceIn(MakeTempFolder()));
  library.Put(MakeNovel("甲", "http://a.example/1/"));
  library.Put(MakeNovel("乙", "http://a.example/2/"));
  SaveSiteRules(library, Rules("http://a.example/9/"), Pacing{3, milliseconds(30)});
  SaveSiteRules(library, Rules("http://c.example/1/"), Pacing());

  const SiteRulesFound a = library.RulesOfSite("a.example");
  EXPECT_TRUE(a.hasFile);
  ASSERT_TRUE(a.novel.has_value());
  EXPECT_EQ(a.novel->name, "甲");
  EXPECT_EQ(a.rules.site.novelName, Utf8ToGbk("甲"));
  EXPECT_EQ(a.rules.site.listAddress, "http://a.example/1/");
  EXPECT_EQ(a.rules.site.listStart, "<ul>");
  EXPECT_EQ(a.pacing, (Pacing{3, milliseconds(30)}));

  // A site whose novels are gone keeps its rules, with no novel to try.
  const SiteRulesFound c = library.RulesOfSite("c.example");
  EXPECT_TRUE(c.hasFile);
  EXPECT_FALSE(c.novel.has_value());
  EXPECT_EQ(c.rules.site.listAddress, "");
  EXPECT_EQ(c.rules.site.novelName, "");
  EXPECT_EQ(c.rules.site.lineBreak, "<br>");

  // A site the library does not know has empty rules, not the window's
  // built-in site.
  const SiteRulesFound unknown = library.RulesOfSite("d.example");
  EXPECT_FALSE(unknown.hasFile);
  EXPECT_FALSE(unknown.novel.has_value());
  EXPECT_EQ(unknown.rules.site.chapterPrefix, "");
  EXPECT_EQ(unknown.rules.site.listAddress, "");

  // A novel whose site has no file cannot be tried.
  library.Put(MakeNovel("丁", "http://e.example/1/"));
  EXPECT_THROW(library.RulesOfSite("e.example"), Failure);
}

}  // namespace
}  // namespace pagewick
