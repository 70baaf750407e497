// A generated site whose chapters span 1 to 5 pages and whose list spans 3,
// laid out for the window's default markers plus "next page" links, and the
// novel file a download of it must give. The expected text is built from
// the pieces the pages are made of.
#ifndef PAGEWICK_TESTS_SUPPORT_PAGED_SITE_H_
#define PAGEWICK_TESTS_SUPPORT_PAGED_SITE_H_

#include <string>
#include <utility>
#include <vector>

#include "settings/paging_rules.h"

namespace pagewick {

inline constexpr int kPagedChapters = 15;
inline constexpr int kPagedListPages = 3;

struct PagedSite {
  std::vector<std::pair<std::string, std::string>> files;  // path, GBK page
  std::string expected;                                    // the novel file
  std::string expectedNbspBreak;  // the file with "&nbsp;<br />" as the line-break marker
  std::vector<std::string> chapters, nbspChapters;  // the same, chapter by chapter
  int pages = 0;                                    // every page of every chapter

  // The file when chapters from `nbspFrom` on were cut with "&nbsp;<br />".
  std::string Mixed(int nbspFrom) const;
  // Writes every page below `root`.
  void WriteTo(const std::string& root) const;
};

// Chapter n has (n - 1) % 5 + 1 pages at /p/n.html, /p/n_2.html, ... Its
// last page links on to the next chapter (n % 3 == 0, the list for the last
// chapter), to nothing (n % 3 == 1) or back to its first page (n % 3 == 2).
// The list is /book/index.html, index_2.html, index_3.html.
PagedSite MakePagedSite();

// The "next page" markers of the site.
PagingRules PagedSiteRules();

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_PAGED_SITE_H_
