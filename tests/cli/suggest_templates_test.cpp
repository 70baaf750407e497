// pagewick-cli suggest against the templates of real sites, served over
// HTTP by nginx and over HTTPS by a private nginx with a throwaway CA: the
// book that the suggested rules download, unedited, is byte for byte the
// book of a skilled reader's rules.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cli/cli_process.h"
#include "support/file_bytes.h"
#include "support/nginx_server.h"
#include "support/site_templates.h"
#include "support/temp_folder.h"
#include "support/tls_nginx.h"

namespace pagewick {
namespace {

TEST(SuggestTemplatesTest, EveryTemplateGivesTheReadersBookWithNoEdit) {
  const std::string root = MakeTempFolder();
  const NginxServer http = NginxServer::Start(root);
  const TlsNginx https(root);
  const std::string work = MakeTempFolder();
  for (const SiteTemplate& t : SiteTemplates(http.Url(""), https.HttpsUrl(""))) {
    const SiteLayout& site = t.site;
    SCOPED_TRACE(site.name);
    for (const auto& [path, bytes] : site.files) WriteFileMakingFolders(root + path, bytes);
    const auto cli = [&](std::vector<std::string> args) {
      if (t.https) args.insert(args.end(), {"--cacert", https.caFile()});
      return RunCli(args, work);
    };
    const std::string list = t.redirected ? https.HttpUrl(site.listPath)
                             : t.https    ? https.HttpsUrl(site.listPath)
                                          : http.Url(site.listPath);
    const std::string suggested = work + "/" + site.name + ".ini";
    const CliRun suggest = cli({"suggest", list, "-o", suggested, "--delay", "0"});
    EXPECT_EQ(suggest.exitCode, 0) << suggest.out << suggest.err;
    const std::string hand = work + "/" + site.name + ".hand.ini";
    WriteFileMakingFolders(hand, site.handRules);
    std::string books[2];
    const std::string rules[2] = {hand, suggested};
    for (int i = 0; i < 2; ++i) {
      const std::string book = work + "/" + site.name + std::to_string(i) + ".txt";
      const CliRun download = cli({"download", "--rules", rules[i], "--format", "txt-utf8", "--layout",
                                   "book", "-o", book, "--state", book + ".state", "--delay", "0"});
      EXPECT_EQ(download.exitCode, 0) << download.err;
      books[i] = ReadFile(book);
    }
    // The reader's book ends on the last line of the last chapter.
    EXPECT_NE(books[0].find("明白了" + std::to_string(site.chapters + 100)), std::string::npos);
    size_t same = 0;
    while (same < books[0].size() && same < books[1].size() && books[0][same] == books[1][same]) ++same;
    const size_t from = same < 120 ? 0 : same - 120;
    EXPECT_EQ(books[1].size(), books[0].size());
    EXPECT_EQ(books[1].substr(from, 240), books[0].substr(from, 240)) << "the books part at byte " << same;
  }
}

}  // namespace
}  // namespace pagewick
