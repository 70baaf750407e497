// A small generated novel site, laid out for the window's default markers,
// and the novel file that a full download of it must give. The expected
// text is built from the same pieces as the pages, by the rules a reader of
// the pages would apply, never by the code under test.
#ifndef PAGEWICK_TESTS_SUPPORT_NOVEL_SITE_H_
#define PAGEWICK_TESTS_SUPPORT_NOVEL_SITE_H_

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

// Deterministic for a given count and seed.
NovelSite MakeNovelSite(int chapterCount, unsigned seed = 1);

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_NOVEL_SITE_H_
