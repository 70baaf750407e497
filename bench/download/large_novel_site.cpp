#include "large_novel_site.h"

#include <sys/stat.h>

#include <fstream>
#include <random>
#include <stdexcept>

#include "support/novel_site.h"

namespace pagewick {

namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

// What a real site puts around a chapter, in ASCII so it reads the same in
// GBK: inline style and scripts in the head, a menu before the chapter,
// recommendations and an ad script after it. None of it holds a marker.
struct SiteChrome {
  std::string head, before, after;
};

SiteChrome MakeSiteChrome(int n) {
  SiteChrome chrome;
  chrome.head = "<style type=\"text/css\">\r\n";
  for (int i = 0; i < 45; ++i) {
    chrome.head += ".box" + std::to_string(i) + " { margin: 0 auto; padding: 4px 8px; color: #333; "
                   "background: #f6f6f6; border-bottom: 1px solid #ddd; }\r\n";
  }
  chrome.head += "</style>\r\n<script type=\"text/javascript\">\r\n";
  for (int i = 0; i < 35; ++i) {
    chrome.head += "function track" + std::to_string(i) +
                   "(e) { var d = document.getElementById('t" +
                   std::to_string(i) + "'); if (d) { d.className = 'on'; } return false; }\r\n";
  }
  chrome.head += "</script>\r\n";
  chrome.before = "<div class=\"menu\"><ul>\r\n";
  for (int i = 0; i < 25; ++i) {
    chrome.before += "<li><a href=\"/sort/" + std::to_string(i) + "/1.html\" title=\"sort " +
                     std::to_string(i) + "\">sort " + std::to_string(i) + "</a></li>\r\n";
  }
  chrome.before += "</ul></div>\r\n";
  chrome.after = "<div class=\"recommend\"><ul>\r\n";
  for (int i = 0; i < 25; ++i) {
    const std::string book = std::to_string((n * 7 + i * 13) % 9000 + 1000);
    chrome.after += "<li><a href=\"/book" + book + "/\" target=\"_blank\">book " + book +
                    "</a> <span>author " + std::to_string(i) + "</span></li>\r\n";
  }
  chrome.after += "</ul></div>\r\n<script type=\"text/javascript\">var ads = ['";
  for (int i = 0; i < 20; ++i) chrome.after += "/ad/" + std::to_string(n % 97 + i) + ".js','";
  chrome.after += "'];</script>\r\n";
  return chrome;
}

// Puts `what` before the first `at` of *page.
void InsertBefore(std::string* page, const std::string& at, const std::string& what) {
  const size_t where = page->find(at);
  if (where == std::string::npos) throw std::runtime_error("no " + at + " in the page");
  page->insert(where, what);
}

}  // namespace

LargeNovelSite WriteLargeNovelSite(const std::string& root, int chapterCount,
                                   const std::vector<int>& listSizes, PageKind kind) {
  ::mkdir(root.c_str(), 0755);
  const std::string book = root + "/book";
  ::mkdir(book.c_str(), 0755);
  // Chapters of a few KB on a site's full page, as the tests' sites are
  // made, but written out one by one.
  NovelSiteShape shape;
  shape.min_lines = 38;
  shape.line_spread = 30;
  shape.piece_spread = 5;
  shape.extra_one_in = 4;
  shape.dressed = true;
  if (kind == PageKind::kSmall) shape = NovelSiteShape();
  if (kind == PageKind::kReal) {
    // A chapter of a few thousand characters, as serials have them.
    shape.min_lines = 110;
    shape.line_spread = 60;
  }
  std::mt19937 random(7);
  LargeNovelSite site;
  site.expected.emplace_back();
  std::vector<std::string> list_items;
  for (int n = 1; n <= chapterCount; ++n) {
    NovelChapter chapter = MakeNovelChapter(n, chapterCount, random, shape);
    if (kind == PageKind::kReal) {
      const SiteChrome chrome = MakeSiteChrome(n);
      InsertBefore(&chapter.page, "</head>", chrome.head);
      InsertBefore(&chapter.page, "<div class=\"nav\">", chrome.before);
      InsertBefore(&chapter.page, "<div class=\"footer\">", chrome.after);
    }
    WriteFile(root + chapter.path, chapter.page);
    site.page_bytes += chapter.page.size();
    Digest digest = site.expected.back();
    digest.Add(chapter.expected);
    site.expected.push_back(digest);
    list_items.push_back(NovelListItem(n));
  }
  for (int size : listSizes) {
    std::string items;
    for (int n = 0; n < size && n < chapterCount; ++n) items += list_items[n];
    WriteFile(book + "/index-" + std::to_string(size) + ".html", NovelListPage(items));
  }
  return site;
}

}  // namespace pagewick
