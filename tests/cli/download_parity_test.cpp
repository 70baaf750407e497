// pagewick-cli download against a generated site on a private nginx: the
// file must be byte for byte what the window writes after one run with the
// same rules, in both site encodings.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/novel_site.h"
#include "base/text_codec.h"
#include "cli/cli_process.h"
#include "support/site_setup.h"
#include "settings/site_rules.h"
#include "support/nginx_server.h"

namespace pagewick {
namespace {

// Rules of the window's defaults, pointed at one half of the site.
SiteRules RulesFor(const NginxServer& nginx, const std::string& encoding, const std::string& name) {
  SiteRules rules = DefaultSiteRules();
  // Callers pass the name as UTF-8 text, while the rules hold it in GBK, so it is converted here.
  // Without this, a name such as 测试小说 would go into the rules as the wrong bytes.
  rules.novelName = Utf8ToGbk(name);
  // The encoding string does two jobs: it sets this flag and it is the folder of the site's half
  // in both addresses below. Anything but "utf8" counts as GBK.
  rules.utf8 = encoding == "utf8";
  rules.chapterPrefix = nginx.Url("/" + encoding);
  rules.listAddress = nginx.Url("/" + encoding + "/book/index.html");
  return rules;
}


// The site is generated and served once for the whole suite, and the tests only read it. Whatever
// a run writes goes to a temporary folder the test makes for itself, so the tests can run in any
// order.
class DownloadParityTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The 40 chapters made here are the 40 that the progress, summary and check tests below spell
    // out, so a new count has to be carried into their expected texts.
    site_ = new NovelSite(MakeNovelSite(40, 7));
    root_ = new std::string(MakeTempFolder());
    site_->WriteTo(*root_);
    // The server gets the folder after the pages have been written to it, so no test can ask for a
    // page that is not there yet.
    nginx_ = new NginxServer(NginxServer::Start(*root_));
  }
  static void TearDownTestSuite() {
    // The server goes first, as it serves the folder that root_ names.
    delete nginx_;
    delete site_;
    delete root_;
  }
  // Static because googletest builds a new fixture object for each test, while the suite's set-up
  // and tear-down are static functions that run once.
  static NovelSite* site_;
  static std::string* root_;
  static NginxServer* nginx_;
};
NovelSite* DownloadParityTest::site_ = nullptr;
std::string* DownloadParityTest::root_ = nullptr;
NginxServer* DownloadParityTest::nginx_ = nullptr;

TEST_F(DownloadParityTest, TxtEqualsTheWindowsFileInBothEncodingsAndAnyParallelism) {
  struct {
    const char* encoding;
    // Kept as text because it is handed over as a command line argument. One job gives the plain
    // order; 5 and 8 let pages arrive out of order, which must not show in the file.
    const char* jobs;
  } cases[] = {{"gbk", "1"}, {"gbk", "8"}, {"utf8", "1"}, {"utf8", "5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.encoding) + " -j " + c.jobs);
    // A new folder for each case, so a file left by the case before cannot pass for this one's
    // result.
    const std::string work = MakeTempFolder();
    const std::string rules = WriteSetupIni(work, RulesFor(*nginx_, c.encoding, "测试小说"));
    const CliRun run = RunCli({"download", "--rules", rules, "-j", c.jobs, "--quiet"}, work);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The default name is the novel name in the working folder, as the
    // window names its file.
    EXPECT_EQ(ReadFile(work + "/测试小说.txt"), site_->ExpectedNovel());
  }
}

TEST_F(DownloadParityTest, TxtUtf8IsTheSameTextWithLfLineEnds) {
  const std::string work = MakeTempFolder();
  const std::string rules = WriteSetupIni(work, RulesFor(*nginx_, "utf8", "n"));
  const CliRun run = RunCli(
      {"download", "--rules", rules, "--format", "txt-utf8", "-o", work + "/out.txt", "--quiet"},
      work);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Independent of the program: the expected GBK file, decoded, with each
  // two-byte line end and each lone CR or LF as one LF.
  std::string expected = GbkToUtf8(site_->ExpectedNovel());
  std::string lf;
  // CR LF and LF CR each become one LF, but two equal characters are two line ends: "a\r\n\r\nb"
  // gives "a\n\nb", and "a\n\nb" stays as it is.
  for (size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] == '\n' || expected[i] == '\r') {
      lf += '\n';
      // The size check comes first so that a line end as the last byte is not compared with a byte
      // past the end.
      if (i + 1 < expected.size() && (expected[i + 1] == '\n' || expected[i + 1] == '\r') &&
          expected[i + 1] != expected[i]) {
        ++i;
      }
    } else {
      lf += expected[i];
    }
  }
  EXPECT_EQ(ReadFile(work + "/out.txt"), lf);
}

