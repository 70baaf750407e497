// pagewick-cli with the rules for chapters and lists over several pages,
// against a site on a private nginx whose chapters have 1 to 5 pages and
// whose list has 3. The expected text is built from the pieces the pages
// were made of; pages fetched are counted from nginx's access log.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/text_codec.h"
#include "cli/cli_process.h"
#include "cli/site_setup.h"
#include "cli/tls_nginx.h"
#include "settings/ini_file.h"
#include "settings/paging_rules.h"
#include "settings/site_rules.h"

namespace pagewick {
namespace {

constexpr int kChapters = 15;
constexpr int kListPages = 3;

std::string ChapterPath(int n, int page) {
  return "/p/" + std::to_string(n) + (page == 1 ? "" : "_" + std::to_string(page)) + ".html";
}

int PagesOf(int n) { return (n - 1) % 5 + 1; }

struct PagedSite {
  std::vector<std::pair<std::string, std::string>> files;  // path, GBK page
  std::string expected;                                    // the novel file
  std::string expectedNbspBreak;  // the file with "&nbsp;<br />" as the line-break marker
  std::vector<std::string> chapters, nbspChapters;  // the same, chapter by chapter

  // The file when chapters from `nbspFrom` on were cut with "&nbsp;<br />".
  std::string Mixed(int nbspFrom) const {
    std::string text;
    for (int n = 1; n <= kChapters; ++n) text += n >= nbspFrom ? nbspChapters[n - 1] : chapters[n - 1];
    return text;
  }
  int pages = 0;                                           // every page of every chapter
};

// Chapter n has PagesOf(n) pages. Its last page links on to the next
// chapter (n % 3 == 0, the list for the last chapter), to nothing
// (n % 3 == 1) or back to its first page (n % 3 == 2).
PagedSite MakePagedSite() {
  PagedSite site;
  std::string items[kListPages];
  for (int n = 1; n <= kChapters; ++n) {
    const std::string title = Utf8ToGbk("第" + std::to_string(n) + "章 分页");
    std::string body, nbspBody;
    for (int page = 1; page <= PagesOf(n); ++page) {
      const std::string line = "p" + std::to_string(n) + "-" + std::to_string(page);
      std::string next;
      if (page < PagesOf(n)) {
        next = ChapterPath(n, page + 1);
      } else if (n % 3 == 0) {
        next = n < kChapters ? ChapterPath(n + 1, 1) : "/book/index.html";
      } else if (n % 3 == 2) {
        next = ChapterPath(n, 1);
      }
      std::string html = "<html><body>\r\n<h2>" + title + "</h2>\r\n<div class=\"cont\">" + line +
                         "a<br />" + line + "b&nbsp;<br /></div><div class=\"chapter_Turnpage\">";
      if (!next.empty()) html += "<a class=\"next\" href=\"" + next + "\">" + Utf8ToGbk("下一页") + "</a>";
      html += "</div>\r\n</body></html>\r\n";
      site.files.emplace_back(ChapterPath(n, page), html);
      body += line + "a\n\r" + line + "b\n\r";
      nbspBody += line + "a" + line + "b\n\r";  // the plain "<br />" goes as a tag
      ++site.pages;
    }
    site.expected += title + "\n\r" + body;
    site.expectedNbspBreak += title + "\n\r" + nbspBody;
    site.chapters.push_back(title + "\n\r" + body);
    site.nbspChapters.push_back(title + "\n\r" + nbspBody);
    items[(n - 1) * kListPages / kChapters] +=
        "<li><a href=\"" + ChapterPath(n, 1) + "\">" + std::to_string(n) + "</a></li>\r\n";
  }
  for (int i = 0; i < kListPages; ++i) {
    const std::string path = i == 0 ? "/book/index.html" : "/book/index_" + std::to_string(i + 1) + ".html";
    std::string html = "<html><body>\r\n<div class=\"booklist\"><ul>\r\n" + items[i] +
                       "</ul></div>\r\n<div class=\"tishi\">x</div>\r\n";
    if (i + 1 < kListPages) {
      html += "<a class=\"lnext\" href=\"/book/index_" + std::to_string(i + 2) + ".html\">&gt;</a>\r\n";
    }
    site.files.emplace_back(path, html + "</body></html>\r\n");
  }
  return site;
}

class PagedSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempFolder();
    ASSERT_EQ(::system(("mkdir -p " + root_ + "/book " + root_ + "/p").c_str()), 0);
    for (const auto& [path, page] : site_.files) WriteFile(root_ + path, page);
    nginx_ = std::make_unique<TlsNginx>(root_);
    work_ = MakeTempFolder();
    IniFile file(WriteSetupIni(
        work_, GbkSiteRules(nginx_->HttpsUrl(""), nginx_->HttpsUrl("/book/index.html"))));
    file.WriteString(kPagingSection, kChapterNextStartKey, "<a class=\"next\" href=\"");
    file.WriteString(kPagingSection, kChapterNextEndKey, "\">");
    file.WriteString(kPagingSection, kListNextStartKey, "<a class=\"lnext\" href=\"");
    file.WriteString(kPagingSection, kListNextEndKey, "\">");
    nginx_->AccessLog();
  }

