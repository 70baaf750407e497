// The rule check at the engine: what fails, on which page, and what
// stopped it, as kinds, against a loopback site.
#include "download/rule_check.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "download/fetch_session.h"
#include "download/page_memory.h"
#include "support/file_bytes.h"
#include "support/novel_site.h"
#include "support/site_setup.h"
#include "support/temp_folder.h"
#include "support/tls_nginx.h"

namespace pagewick {
namespace {

std::string Described(const CheckFailure& failure) {
  const char* pages[] = {"list", "region", "sample"};
  switch (failure.kind) {
    case CheckFailure::Kind::kMarkerMissing:
      return failure.key + " on " + pages[static_cast<int>(failure.page)];
    case CheckFailure::Kind::kEmptyTitle: return "empty title";
    case CheckFailure::Kind::kEmptyBody: return "empty body";
    case CheckFailure::Kind::kStopped: break;
  }
  return "stopped " + std::to_string(static_cast<int>(failure.stop));
}

// The rules of a small UTF-8 site below `folder` (its address, ending in
// "/"): a list of <li> links in <ul class="l">, a title in <h2>, a body in
// <div id="c">.
SerialRules ListItemRules(const std::string& folder) {
  SerialRules rules;
  rules.site.novelName = "n";
  rules.site.utf8 = true;
  rules.site.chapterPrefix = folder;
  rules.site.listAddress = folder + "index.html";
  rules.site.listStart = "<ul class=\"l\">";
  rules.site.listEnd = "</ul>";
  rules.site.chapterStart = "<li><a href=\"";
  rules.site.chapterEnd = "\">";
  rules.site.titleStart = "<h2>";
  rules.site.titleEnd = "</h2>";
  rules.site.bodyStart = "<div id=\"c\">";
  rules.site.bodyEnd = "</div>";
  rules.site.lineBreak = "<br />";
  return rules;
}

class RuleCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempFolder();
    ASSERT_EQ(::system(("mkdir -p " + root_ + "/book").c_str()), 0);
    nginx_ = std::make_unique<TlsNginx>(root_);
    settings_.http.extraCaFile = nginx_->caFile();
    settings_.policy.retries = 0;
  }
  void Serve(const NovelSite& site) {
    WriteFileBytes(root_ + "/book/index.html", site.list_page);
    for (const NovelChapter& chapter : site.chapters) {
      WriteFileBytes(root_ + chapter.path, chapter.page);
    }
  }
  SerialRules Rules() const {
    SerialRules rules;
    rules.site = GbkSiteRules(nginx_->HttpsUrl(""), nginx_->HttpsUrl("/book/index.html"));
    return rules;
  }
  RuleCheck Check(const SerialRules& rules, bool cancelled = false) {
    FetchSession session(settings_);
    const std::atomic<bool> cancel{cancelled};
    return CheckRules(rules, EncodingChoice::kRules, 1, session, cancel);
  }

  std::string root_;
  std::unique_ptr<TlsNginx> nginx_;
  FetchSettings settings_;
};

TEST_F(RuleCheckTest, EachFailureIsAKindWithItsMarkerAndPage) {
  const NovelSite site = MakeNovelSite(3, 2);
  using Stop = CheckStop;
  const auto stopped = [](Stop stop) { return "stopped " + std::to_string(static_cast<int>(stop)); };
  struct {
    const char* name;
    std::function<void(SerialRules&)> change;
    std::vector<std::string> failures;
  } cases[] = {
      {"every rule fits", [](SerialRules&) {}, {}},
      {"list start missing", [](SerialRules& r) { r.site.listStart = "<nope>"; },
       {"列表开始 on list"}},
      // Without its end the region is empty, so no chapter marker is in it.
      {"list end missing", [](SerialRules& r) { r.site.listEnd = "<nope>"; },
       {"列表结束 on list", "章节开始 on region", "章节结束 on region", stopped(Stop::kNoSample)}},
      {"no chapter link", [](SerialRules& r) { r.site.chapterStart = "<nope>"; },
       {"章节开始 on region", stopped(Stop::kNoSample)}},
      {"title start missing", [](SerialRules& r) { r.site.titleStart = "<nope>"; },
       {"标题开始 on sample"}},
      // Both markers found, nothing between them.
      {"empty title", [](SerialRules& r) { r.site.titleEnd = ""; r.site.titleStart = "<h2>"; },
       {"empty title"}},
      {"body end missing", [](SerialRules& r) { r.site.bodyEnd = "<nope>"; },
       {"正文结束 on sample"}},
      {"no list page",
       [&](SerialRules& r) { r.site.listAddress = nginx_->HttpsUrl("/book/none.html"); },
       {stopped(Stop::kListFailed)}},
  };
  Serve(site);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SerialRules rules = Rules();
    c.change(rules);
    const RuleCheck check = Check(rules);
    std::vector<std::string> failures;
    for (const CheckFailure& failure : check.failures()) failures.push_back(Described(failure));
    EXPECT_EQ(failures, c.failures);
    EXPECT_EQ(check.passed(), c.failures.empty());
    EXPECT_EQ(check.warningsApply(), check.stop == Stop::kNone);
  }
}