TEST_F(DownloadParityTest, AutoEncodingReadsEachHalfRight) {
  for (const char* encoding : {"gbk", "utf8"}) {
    SCOPED_TRACE(encoding);
    const std::string work = MakeTempFolder();
    SiteRules rules = RulesFor(*nginx_, encoding, "n");
    // For the GBK half this gives true and for the UTF-8 half false. A run that trusted the rules
    // instead of the page would decode the text wrongly and fail the byte comparison.
    rules.utf8 = std::string(encoding) != "utf8";  // the rules say the wrong one
    const CliRun run = RunCli({"download", "--rules", WriteSetupIni(work, rules), "--encoding",
                               "auto", "-o", "n.txt", "--quiet"},
                              work);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(work + "/n.txt"), site_->ExpectedNovel());
  }
}

// The window's rule for novel names: a sub-folder serves, nothing leads
// out of the folder or anywhere else.
TEST_F(DownloadParityTest, ANameThatLeavesTheFolderIsRefusedAndASubFolderServes) {
  const std::string work = MakeTempFolder();
  // The program runs in inner, one level below the temporary folder, so a name that did get out by
  // one step would land in a place this test can look at. The folder sub is made beforehand for
  // the sub/book case.
  ASSERT_EQ(::system(("mkdir -p " + work + "/inner/sub").c_str()), 0);
  struct {
    // The name with the control character is written as two literals because a hex escape takes in
    // every hex digit after it: "\x01b" would be the single character 0x1b.
    const char* name;
    int exitCode;
    const char* file;  // below work/inner, "" when nothing may be written
  } cases[] = {
      {"../escape", 2, ""},
      {"sub/../../escape", 2, ""},
      {"..", 2, ""},
      {"/abs", 2, ""},
      {"a\x01" "b", 2, ""},
      {"sub/book", 0, "sub/book.txt"},
      {"..book", 0, "..book.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string rules = WriteSetupIni(work, RulesFor(*nginx_, "gbk", c.name));
    const CliRun run = RunCli({"download", "--rules", rules, "--quiet"}, work + "/inner");
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    // For a refused name only the exit code is checked here; the checks after the loop look for a
    // stray file.
    if (*c.file) {
      EXPECT_EQ(ReadFile(work + "/inner/" + c.file), site_->ExpectedNovel());
    }
  }
  // Both "../escape" and "sub/../../escape", taken from inner, come to this path.
  EXPECT_NE(::access((work + "/escape.txt").c_str(), F_OK), 0);
  // This one would appear if the leading dots were dropped from the name instead of the name being
  // refused.
  EXPECT_NE(::access((work + "/inner/escape.txt").c_str(), F_OK), 0);
}

}  // namespace
}  // namespace pagewick

