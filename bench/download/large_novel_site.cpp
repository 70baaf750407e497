/*
 * Generates the chapters in one ascending pass, writing each page out before making the next and
 * keeping its size, a running digest and its list entry. The list pages come last because they are
 * joined from those saved entries.
 */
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

}  // namespace

LargeNovelSite WriteLargeNovelSite(const std::string& root, int chapterCount,
                                   const std::vector<int>& listSizes) {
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
  std::mt19937 random(7);
  LargeNovelSite site;
  // The empty digest gives the first pass a back() to copy and makes the index equal the chapter
  // count.
  site.expected.emplace_back();
  std::vector<std::string> list_items;
  for (int n = 1; n <= chapterCount; ++n) {
    const NovelChapter chapter = MakeNovelChapter(n, chapterCount, random, shape);
    WriteFile(root + chapter.path, chapter.page);
    site.page_bytes += chapter.page.size();
    // Copies the previous total and extends it, so expected[3] is expected[2] plus chapter 3
    // without rehashing.
    Digest digest = site.expected.back();
    digest.Add(chapter.expected);
    site.expected.push_back(digest);
    list_items.push_back(NovelListItem(n));
  }
  for (int size : listSizes) {
    std::string items;
    // A size above chapterCount is capped: 12 with 10 chapters gives index-12.html with 10 links.
    for (int n = 0; n < size && n < chapterCount; ++n) items += list_items[n];
    WriteFile(book + "/index-" + std::to_string(size) + ".html", NovelListPage(items));
  }
  return site;
}

}  // namespace pagewick