// A check after a suggestion reads the pages it fetched: it asks the site
// for nothing those pages hold, and looks for a chapter's next-page link
// only on chapters whose first page is held; a page that failed stays
// failed without being asked again.
TEST_F(RuleCheckTest, WithAPageMemoryNothingHeldIsAskedAgain) {
  const NovelSite site = MakeNovelSite(6, 2);
  Serve(site);
  SerialRules rules = Rules();
  // A next-page link no chapter has: the check looks further than the sample.
  rules.paging.chapter = {"<a id=\"next\" href=\"", "\""};
  const std::string chapter1 = nginx_->HttpsUrl(site.chapters[0].path);
  const std::string chapter3 = nginx_->HttpsUrl(site.chapters[2].path);
  struct {
    const char* name;
    std::vector<std::string> held;  // fetched through the memory first; none: no memory
    bool gone;                      // chapter 1 answers 404 from the start
    CheckStop stop;
    std::vector<size_t> lookedAt;
  } cases[] = {
      {"no memory", {}, false, CheckStop::kNone, {1, 2, 3, 4, 5}},
      {"list and two chapters held", {rules.site.listAddress, chapter1, chapter3}, false, CheckStop::kNone,
       {1, 3}},
      {"the sample failed before", {rules.site.listAddress, chapter1}, true, CheckStop::kSampleFailed, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.gone) ::unlink((root_ + site.chapters[0].path).c_str());
    FetchSession session(settings_);
    const std::atomic<bool> cancel{false};
    PageMemory memory;
    for (const std::string& address : c.held) memory.Fetch(session, address, cancel);
    const size_t before = nginx_->Requests().size();
    const RuleCheck check =
        CheckRules(rules, EncodingChoice::kRules, 1, session, cancel, c.held.empty() ? nullptr : &memory);
    const size_t asked = nginx_->Requests().size() - before;
    EXPECT_EQ(check.stop, c.stop);
    if (c.held.empty()) {
      EXPECT_EQ(asked, 6u);  // the list, the sample and four chapters after it
    } else {
      EXPECT_EQ(asked, 0u);
      EXPECT_EQ(memory.fetched(), c.held.size());
    }
    std::vector<size_t> lookedAt;
    for (const MarkerFinding& marker : check.markers) {
      if (marker.key == "章节下页开始") lookedAt = marker.lookedAt;
    }
    EXPECT_EQ(lookedAt, c.lookedAt);
  }
}

TEST_F(RuleCheckTest, APageThatCannotBeHadStopsTheCheckWithItsFailure) {
  const NovelSite site = MakeNovelSite(3, 2);
  Serve(site);
  SerialRules rules = Rules();
  rules.site.listAddress = nginx_->HttpsUrl("/book/none.html");
  RuleCheck check = Check(rules);
  EXPECT_EQ(check.stop, CheckStop::kListFailed);
  EXPECT_EQ(check.failedPage.kind, PageFailureKind::kHttpStatus);
  EXPECT_EQ(check.failedPage.status, 404);

  ASSERT_EQ(::unlink((root_ + site.chapters[0].path).c_str()), 0);
  check = Check(Rules());
  EXPECT_EQ(check.stop, CheckStop::kSampleFailed);
  EXPECT_EQ(check.failedPage.kind, PageFailureKind::kHttpStatus);
  ASSERT_EQ(check.failures().size(), 1u);
  EXPECT_EQ(check.failures()[0].stop, CheckStop::kSampleFailed);

  // A session that does not trust the site's certificate.
  settings_.http.extraCaFile.clear();
  check = Check(Rules());
  EXPECT_EQ(check.stop, CheckStop::kListFailed);
  EXPECT_EQ(check.failedPage.kind, PageFailureKind::kTls);

  check = Check(Rules(), true);
  EXPECT_EQ(check.stop, CheckStop::kInterrupted);
  EXPECT_FALSE(check.passed());
}

