// Prints what suggest costs at the default pace on a loopback HTTPS nginx:
//  - suggest LIST_URL on each of the test layouts (one with its list and
//    its chapters over two pages), without --delay: the time and the pages
//    asked (target: under 3 s; the list's pages and six chapters);
//  - suggest --site HOST --dry-run on a library of 20 novels of one site
//    whose chapter pages were redesigned, at the library's default pace
//    (500 ms between requests): the time and the pages asked (target:
//    under 10 s).
// The site's pace is the figure's floor: every request after the first
// waits its interval.
//
// Usage: suggest_site_bench [novels]   (default 20)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/text_codec.h"
#include "support/site_layouts.h"
#include "support/temp_folder.h"
#include "support/tls_nginx.h"

namespace pagewick {
namespace {

using Clock = std::chrono::steady_clock;

void WriteBytes(const std::string& path, const std::string& bytes) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    ::mkdir(path.substr(0, at).c_str(), 0755);
  }
  std::ofstream(path, std::ios::binary) << bytes;
}

void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size())) {
    text->replace(at, from.size(), to);
  }
}

// Runs pagewick-cli with `args` in an environment of its own; returns the
// exit code and the seconds it took.
std::pair<int, double> Cli(const std::string& home, const std::string& args) {
  const std::string command = "cd '" + home + "' && HOME='" + home + "' XDG_CONFIG_HOME='" + home +
                              "/config' XDG_DATA_HOME='" + home + "/data' XDG_STATE_HOME='" + home +
                              "/state' '" PAGEWICK_CLI_PATH "' " + args + " >/dev/null 2>&1";
  const auto start = Clock::now();
  const int status = std::system(command.c_str());
  return {WEXITSTATUS(status), std::chrono::duration<double>(Clock::now() - start).count()};
}

}  // namespace
}  // namespace pagewick

int main(int argc, char** argv) {
  using namespace pagewick;
  const int novels = argc > 1 ? std::atoi(argv[1]) : 20;
  const std::string root = MakeTempFolder();
  TlsNginx nginx(root);
  const std::string ca = " --cacert '" + nginx.caFile() + "'";
  const std::vector<SiteLayout> layouts = SiteLayouts(nginx.HttpsUrl(""));
  for (const SiteLayout& layout : layouts) {
    for (const auto& [path, bytes] : layout.files) WriteBytes(root + path, bytes);
  }
  const std::string home = MakeTempFolder();

  std::printf("suggest LIST_URL at the default pace (target < 3 s):\n");
  for (const SiteLayout& layout : layouts) {
    const size_t before = nginx.Requests().size();
    const auto [code, seconds] = Cli(home, "suggest '" + nginx.HttpsUrl(layout.listPath) + "' -o '" +
                                               layout.name + ".ini' --force" + ca);
    std::printf("  %-28s %.2f s, %zu pages asked, exit %d\n", layout.name.c_str(), seconds,
                nginx.Requests().size() - before, code);
  }

  // The library: `novels` novels of the first layout's shape, each read
  // once, then the site's chapter pages redesigned.
  const SiteLayout& shape = layouts[0];
  for (int k = 1; k <= novels; ++k) {
    const std::string folder = "/book/" + std::to_string(100 + k) + "/";
    for (const auto& [path, bytes] : shape.files) {
      std::string page = bytes, where = path;
      ReplaceAll(&page, "/book/12/", folder);
      ReplaceAll(&where, "/book/12/", folder);
      ReplaceAll(&page, "<div id=\"content\">", "<div id=\"chaptercontent\">");
      WriteBytes(root + where, page);
    }
    // Read before the redesign: the old pages stand beside the new ones.
    std::string rules = shape.handRules;
    ReplaceAll(&rules, "/book/12/", folder);
    ReplaceAll(&rules, "小说名称=山河旧梦", "小说名称=山河旧梦" + std::to_string(k));
    ReplaceAll(&rules, "正文开始=<div id=\"content\">", "正文开始=<div id=\"chaptercontent\">");
    WriteBytes(home + "/novel" + std::to_string(k) + ".ini", rules);
    if (Cli(home, "add --rules novel" + std::to_string(k) + ".ini --delay 0" + ca).first != 0) {
      std::printf("novel %d could not be added\n", k);
      return 1;
    }
  }
  if (Cli(home, "update --quiet" + ca).first != 0) {
    std::printf("the library could not be updated\n");
    return 1;
  }
  // The redesign: the body element and the heading change.
  for (int k = 1; k <= novels; ++k) {
    for (const auto& [path, bytes] : shape.files) {
      std::string page = bytes, where = path;
      const std::string folder = "/book/" + std::to_string(100 + k) + "/";
      ReplaceAll(&page, "/book/12/", folder);
      ReplaceAll(&where, "/book/12/", folder);
      ReplaceAll(&page, "<h1>", "<h1 class=\"title\">");
      WriteBytes(root + where, page);
    }
  }
  const std::string host = nginx.HttpsUrl("").substr(std::string("https://").size());
  const size_t before = nginx.Requests().size();
  const auto [code, seconds] = Cli(home, "suggest --site '" + host + "' --dry-run --delay 500" + ca);
  std::printf("suggest --site on a library of %d novels at 500 ms a request (target < 10 s):\n"
              "  %.2f s, %zu pages asked, exit %d\n",
              novels, seconds, nginx.Requests().size() - before, code);
  return 0;
}
