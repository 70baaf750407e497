// pagewick-cli suggest against sites of several layouts on a private
// nginx (HTTPS with a throwaway CA): the book that the suggested rules
// download is, byte for byte, the one of a reader's own rules.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "base/text_codec.h"
#include "cli/cli_process.h"
#include "support/file_bytes.h"
#include "support/site_layouts.h"
#include "support/temp_folder.h"
#include "support/tls_nginx.h"

namespace pagewick {
namespace {

class SuggestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempFolder();
    nginx_ = std::make_unique<TlsNginx>(root_);
    layouts_ = SiteLayouts(nginx_->HttpsUrl(""));
    for (const SiteLayout& layout : layouts_) {
      for (const auto& [path, bytes] : layout.files) WriteFileMakingFolders(root_ + path, bytes);
    }
    WriteFileMakingFolders(root_ + "/index.html", HomePage());
    work_ = MakeTempFolder();
  }

  CliRun Cli(std::vector<std::string> args) {
    args.insert(args.end(), {"--cacert", nginx_->caFile()});
    return RunCli(args, work_);
  }

  // Runs pagewick-cli with a library of its own, made on first use.
  CliRun LibraryCli(std::vector<std::string> args) {
    if (home_.empty()) home_ = MakeTempFolder();
    const CliStart start{"", {"HOME=" + home_, "XDG_CONFIG_HOME=" + home_ + "/config",
                              "XDG_DATA_HOME=" + home_ + "/data", "XDG_STATE_HOME=" + home_ + "/state"}};
    args.insert(args.end(), {"--cacert", nginx_->caFile()});
    return RunCliFrom(start, args, work_);
  }