namespace pagewick {
namespace {

TEST_F(DownloadParityTest, WithoutATerminalEachChapterGetsOneLine) {
  const std::string work = MakeTempFolder();
  const std::string rules = WriteSetupIni(work, RulesFor(*nginx_, "utf8", "n"));
  const CliRun run = RunCli({"download", "--rules", rules, "-j", "3"}, work);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::string expected = "rules: " + rules + "\n40 chapters listed on " +
                         nginx_->Url("/utf8/book/index.html") + ", 40 to fetch\n";
  // The numbers rise by one and the titles follow the list even with three jobs, so line n is for
  // chapter n, held at index n - 1. Titles are kept in GBK and printed as UTF-8.
  for (size_t n = 1; n <= 40; ++n) {
    expected += "[" + std::to_string(n) + "/40] " + GbkToUtf8(site_->chapters[n - 1].title) + "\n";
  }
  // Only the start is compared exactly. The summary after it ends in a time that differs from run
  // to run, so it is searched for up to that point.
  EXPECT_EQ(run.err.substr(0, expected.size()), expected);
  EXPECT_NE(run.err.find("40 of 40 chapters written to ./n.txt in "), std::string::npos) << run.err;
}

TEST_F(DownloadParityTest, CheckReportsTheFourStepsAndJudgesTheSample) {
  const std::string url = nginx_->Url("/gbk/book/");
  const std::string& list = site_->list_page;
  // The marker is 22 characters long, so the region starts just behind it and ends just before the
  // closing marker; neither is counted in the reported size.
  const size_t regionStart = list.find("<div class=\"booklist\">") + 22;
  const size_t regionSize = list.find("<div class=\"tishi\">") - regionStart;
  struct {
    const char* what;
    // True makes the program read the GBK half as UTF-8, so the Chinese markers of the rules are
    // not found in the page.
    bool rulesUtf8;
    const char* titleEnd;
    std::vector<std::string> extra;
    int exitCode;
    std::vector<std::string> lines;  // each must stand in the report as a whole line
  } cases[] = {
      {"good rules", false, "</h2>", {}, 0,
       {"List page: " + url + "index.html",
        "List region: " + std::to_string(regionSize) + " bytes",
        "Chapter links: 40",
        "  first  1 " + url + "1.html", "         2 " + url + "2.html", "         3 " + url + "3.html",
        "  last   38 " + url + "38.html", "         40 " + url + "40.html",
        "Sample chapter 1: " + url + "1.html", "  title: 第1章 山路漫漫", "OK"}},
      {"sample 3", false, "</h2>", {"--sample", "3"}, 0,
       {"Sample chapter 3: " + url + "3.html", "  title: 第3章 <span>夜行</span>", "OK"}},
      {"no title", false, "</h9>", {}, 1,
       {"  标题结束: NOT FOUND on the sample chapter", "Warning: the title is empty",
        "FAILED: 标题结束 not found on the sample chapter"}},
      {"wrong encoding", true, "</h2>", {}, 1,
       {"  hint: the page reads cleaner as GBK (--encoding gbk)", "Chapter links: 0",
        "Sample chapter 1: the list has no such chapter",
        "FAILED: 列表开始 not found on the list page; 列表结束 not found on the list page; "
        "章节开始 not found on the list region; 章节结束 not found on the list region; no "
        "sample chapter"}},
      {"sample beyond the list", false, "</h2>", {"--sample", "41"}, 1,
       {"Sample chapter 41: the list has no such chapter"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string work = MakeTempFolder();
    SiteRules rules = RulesFor(*nginx_, "gbk", "n");
    rules.utf8 = c.rulesUtf8;
    rules.titleEnd = c.titleEnd;
    std::vector<std::string> args = {"check", "--rules", WriteSetupIni(work, rules)};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const CliRun run = RunCli(args, work);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    for (const std::string& line : c.lines) {
      // The line feed put before the report lets its first line match too. With one on both sides,
      // "Chapter links: 4" would not pass for "Chapter links: 40".
      EXPECT_NE(("\n" + run.out).find("\n" + line + "\n"), std::string::npos)
          << "missing line: " << line << "\nreport:\n" << run.out;
    }
  }
}

}  // namespace
}  // namespace pagewick

namespace pagewick {
namespace {

TEST_F(DownloadParityTest, OnATerminalOneProgressLineIsRedrawnThenTheSummary) {
  const std::string work = MakeTempFolder();
  const std::string rules = WriteSetupIni(work, RulesFor(*nginx_, "gbk", "n"));
  const CliRun run = RunCliOnTerminal({"download", "--rules", rules, "-j", "2"}, work);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  // The terminal turns LF into CR LF; the line is redrawn in place.
  EXPECT_EQ(run.out.rfind("rules: " + rules + "\r\n\r\x1b[K[0/40] ", 0), 0u) << run.out;
  // CR goes back to the start of the line and ESC [K clears it. Searching from the end finds the
  // final redraw, and the next check starts there, so the summary must follow it.
  const size_t last = run.out.rfind("\r\x1b[K[40/40] ");
  ASSERT_NE(last, std::string::npos) << run.out;
  EXPECT_NE(run.out.find(", failures 0\r\n40 of 40 chapters written to ./n.txt in ", last),
            std::string::npos)
      << run.out;
  // A redraw starts with CR and the clear sequence, so a counter right behind a line feed could
  // only be a line of its own.
  EXPECT_EQ(run.out.find("\n[1/40] "), std::string::npos);  // no line per chapter
  EXPECT_EQ(ReadFile(work + "/n.txt"), site_->ExpectedNovel());
}

}  // namespace
}  // namespace pagewick
