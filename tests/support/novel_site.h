// A small generated novel site, laid out for the window's default markers,
// and the novel file that a full download of it must give. The expected
// text is built from the same pieces as the pages, by the rules a reader of
// the pages would apply, never by the code under test.
#ifndef PAGEWICK_TESTS_SUPPORT_NOVEL_SITE_H_
#define PAGEWICK_TESTS_SUPPORT_NOVEL_SITE_H_

#include <random>
#include <string>
#include <vector>

namespace pagewick {

struct NovelChapter {
  std::string path;      // "/book/N.html"
  std::string page;      // GBK HTML
  std::string title;     // GBK, as cut between <h2> and </h2>
  std::string expected;  // GBK: title, LF, CR, cleaned body
};

struct NovelSite {
  std::string list_page;  // GBK HTML of "/book/index.html"
  std::vector<NovelChapter> chapters;

  // Everything a full run appends, chapter after chapter.
  std::string ExpectedNovel() const;
  // Writes the site below `root`: GBK pages at root/gbk/book/..., the same
  // pages in UTF-8 (meta charset changed too) at root/utf8/book/....
  void WriteTo(const std::string& root) const;
};

// How the chapters of a generated site look. The defaults make the small
// pages the tests use; a benchmark asks for chapters of ordinary length on
// pages dressed as a real site's are.
struct NovelSiteShape {
  int min_lines = 3;  // body lines: min_lines + random() % line_spread
  int line_spread = 5;
  int piece_spread = 4;  // words on a line: 1 + random() % piece_spread
  int extra_one_in = 2;  // markup or an entity after a word, one time in so many
  bool dressed = false;  // navigation, previous and next links, a footer
};

// Chapter `n` (1-based) of `chapterCount`, drawing from `random` where
// chapter n - 1 left it.
NovelChapter MakeNovelChapter(int n, int chapterCount, std::mt19937& random,
                              const NovelSiteShape& shape = {});
// The list page's line for chapter `n`, and the list page around such lines.
std::string NovelListItem(int n);
std::string NovelListPage(const std::string& items);

// Deterministic for a given count and seed.
NovelSite MakeNovelSite(int chapterCount, unsigned seed = 1);
NovelSite MakeNovelSite(int chapterCount, unsigned seed, const NovelSiteShape& shape);

// Chapters of a real site's size (about 25 KB of GBK page each), dressed.
NovelSiteShape RealPageShape();

// The site after a redesign of its chapter pages: the body's start marker
// `bodyStart` of every chapter page becomes <div id="chaptercontent">.
// Throws std::logic_error when a page lacks `bodyStart`.
void RedesignBodies(NovelSite* site, const std::string& bodyStart);

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_NOVEL_SITE_H_
