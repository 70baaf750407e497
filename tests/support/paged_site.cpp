/*
 * Builds a site whose chapters and chapter list are split over several pages, with the text
 * expected after the pages are joined. The expectation is kept for two line-break markers, the
 * plain break and the one with &nbsp; before it, both for the whole novel and chapter by chapter.
 * Pages are collected in memory as pairs of path and bytes, and WriteTo puts them on disk. The
 * links written here and the markers in PagedSiteRules must stay alike, or the next pages are not
 * found.
 */
#include "support/paged_site.h"

#include <sys/stat.h>

#include "base/text_codec.h"
#include "support/file_bytes.h"

namespace pagewick {

namespace {

// The first page has no suffix: chapter 3 starts at /p/3.html and goes on at /p/3_2.html.
std::string ChapterPath(int n, int page) {
  return "/p/" + std::to_string(n) + (page == 1 ? "" : "_" + std::to_string(page)) + ".html";
}

// Runs from 1 to 5 and starts over: chapter 5 has five pages, chapter 6 has one.
int PagesOf(int n) { return (n - 1) % 5 + 1; }

}  // namespace

// Chapters before `nbspFrom` come in the plain form, the rest in the &nbsp; form. A value of 1
// gives the second form throughout, one above kPagedChapters the first.
std::string PagedSite::Mixed(int nbspFrom) const {
  std::string text;
  for (int n = 1; n <= kPagedChapters; ++n) {
    text += n >= nbspFrom ? nbspChapters[n - 1] : chapters[n - 1];
  }
  return text;
}

void PagedSite::WriteTo(const std::string& root) const {
  ::mkdir((root + "/book").c_str(), 0755);
  ::mkdir((root + "/p").c_str(), 0755);
  for (const auto& [path, page] : files) WriteFileBytes(root + path, page);
}

PagingRules PagedSiteRules() {
  PagingRules paging;
  paging.chapter = {"<a class=\"next\" href=\"", "\">"};
  paging.list = {"<a class=\"lnext\" href=\"", "\">"};
  return paging;
}

PagedSite MakePagedSite() {
  PagedSite site;
  std::string items[kPagedListPages];
  for (int n = 1; n <= kPagedChapters; ++n) {
    const std::string title = Utf8ToGbk("第" + std::to_string(n) + "章 分页");
    std::string body, nbspBody;
    for (int page = 1; page <= PagesOf(n); ++page) {
      const std::string line = "p" + std::to_string(n) + "-" + std::to_string(page);
      std::string next;
      // A last page ends in one of three ways: chapter 1 has no link, chapter 2 links back to its
      // own first page, and chapter 3 links to chapter 4, or to the list if it is the last
      // chapter. The expected text holds each page once, so following links must stop at all of
      // these.
      if (page < PagesOf(n)) {
        next = ChapterPath(n, page + 1);
      } else if (n % 3 == 0) {
        next = n < kPagedChapters ? ChapterPath(n + 1, 1) : "/book/index.html";
      } else if (n % 3 == 2) {
        next = ChapterPath(n, 1);
      }
      std::string html = "<html><body>\r\n<h2>" + title + "</h2>\r\n<div class=\"cont\">" + line +
                         "a<br />" + line + "b&nbsp;<br /></div><div class=\"chapter_Turnpage\">";
      if (!next.empty()) html += "<a class=\"next\" href=\"" + next + "\">" + Utf8ToGbk("下一页") + "</a>";
      html += "</div>\r\n</body></html>\r\n";
      site.files.emplace_back(ChapterPath(n, page), html);
      // With "<br />" as the marker both breaks count, and page 1 of chapter 1 gives p1-1a, LF CR,
      // p1-1b, LF CR.
      body += line + "a\n\r" + line + "b\n\r";
      nbspBody += line + "a" + line + "b\n\r";  // the plain "<br />" goes as a tag
      // Counts chapter pages only; the list pages added below are left out.
      ++site.pages;
    }
    site.expected += title + "\n\r" + body;
    site.expectedNbspBreak += title + "\n\r" + nbspBody;
    site.chapters.push_back(title + "\n\r" + body);
    site.nbspChapters.push_back(title + "\n\r" + nbspBody);
    // Integer division spreads the chapters over the list pages in order. With 10 chapters on 2
    // pages, chapter 5 would go to 4 * 2 / 10 = 0 and chapter 6 to 5 * 2 / 10 = 1.
    items[(n - 1) * kPagedListPages / kPagedChapters] +=
        "<li><a href=\"" + ChapterPath(n, 1) + "\">" + std::to_string(n) + "</a></li>\r\n";
  }
  for (int i = 0; i < kPagedListPages; ++i) {
    const std::string path = i == 0 ? "/book/index.html" : "/book/index_" + std::to_string(i + 1) + ".html";
    std::string html = "<html><body>\r\n<div class=\"booklist\"><ul>\r\n" + items[i] +
                       "</ul></div>\r\n<div class=\"tishi\">x</div>\r\n";
    // The index counts from 0 and file names from 1, so the page after `i` is number i + 2; the
    // last page gets no link.
    if (i + 1 < kPagedListPages) {
      html += "<a class=\"lnext\" href=\"/book/index_" + std::to_string(i + 2) + ".html\">&gt;</a>\r\n";
    }
    site.files.emplace_back(path, html + "</body></html>\r\n");
  }
  return site;
}


}  // namespace pagewick