  // Adds `layout`'s novel to that library with the reader's rules; returns
  // the host of its site.
  std::string AddToLibrary(const SiteLayout& layout) {
    WriteFileMakingFolders(work_ + "/hand.ini", layout.handRules);
    const CliRun run = LibraryCli({"add", "--rules", work_ + "/hand.ini", "--delay", "0"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    return nginx_->HttpsUrl("").substr(std::string("https://").size());
  }

  std::string root_, work_, home_;
  std::unique_ptr<TlsNginx> nginx_;
  std::vector<SiteLayout> layouts_;
};

TEST_F(SuggestTest, SuggestedRulesDownloadTheReadersBook) {
  for (const SiteLayout& layout : layouts_) {
    SCOPED_TRACE(layout.name);
    const std::string suggested = work_ + "/" + layout.name + ".ini";
    const CliRun suggest = Cli({"suggest", nginx_->HttpsUrl(layout.listPath), "-o", suggested, "--delay", "0"});
    ASSERT_EQ(suggest.exitCode, 0) << suggest.out << suggest.err;
    EXPECT_NE(suggest.out.find("OK"), std::string::npos) << suggest.out;
    const std::string hand = work_ + "/" + layout.name + ".hand.ini";
    WriteFileMakingFolders(hand, layout.handRules);
    std::string books[2];
    const std::string rules[2] = {hand, suggested};
    for (int i = 0; i < 2; ++i) {
      const std::string book = work_ + "/" + layout.name + std::to_string(i) + ".txt";
      const CliRun download = Cli({"download", "--rules", rules[i], "--format", "txt-utf8", "--layout",
                                   "book", "-o", book, "--state", book + ".state"});
      ASSERT_EQ(download.exitCode, 0) << download.err;
      books[i] = ReadFile(book);
    }
    EXPECT_FALSE(books[0].empty());
    EXPECT_EQ(books[1], books[0]);
  }
}

// A list over two pages and chapters over two pages: the list's pages,
// six chapters' first pages and the further pages of three of them, each
// asked once; the check after writing asks nothing more.
TEST_F(SuggestTest, FetchesTheListAndSixChaptersEachPageOnce) {
  const SiteLayout* paged = nullptr;
  for (const SiteLayout& layout : layouts_) {
    if (layout.name == "ul_gbk_paged_minified") paged = &layout;
  }
  ASSERT_NE(paged, nullptr);
  const size_t before = nginx_->Requests().size();
  const CliRun run = Cli({"suggest", nginx_->HttpsUrl(paged->listPath), "-o", "paged.ini", "--delay", "0"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  std::vector<std::string> asked;
  for (size_t i = before; i < nginx_->Requests().size(); ++i) asked.push_back(nginx_->Requests()[i].uri);
  std::sort(asked.begin(), asked.end());
  // (nginx names the list page by the index file it served.)
  const std::vector<std::string> expected = {
      "/html/7/1.html", "/html/7/12.html",   "/html/7/12_2.html", "/html/7/1_2.html",
      "/html/7/3.html", "/html/7/5.html",    "/html/7/5_2.html",  "/html/7/7.html",
      "/html/7/9.html", "/html/7/index.html", "/html/7/index_2.html"};
  EXPECT_EQ(asked, expected);
  EXPECT_NE(run.err.find("(list pages 2, chapters sampled 6, chapter pages 9)"), std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find("Sample chapter 1: " + nginx_->HttpsUrl("/html/7/1.html")), std::string::npos)
      << run.out;
}

// Links in double quotes, single quotes and none: one pattern reads them,
// its group the address, and the file and stderr say the window reads no
// such rule.
TEST_F(SuggestTest, LinksOfSeveralFormsAreReadThroughTheAddressGroup) {
  const SiteLayout* layout = nullptr;
  for (const SiteLayout& l : layouts_) {
    if (l.name == "ul_gbk_mixed_quotes") layout = &l;
  }
  ASSERT_NE(layout, nullptr);
  const std::string file = work_ + "/mixed.ini";
  const CliRun run = Cli({"suggest", nginx_->HttpsUrl(layout->listPath), "-o", file, "--delay", "0"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string note =
      "the chapter links are written in more than one form: 章节开始 and 章节结束 are a pattern whose "
      "group 1 holds the address ([净化] 地址分组), which only pagewick-cli and pagewick-shelf read\n";
  EXPECT_NE(run.err.find("note: " + note), std::string::npos) << run.err;
  // The three newest stand above the list again, with the site's name.
  EXPECT_NE(run.out.find("Chapter links: 15 (each address group 1 of the pattern, [净化] 地址分组)\n"),
            std::string::npos) << run.out;
  const std::string written = GbkToUtf8(ReadFile(file));
  EXPECT_EQ(written.rfind("; " + note + "[配置文件]\n", 0), 0u) << written;
  std::string host = nginx_->HttpsUrl("").substr(std::string("https://").size());
  for (size_t at = host.find('.'); at != std::string::npos; at = host.find('.', at + 2)) host.insert(at, "\\");
  for (const std::string& line :
       {"\n章节开始=href=[\"']?(?:https?:)?(?://" + host + ")?(\n章节结束=)[ \"']\n",
        std::string("\n[净化]\n去重=1\n地址分组=1\n")}) {
    EXPECT_NE(written.find(line), std::string::npos) << line << written;
  }
}

TEST_F(SuggestTest, NamesItsFileAfterTheNovelAndNeverOverwritesWithoutForce) {
  const SiteLayout& layout = layouts_[0];
  const std::string url = nginx_->HttpsUrl(layout.listPath);
  CliRun run = Cli({"suggest", url, "--delay", "0", "--quiet"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "OK\n");
  const std::string written = ReadFile(work_ + "/山河旧梦.ini");
  ASSERT_FALSE(written.empty());

  WriteFileMakingFolders(work_ + "/山河旧梦.ini", "mine");
  const size_t asked = nginx_->Requests().size();
  run = Cli({"suggest", url, "--delay", "0"});
  EXPECT_EQ(run.exitCode, 2);
  // Refused once the list named the file: no chapter was fetched.
  const std::vector<TlsNginx::Request> requests = nginx_->Requests();
  ASSERT_EQ(requests.size(), asked + 1);
  EXPECT_EQ(requests.back().uri, layout.listPath + "index.html");
  EXPECT_NE(run.err.find("山河旧梦.ini exists; --force replaces it"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(work_ + "/山河旧梦.ini"), "mine");
  run = Cli({"suggest", url, "--delay", "0", "--force", "--quiet"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile(work_ + "/山河旧梦.ini"), written);
}

TEST_F(SuggestTest, APageThatIsNoListWritesNothing) {
  struct {
    std::string url;
    int exitCode;
    std::string said;
    bool trusted;
  } cases[] = {
      {nginx_->HttpsUrl("/"), 1, "pagewick-cli: no list of chapters found on " + nginx_->HttpsUrl("/"),
       true},
      {nginx_->HttpsUrl("/missing/"), 3,
       "pagewick-cli: the list page could not be fetched: " + nginx_->HttpsUrl("/missing/") +
           ": HTTP 404\n",
       true},
      // Without the site's CA: the certificate is refused, and --cacert named.
      {nginx_->HttpsUrl("/"), 3, "give its PEM file with --cacert FILE)\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    const std::vector<std::string> args = {"suggest", c.url, "-o", "x.ini", "--delay", "0",
                                           "--retries", "0"};
    const CliRun run = c.trusted ? Cli(args) : RunCli(args, work_);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    struct stat status;
    EXPECT_NE(stat((work_ + "/x.ini").c_str(), &status), 0);
  }
}

// A site of the library redesigned since its rules were written: suggest
// --site shows the markers that changed, writes nothing with --dry-run, and
// writes the site's file with rules that pass the check.
TEST_F(SuggestTest, SiteRulesAreDerivedAgainAfterARedesign) {
  const SiteLayout& layout = layouts_[0];
  const std::string host = AddToLibrary(layout);
  const auto cli = [&](std::vector<std::string> args) { return LibraryCli(args); };
  CliRun run;

  // The redesign: another body element, a heading with a class.
  for (const auto& [path, bytes] : layout.files) {
    std::string page = bytes;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"<div id=\"content\">", "<div id=\"chaptercontent\">"},
                                   {"<h1>", "<h1 class=\"title\">"}}) {
      for (size_t at = page.find(from); at != std::string::npos; at = page.find(from, at + to.size())) {
        page.replace(at, from.size(), to);
      }
    }
    WriteFileMakingFolders(root_ + path, page);
  }
  EXPECT_EQ(cli({"check", "--site", host}).exitCode, 1);

  run = cli({"suggest", "--site", host, "--dry-run", "--delay", "0"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  // The two markers the redesign broke, and nothing else.
  EXPECT_EQ(run.out.rfind("Changed (2):\n"
                          "  [配置文件] 标题开始: \"<h1>\" -> \"<h1 class=\"title\">\"\n"
                          "  [配置文件] 正文开始: \"<div id=\"content\">\" -> \"<div id=\"chaptercontent\">\"\n"
                          "List page: ", 0),
            0u) << run.out;
  EXPECT_NE(run.err.find("--dry-run: the site's file"), std::string::npos) << run.err;
  EXPECT_EQ(cli({"check", "--site", host}).exitCode, 1);

  run = cli({"suggest", "--site", host, "--delay", "0"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.err.find("wrote "), std::string::npos) << run.err;
  run = cli({"check", "--site", host});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
}

// A redesign that renames the body element and puts a block of readers'
// comments, longer than the story, beside it: the text the store holds of
// the chapters read before tells the story from the comments.
TEST_F(SuggestTest, SiteRulesAfterARedesignGoAroundTheStoredText) {
  const SiteLayout& layout = layouts_[0];
  const std::string host = AddToLibrary(layout);
  const auto cli = [&](std::vector<std::string> args) { return LibraryCli(args); };
  CliRun run = cli({"update", "--quiet"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

  int page = 0;
  for (const auto& [path, bytes] : layout.files) {
    std::string text = bytes;
    const size_t body = text.find("<div id=\"content\">");
    if (body == std::string::npos) continue;
    text.replace(body, std::string("<div id=\"content\">").size(), "<div id=\"chaptercontent\">");
    std::string talk = "<div class=\"talk\">";
    for (int k = 0; k < 8; ++k) {
      talk += Utf8ToGbk("读者" + std::to_string(++page) + "说：这一章写得真好，期待下一章！") + "<br />";
    }
    const size_t after = text.find("<div class=\"bottem2\">");
    ASSERT_NE(after, std::string::npos) << path;
    text.insert(after, talk + "</div>\n");
    WriteFileMakingFolders(root_ + path, text);
  }

  run = cli({"suggest", "--site", host, "--dry-run", "--delay", "0"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  // Only the body's marker changed: every other key still reads the pages
  // as the new ones would, so it stays the reader's (删除行 too, although
  // the site's line stands in the store's text: the book's text lacks it).
  EXPECT_EQ(run.out.rfind("Changed (1):\n"
                          "  [配置文件] 正文开始: \"<div id=\"content\">\" -> \"<div id=\"chaptercontent\">\"\n"
                          "List page: ", 0),
            0u) << run.out;
}

}  // namespace
}  // namespace pagewick