  void SetLineBreak(const std::string& marker) {
    SiteRules rules = ReadSiteRules(IniFile(work_ + "/setup.ini"));
    rules.lineBreak = marker;
    IniFile file(work_ + "/setup.ini");
    WriteSiteRules(file, rules);
  }

  int RequestsSince(size_t* seen) {
    const std::string log = nginx_->AccessLog();
    std::istringstream lines(log.substr(*seen));
    *seen = log.size();
    int count = 0;
    std::string line;
    while (std::getline(lines, line)) ++count;
    return count;
  }

  PagedSite site_ = MakePagedSite();
  std::string root_, work_;
  std::unique_ptr<TlsNginx> nginx_;
};

TEST_F(PagedSiteTest, EveryPageOfEveryChapterAndOfTheListIsJoinedInOrder) {
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    size_t seen = nginx_->AccessLog().size();
    const CliRun run = RunCli({"download", "--rules", work_ + "/setup.ini", "-o", "n.txt", "--state",
                               work_ + "/state-" + jobs, "--cacert", nginx_->caFile(), "-j", jobs,
                               "--quiet"},
                              work_);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(work_ + "/n.txt"), site_.expected);
    // Each page once: no page of a chain is fetched again, and a link to
    // the next chapter or the list is never followed.
    EXPECT_EQ(RequestsSince(&seen), kListPages + site_.pages);
  }
}