// A small UTF-8 site whose list and first chapter each go on on a further
// page, and the rules that read it.
class PagedCheckTest : public RuleCheckTest {
 protected:
  void SetUp() override {
    RuleCheckTest::SetUp();
    const char* const files[][2] = {
        {"index.html",
         "<html><body><ul class=\"l\"><li><a href=\"1.html\">一</a></li></ul>"
         "<a class=\"n\" href=\"index_2.html\">下页</a></body></html>"},
        {"index_2.html",
         "<html><body><ul class=\"l\"><li><a href=\"2.html\">二</a></li></ul></body></html>"},
        {"1.html",
         "<html><body><h2>一</h2><div id=\"c\">甲<br />coming soon</div>"
         "<a class=\"m\" href=\"1_2.html\">下一页</a></body></html>"},
        {"1_2.html", "<html><body><h2>一</h2><div id=\"c\">乙</div></body></html>"},
        {"2.html", "<html><body><h2>二</h2><div id=\"c\">丙</div></body></html>"},
    };
    for (const auto& file : files) WriteFileBytes(root_ + "/book/" + file[0], file[1]);
  }
  std::string Url(const std::string& name) const { return nginx_->HttpsUrl("/book/" + name); }
  SerialRules PagedRules() const {
    SerialRules rules = ListItemRules(Url(""));
    rules.encodingText = "utf-8";
    rules.paging.list = {"<a class=\"n\" href=\"", "\">"};
    rules.paging.chapter = {"<a class=\"m\" href=\"", "\">"};
    return rules;
  }
};

TEST_F(PagedCheckTest, APageThatCannotBeHadNamesItselfAndWhetherItIsAFurtherPage) {
  struct {
    const char* gone;
    CheckStop stop;
    bool further;
  } cases[] = {
      {"index.html", CheckStop::kListFailed, false},
      {"index_2.html", CheckStop::kListFailed, true},
      {"1.html", CheckStop::kSampleFailed, false},
      {"1_2.html", CheckStop::kSampleFailed, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gone);
    const std::string path = root_ + "/book/" + c.gone;
    const std::string kept = ReadFileBytes(path);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    const RuleCheck check = Check(PagedRules());
    WriteFileBytes(path, kept);
    EXPECT_EQ(check.stop, c.stop);
    EXPECT_EQ(check.failedAddress, Url(c.gone));
    EXPECT_EQ(check.failedFurtherPage, c.further);
    EXPECT_EQ(check.failedPage.kind, PageFailureKind::kHttpStatus);
    EXPECT_EQ(check.failedPage.status, 404);
    EXPECT_EQ(check.patternError, "");
    ASSERT_EQ(check.failures().size(), 1u);
    EXPECT_EQ(check.failures()[0], (CheckFailure{CheckFailure::Kind::kStopped, "", CheckPage::kList,
                                                 c.stop}));
  }
  const RuleCheck whole = Check(PagedRules());
  EXPECT_TRUE(whole.passed());
  EXPECT_EQ(whole.failedAddress, "");
  EXPECT_EQ(whole.chapterPages, (std::vector<std::string>{Url("1.html"), Url("1_2.html")}));
}

TEST_F(PagedCheckTest, ABrokenPatternCarriesTheLibrarysErrorAsTheWindowShowsIt) {
  SerialRules rules = PagedRules();
  rules.site.chapterStart = "<li><a (href=\"";
  const RuleCheck check = Check(rules);
  EXPECT_EQ(check.stop, CheckStop::kPatternBroken);
  EXPECT_EQ(check.patternError,
            "TPerlRegEx.Compile() - Error in regex at offset 19: missing closing parenthesis");
  EXPECT_EQ(check.failedAddress, "");
}

