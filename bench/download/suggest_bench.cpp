// Prints the time suggest spends of its own, the waits for pages left out:
// the rules found for a novel whose list holds 2,000 links (with the newest
// chapters above it and a sidebar of the same shape) from six chapter pages
// of 30 KB, the pages handed over from memory. Target: under 200 ms.
// The figure is the best of five runs.
//
// Usage: suggest_bench [links]   (default 2000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "base/text_codec.h"
#include "download/rule_suggestion.h"

namespace pagewick {
namespace {

using Clock = std::chrono::steady_clock;

std::map<std::string, std::string> MakeSite(int links) {
  std::map<std::string, std::string> site;
  std::string list =
      "<html><head><meta charset=\"gbk\"><title>长河最新章节_长河全文阅读</title></head><body>\n"
      "<div class=\"side\"><ul>";
  for (int b = 1; b <= 20; ++b) {
    list += "<li><a href=\"/b/" + std::to_string(b) + "/\">第" + std::to_string(b) + "章书</a></li>";
  }
  list += "</ul></div>\n<div id=\"list\"><dl>\n<dt>最新章节</dt>\n";
  for (int n = links; n > links - 12; --n) {
    list += "<dd><a href=\"/b/9/" + std::to_string(n) + ".html\">第" + std::to_string(n) + "章 长河</a></dd>\n";
  }
  list += "<dt>正文</dt>\n";
  for (int n = 1; n <= links; ++n) {
    list += "<dd><a href=\"/b/9/" + std::to_string(n) + ".html\">第" + std::to_string(n) + "章 长河</a></dd>\n";
  }
  list += "</dl></div></body></html>\n";
  site["/b/9/"] = Utf8ToGbk(list);
  for (int n = 1; n <= links; ++n) {
    std::string page = "<html><head><meta charset=\"gbk\"><title>第" + std::to_string(n) +
                       "章 长河</title></head><body><div class=\"nav\"><a href=\"/\">首页</a></div>"
                       "<h1>第" + std::to_string(n) + "章 长河</h1><div id=\"content\">";
    for (int line = 0; page.size() < 30000; ++line) {
      page += "&nbsp;&nbsp;&nbsp;&nbsp;第" + std::to_string(n) + "章第" + std::to_string(line) +
              "段，河水向东流去，岸上的人越来越少，天色也一点点暗了下来。<br /><br />";
    }
    page += "本站网址：www.changhe.com<br /></div><div class=\"foot\">长河书屋</div></body></html>";
    site["/b/9/" + std::to_string(n) + ".html"] = Utf8ToGbk(page);
  }
  return site;
}

}  // namespace
}  // namespace pagewick

int main(int argc, char** argv) {
  using namespace pagewick;
  const int links = argc > 1 ? std::atoi(argv[1]) : 2000;
  const std::map<std::string, std::string> site = MakeSite(links);
  const std::string base = "http://bench.test";
  const PageSource fetch = [&](const std::string& address) {
    FetchedPage page;
    const auto found = site.find(address.substr(base.size()));
    if (found == site.end()) return page;
    page.ok = true;
    page.encoding = SiteEncoding::kGbk;
    page.text = found->second;
    page.finalAddress = address;
    return page;
  };
  double best = 1e9;
  Suggestion suggestion;
  for (int run = 0; run < 5; ++run) {
    const auto start = Clock::now();
    suggestion = SuggestRules(base + "/b/9/", fetch);
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::printf("suggest's own time: %.1f ms for %zu chapters listed and %zu chapter pages "
              "(target < 200 ms); parts not found: %zu\n",
              best, suggestion.finding.chapters.size(), suggestion.chapterPagesFetched,
              suggestion.finding.missing.size());
  return 0;
}
