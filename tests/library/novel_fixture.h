// A novel row for the library's tests, with the book and store paths its
// name gives.
#ifndef PAGEWICK_TESTS_LIBRARY_NOVEL_FIXTURE_H_
#define PAGEWICK_TESTS_LIBRARY_NOVEL_FIXTURE_H_

#include <string>

#include "library/library.h"
#include "library/site_key.h"

namespace pagewick {

inline Novel MakeNovel(const std::string& name, const std::string& list) {
  Novel novel;
  novel.name = name;
  novel.listAddress = list;
  novel.site = SiteOf(list);
  novel.output = "/books/" + name + ".txt";
  novel.store = "/stores/" + name + ".sqlite";
  return novel;
}

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_LIBRARY_NOVEL_FIXTURE_H_
