// pagewick-cli suggest against sites of several layouts on a private
// nginx (HTTPS with a throwaway CA): the book that the suggested rules
// download is, byte for byte, the one of a reader's own rules.
#include <gtest/gtest.h>

#include <sys/stat.h>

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

  std::string root_, work_;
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
  const std::string home = MakeTempFolder();
  const CliStart start{"", {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                            "XDG_DATA_HOME=" + home + "/data", "XDG_STATE_HOME=" + home + "/state"}};
  const auto cli = [&](std::vector<std::string> args) {
    args.insert(args.end(), {"--cacert", nginx_->caFile()});
    return RunCliFrom(start, args, work_);
  };
  const SiteLayout& layout = layouts_[0];
  WriteFileMakingFolders(work_ + "/hand.ini", layout.handRules);
  CliRun run = cli({"add", "--rules", work_ + "/hand.ini", "--delay", "0"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string host = nginx_->HttpsUrl("").substr(std::string("https://").size());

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
  EXPECT_NE(run.out.find("  [配置文件] 正文开始: \"<div id=\"content\">\" -> \"<div id=\"chaptercontent\">\"\n"),
            std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  [配置文件] 标题开始: \"<h1>\" -> \"<h1 class=\"title\">\"\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.err.find("--dry-run: the site's file"), std::string::npos) << run.err;
  EXPECT_EQ(cli({"check", "--site", host}).exitCode, 1);

  run = cli({"suggest", "--site", host, "--delay", "0"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.err.find("wrote "), std::string::npos) << run.err;
  run = cli({"check", "--site", host});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
}

}  // namespace
}  // namespace pagewick
