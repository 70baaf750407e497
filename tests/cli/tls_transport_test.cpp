// The companion's transport against a private nginx: HTTPS verified against
// a throwaway CA, HTTP/2, gzip, a 301 from plain HTTP, redirect chains,
// cookies and the User-Agent.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "support/novel_site.h"
#include "base/text_codec.h"
#include "cli/cli_process.h"
#include "support/site_setup.h"
#include "support/tls_nginx.h"

namespace pagewick {
namespace {

// The site and the server are made once and shared by the tests of this suite, so the server's
// access log keeps growing from one test to the next. What a test changes goes into a work folder
// of its own.
class TlsTransportTest : public ::testing::Test {
 protected:
  // googletest calls this before the first test and without a fixture object, which is why the
  // shared state is held in static pointers. The files are written under root_, and the server is
  // given its gbk folder.
  static void SetUpTestSuite() {
    site_ = new NovelSite(MakeNovelSite(12, 3));
    root_ = new std::string(MakeTempFolder());
    site_->WriteTo(*root_);
    nginx_ = new TlsNginx(*root_ + "/gbk");
  }
  static void TearDownTestSuite() {
    delete nginx_;
    delete site_;
    delete root_;
  }

  // Rules whose chapter prefix is the HTTPS site and whose list is `list`.
  static std::string Rules(const std::string& folder, const std::string& list) {
    // Only the list address varies between callers. The chapter prefix stays HTTPS even when the
    // list is asked for over plain HTTP or through redirects.
    return WriteSetupIni(folder, GbkSiteRules(nginx_->HttpsUrl(""), list));
  }

  static NovelSite* site_;
  static std::string* root_;
  static TlsNginx* nginx_;
};
NovelSite* TlsTransportTest::site_ = nullptr;
std::string* TlsTransportTest::root_ = nullptr;
TlsNginx* TlsTransportTest::nginx_ = nullptr;

TEST_F(TlsTransportTest, ListAddressesThatReachTheNovelAndThoseRefused) {
  // Ten redirects are followed and an eleventh is refused: /hop/9 still reaches the list, /hop/10
  // does not. The first and last rows use the same address, so the CA file alone decides between a
  // full download and exit code 3.
  struct {
    std::string list;
    bool withCa;
    int exitCode;
    const char* errPart;  // "" for a full download
  } cases[] = {
      {nginx_->HttpsUrl("/book/index.html"), true, 0, ""},
      {nginx_->HttpUrl("/book/index.html"), true, 0, ""},  // 301 to HTTPS
      {nginx_->HttpsUrl("/hop/9"), true, 0, ""},           // ten redirects
      {nginx_->HttpsUrl("/hop/10"), true, 3, "redirect refused"},
      {nginx_->HttpsUrl("/to-ftp"), true, 3, "redirect refused"},
      {nginx_->HttpsUrl("/book/index.html"), false, 3,
       "TLS refused: SSL certificate problem: unable to get local issuer certificate (if a CA "
       "of your own signed the site's certificate, give its PEM file with --cacert FILE)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list + (c.withCa ? " with the CA" : " without the CA"));
    const std::string work = MakeTempFolder();
    // With no retries a refused address fails at the first attempt. The output name is relative
    // and is read back from the work folder, where the command runs.
    std::vector<std::string> args = {"download", "--rules", Rules(work, c.list), "-o", "n.txt",
                                     "--quiet", "--retries", "0"};
    if (c.withCa) {
      args.push_back("--cacert");
      args.push_back(nginx_->caFile());
    }
    const CliRun run = RunCli(args, work);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    if (*c.errPart) {
      EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(ReadFile(work + "/n.txt"), site_->ExpectedNovel());
    }
  }
}

TEST_F(TlsTransportTest, CheckSaysHowToTrustACaOfOnesOwn) {
  const std::string work = MakeTempFolder();
  const std::string rules = Rules(work, nginx_->HttpsUrl("/book/index.html"));
  const CliRun refused = RunCli({"check", "--rules", rules, "--retries", "0"}, work);
  EXPECT_EQ(refused.exitCode, 3) << refused.out;
  // For check the reason is part of the report on standard output, whereas the download test above
  // looks for it on standard error.
  EXPECT_NE(refused.out.find("  could not be fetched: the list page " +
                             nginx_->HttpsUrl("/book/index.html") +
                             " could not be fetched: TLS refused: "),
            std::string::npos)
      << refused.out;
  EXPECT_NE(refused.out.find("give its PEM file with --cacert FILE)\n"), std::string::npos)
      << refused.out;
  // The same rules pass once the CA is given, which shows that the certificate was the only
  // obstacle.
  const CliRun trusted = RunCli({"check", "--rules", rules, "--cacert", nginx_->caFile()}, work);
  EXPECT_EQ(trusted.exitCode, 0) << trusted.out;
}

TEST_F(TlsTransportTest, ChaptersComeOverHttp2GzippedWithTheSessionCookieAndABrowserAgent) {
  const std::string work = MakeTempFolder();
  // The log already holds the requests of earlier tests. Its length before the run marks where
  // this run's lines begin, and without it their chapters would be counted too.
  const size_t logBefore = nginx_->AccessLog().size();
  const CliRun run = RunCli({"download", "--rules", Rules(work, nginx_->HttpsUrl("/book/index.html")),
                             "-o", "n.txt", "--quiet", "-j", "4", "--cacert", nginx_->caFile()},
                            work);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile(work + "/n.txt"), site_->ExpectedNovel());
  std::istringstream log(nginx_->AccessLog().substr(logBefore));
  int chapters = 0;
  std::set<std::string> connections;
  for (std::string line; std::getline(log, line);) {
    // A log line begins with the path asked for. The list page lies under /book/ as well, so it is
    // skipped and only chapters are left.
    if (line.rfind("/book/", 0) != 0 || line.rfind("/book/index.html", 0) == 0) continue;
    SCOPED_TRACE(line);
    ++chapters;
    EXPECT_NE(line.find(" HTTP/2.0 "), std::string::npos);
    EXPECT_EQ(line.find(" HTTP/2.0 - "), std::string::npos);  // a gzip ratio, so gzipped
    EXPECT_NE(line.find("cookie=sid=pagewick42 "), std::string::npos);
    const size_t conn = line.find(" conn=");
    // This has to stop the test, because substr throws when its start is npos.
    ASSERT_NE(conn, std::string::npos);
    // The search for the closing space starts one past conn, since the text found begins with a
    // space itself. From " conn=7 ua=" it takes " conn=7"; starting at conn would give an empty
    // string for every line, and the set would always hold one entry.
    connections.insert(line.substr(conn, line.find(' ', conn + 1) - conn));
    EXPECT_NE(line.find("ua=Mozilla/5.0 (X11; Linux x86_64)"), std::string::npos);
  }
  // Each of the 12 chapters was asked for exactly once. The count also keeps the loop from passing
  // without having looked at a single line.
  EXPECT_EQ(chapters, 12);
  // Kept alive: one connection carries every chapter's stream.
  EXPECT_EQ(connections.size(), 1u);
}

}  // namespace
}  // namespace pagewick
