// Novel sites of several layouts, as real sites of different generations
// build them, each with the rules a reader who knows HTML writes for it:
// the rules that suggested ones must match in the book they give.
#ifndef PAGEWICK_TESTS_SUPPORT_SITE_LAYOUTS_H_
#define PAGEWICK_TESTS_SUPPORT_SITE_LAYOUTS_H_

#include <map>
#include <string>
#include <vector>

namespace pagewick {

struct SiteLayout {
  std::string name;                          // "dl_gbk_newest_block"
  std::map<std::string, std::string> files;  // path ("/book/12/index.html") -> bytes as served
  std::string listPath;                      // of the first list page
  std::string handRules;                     // setup.ini, UTF-8, addresses on `base`
  size_t chapters = 0;
};

// Every layout, its absolute addresses on `base` ("http://127.0.0.1:8080").
std::vector<SiteLayout> SiteLayouts(const std::string& base);

// A site's home page: runs of book links, no chapter list.
std::string HomePage();

// The bytes of `path` in `layout`, "" when it has none.
std::string LayoutFile(const SiteLayout& layout, const std::string& path);

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_SITE_LAYOUTS_H_