TEST_F(PagedCheckTest, APlaceholderAndAMisleadingEncodingAreKindsWithTheirData) {
  struct {
    const char* name;
    std::vector<std::string> phrases;
    size_t minimum;
    Placeholder kind;
    std::string phrase;
  } cases[] = {
      {"a real chapter", {}, 0, Placeholder::kNone, ""},
      {"a phrase", {"nothing here", "coming soon"}, 0, Placeholder::kPhrase, "coming soon"},
      {"too short", {}, 100, Placeholder::kTooShort, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SerialRules rules = PagedRules();
    rules.book.cleanup.placeholders = c.phrases;
    rules.book.cleanup.minimumCharacters = c.minimum;
    const RuleCheck check = Check(rules);
    EXPECT_TRUE(check.passed());
    EXPECT_EQ(check.placeholderKind, c.kind);
    EXPECT_EQ(check.placeholderPhrase, c.phrase);
    EXPECT_EQ(check.minimumCharacters, c.minimum);
    // 甲, "coming soon" without its blank, and 乙 over the two pages.
    if (c.kind == Placeholder::kTooShort) {
      EXPECT_EQ(check.placeholderCharacters, 12u);
    }
  }
  struct {
    const char* text;
    bool misleads;
  } encodings[] = {{"utf-8", false}, {"gb2312", false}, {"gbk", true}, {"big5", true}};
  for (const auto& e : encodings) {
    SCOPED_TRACE(e.text);
    SerialRules rules = PagedRules();
    rules.encodingText = e.text;
    const RuleCheck check = Check(rules);
    EXPECT_EQ(check.encodingText, e.text);
    EXPECT_EQ(check.encodingMisleads, e.misleads);
  }
}

// The check reads a page as the download does, on the window's bytes: a
// marker holding the "?" of a character GBK lacks is found, and a link
// holding such a character is the address the download asks for.
TEST_F(RuleCheckTest, MarkersAndLinksAreFoundAsTheDownloadFindsThem) {
  WriteFileBytes(root_ + "/book/index.html",
                 "<html><body><ul class=\"l\"><li><a href=\"1.html\">一</a></li>"
                 "<li><a href=\"2한.html\">二</a></li><li><a href=\"3.html\">三</a></li>"
                 "</ul></body></html>");
  WriteFileBytes(root_ + "/book/1.html",
                 "<html><body><h2>你好😀</h2><div id=\"c\">甲<br />乙</div></body></html>");
  SerialRules rules = ListItemRules(nginx_->HttpsUrl("/book/"));
  rules.site.titleEnd = "?</h2>";
  const RuleCheck check = Check(rules);
  EXPECT_TRUE(check.failures().empty());
  EXPECT_TRUE(check.passed());
  for (const MarkerFinding& marker : check.markers) {
    EXPECT_TRUE(marker.found) << marker.key;
  }
  const std::string prefix = nginx_->HttpsUrl("/book/");
  EXPECT_EQ(check.links.addresses,
            (std::vector<std::string>{prefix + "1.html", prefix + "2?.html", prefix + "3.html"}));
  EXPECT_EQ(check.title, "\xC4\xE3\xBA\xC3");  // 你好, as the window cuts it
}

// Addresses taken from the link pattern's group are those the download
// reads, in the check's links and in its chapters; a group the pattern
// lacks stops the check as a pattern that does not compile.
TEST_F(RuleCheckTest, LinksReadThroughTheAddressGroupAsTheDownloadReadsThem) {
  WriteFileBytes(root_ + "/book/index.html",
                 "<html><body><ul class=\"l\"><li><a href=\"1.html\">1</a></li>"
                 "<li><a href='2.html'>2</a></li><li><a href=3.html>3</a></li>"
                 "</ul></body></html>");
  WriteFileBytes(root_ + "/book/1.html",
                 "<html><body><h2>One</h2><div id=\"c\">a<br />b</div></body></html>");
  SerialRules rules = ListItemRules(nginx_->HttpsUrl("/book/"));
  rules.site.chapterStart = "href=[\"']?(";
  rules.site.chapterEnd = ")[\"'>]";
  rules.book.cleanup.addressGroup = 1;
  RuleCheck check = Check(rules);
  EXPECT_TRUE(check.passed());
  const std::string prefix = nginx_->HttpsUrl("/book/");
  const std::vector<std::string> addresses = {prefix + "1.html", prefix + "2.html",
                                              prefix + "3.html"};
  EXPECT_EQ(check.links.addresses, addresses);
  EXPECT_EQ(check.chapters, addresses);
  EXPECT_TRUE(check.oddAddresses.empty());
  EXPECT_EQ(check.sampleAddress, prefix + "1.html");
  EXPECT_EQ(check.title, "One");

  rules.book.cleanup.addressGroup = 2;
  check = Check(rules);
  EXPECT_EQ(check.stop, CheckStop::kPatternBroken);
  EXPECT_EQ(check.patternError,
            "TPerlRegEx.Compile() - Error in regex at offset 20: reference to non-existent subpattern");
}

}  // namespace
}  // namespace pagewick
