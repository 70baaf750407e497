// pagewick-cli check with the rules for chapters and lists over several
// pages, against a site on a private nginx whose chapters have 1 to 5 pages
// and whose list has 3: what the report shows of the pages it followed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_process.h"
#include "support/paged_site.h"
#include "support/site_setup.h"
#include "support/tls_nginx.h"
#include "settings/ini_file.h"
#include "settings/paging_rules.h"
#include "settings/site_rules.h"

namespace pagewick {
namespace {

// Each test gets its own site folder, server and work folder. The server has to be up before the
// rules are written, because the addresses in them come from it.
class PagedSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempFolder();
    site_.WriteTo(root_);
    nginx_ = std::make_unique<TlsNginx>(root_);
    work_ = MakeTempFolder();
    IniFile file(WriteSetupIni(
        work_, GbkSiteRules(nginx_->HttpsUrl(""), nginx_->HttpsUrl("/book/index.html"))));
    // The paging markers are added to the setup.ini that WriteSetupIni has just written, the same
    // file the test passes to --rules. Each start and end marker enclose the address of a next
    // link. The quote before the class name keeps the two links apart: class="next" does not occur
    // within class="lnext", so a chapter's marker cannot match a list's link.
    file.WriteString(kPagingSection, kChapterNextStartKey, "<a class=\"next\" href=\"");
    file.WriteString(kPagingSection, kChapterNextEndKey, "\">");
    file.WriteString(kPagingSection, kListNextStartKey, "<a class=\"lnext\" href=\"");
    file.WriteString(kPagingSection, kListNextEndKey, "\">");
  }

  PagedSite site_ = MakePagedSite();
  std::string root_, work_;
  std::unique_ptr<TlsNginx> nginx_;
};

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
      // A one-page chapter has no next link: the chapters after it are
      // looked at until one has.
      {"1", 0, "  chapter pages followed: 1 (no next link)\n"
            "    page 1 " + nginx_->HttpsUrl("/p/1.html") + "\n"
            "  title: " + std::string("第1章 分页") + "\n"
            "  body: 14 bytes, 2 lines\n    | p1-1a\n    | p1-1b\n"
            "Markers:\n"
            "  列表开始: found on the list page\n"
            "  列表结束: found on the list page\n"
            "  列表下页开始: found on the list page\n"
            "  列表下页结束: found on the list page\n"
            "  章节下页开始: found on the sample chapter\n"},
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

// Next-page markers found on no page looked at are a warning naming the
// chapters looked at, never a failure: a novel whose list and chapters have
// one page each is checked, and added, under its site's rules. Here the
// list keeps its first page only, so the chapters after the sample end at 5.
TEST_F(PagedSiteTest, NextPageMarkersFoundNowhereAreAWarning) {
  IniFile file(work_ + "/setup.ini");
  file.WriteString(kPagingSection, kChapterNextStartKey, "<a class=\"gone\" href=\"");
  file.WriteString(kPagingSection, kListNextStartKey, "<a class=\"gone\" href=\"");
  const CliRun run = RunCli(
      {"check", "--rules", work_ + "/setup.ini", "--cacert", nginx_->caFile(), "--sample", "2"},
      work_);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  for (const std::string& line :
       {std::string("  列表下页开始: not found on the list pages (a warning: a list of one page "
                    "has no next link)\n"),
        std::string("  章节下页开始: not found on the sample chapters 2, 3, 4, 5 (a warning: "
                    "a chapter of one page has no next link)\n"),
        std::string("\nOK\n")}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
  }
}

}  // namespace
}  // namespace pagewick