TEST_F(PagedSiteTest, CheckShowsThePagesItFollowed) {
  struct {
    const char* sample;
    int exitCode;
    std::string shown;
  } cases[] = {
      {"5", 0, "  chapter pages followed: 5 (the next link leads to a page already followed)\n"
            "    page 1 " + nginx_->HttpsUrl("/p/5.html") + "\n"
            "    page 2 " + nginx_->HttpsUrl("/p/5_2.html") + "\n"
            "    page 3 " + nginx_->HttpsUrl("/p/5_3.html") + "\n"
            "    page 4 " + nginx_->HttpsUrl("/p/5_4.html") + "\n"
            "    page 5 " + nginx_->HttpsUrl("/p/5_5.html") + "\n"},
      {"3", 0, "  chapter pages followed: 3 (the next link leads to the next chapter or the list)\n"},
      // A one-page chapter has no next link: the check cannot tell the
      // marker is right, and says so.
      {"1", 1, "  chapter pages followed: 1 (no next link)\n"
            "    page 1 " + nginx_->HttpsUrl("/p/1.html") + "\n"
            "  title: " + std::string("第1章 分页") + "\n"
            "  body: 14 bytes, 2 lines\n    | p1-1a\n    | p1-1b\n"
            "Marker 章节下页开始: not found on the sample chapter\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    const CliRun run = RunCli({"check", "--rules", work_ + "/setup.ini", "--cacert",
                               nginx_->caFile(), "--sample", c.sample},
                              work_);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    EXPECT_NE(run.out.find("List pages followed: 3 (no next link)\n"
                           "    page 1 " + nginx_->HttpsUrl("/book/index.html") + "\n"
                           "    page 2 " + nginx_->HttpsUrl("/book/index_2.html") + "\n"
                           "    page 3 " + nginx_->HttpsUrl("/book/index_3.html") + "\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Chapter links: 15\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
  }
}

TEST_F(PagedSiteTest, ChangedRulesCutKeptPagesAgainElseTellWhichChaptersToRefetch) {
  const std::string note =
      "note: the rules that shape the text changed since 15 of the stored chapters were fetched, "
      "and their pages were not kept (--keep-pages): chapters 1-15 still have the old text; run "
      "again with --fresh to fetch every chapter again, or --refresh 15 to fetch the chapters "
      "from 1 on\n";
  const std::string recut =
      "note: the rules that shape the text changed: 15 stored chapters were cut again from their "
      "kept pages\n";
  const std::string noteTen =
      "note: the rules that shape the text changed since 10 of the stored chapters were fetched, "
      "and their pages were not kept (--keep-pages): chapters 1-10 still have the old text; run "
      "again with --fresh to fetch every chapter again, or --refresh 15 to fetch the chapters "
      "from 1 on\n";
  constexpr int kNone = kChapters + 1;
  struct Step {
    const char* lineBreak;
    std::vector<std::string> extra;
    int requests;  // list pages included
    int nbspFrom;  // the first chapter with the "&nbsp;<br />" text
    std::string err;  // a note the run must give, "" for none
  };
  struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"pages kept",
       {{"<br />", {"--keep-pages"}, kListPages + site_.pages, kNone, ""},
        {"&nbsp;<br />", {}, kListPages, 1, recut},
        {"<br />", {}, kListPages, kNone, recut},
        {"<br />", {}, kListPages, kNone, ""}}},
      {"pages not kept",
       {{"<br />", {}, kListPages + site_.pages, kNone, ""},
        {"&nbsp;<br />", {}, kListPages, kNone, note},
        {"&nbsp;<br />", {}, kListPages, kNone, note},
        // Chapters 11 to 15 (15 pages) fetched again have the new text.
        {"&nbsp;<br />", {"--refresh", "5"}, kListPages + 15, 11, noteTen},
        {"&nbsp;<br />", {}, kListPages, 11, noteTen},
        {"&nbsp;<br />", {"--refresh", "15"}, kListPages + site_.pages, 1, ""},
        {"&nbsp;<br />", {}, kListPages, 1, ""}}},
  };
  for (const auto& c : cases) {
    const std::string state = work_ + "/" + c.name;
    size_t seen = nginx_->AccessLog().size();
    int number = 0;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(std::string(c.name) + ", run " + std::to_string(++number));
      SetLineBreak(step.lineBreak);
      std::vector<std::string> args = {"download", "--rules", work_ + "/setup.ini", "-o", "n.txt",
                                       "--state", state, "--cacert", nginx_->caFile(), "--quiet"};
      args.insert(args.end(), step.extra.begin(), step.extra.end());
      const CliRun run = RunCli(args, work_);
      ASSERT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(ReadFile(work_ + "/n.txt"), site_.Mixed(step.nbspFrom));
      EXPECT_EQ(RequestsSince(&seen), step.requests);
      if (step.err.empty()) {
        EXPECT_EQ(run.err.find("note:"), std::string::npos) << run.err;
      } else {
        EXPECT_NE(run.err.find(step.err), std::string::npos) << run.err;
      }
    }
  }
}

}  // namespace
}  // namespace pagewick
