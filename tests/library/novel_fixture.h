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

// The novel table of the first libraries, before a novel kept its last
// shortfall, its status or its removed chapters.
inline constexpr char kFirstNovelTable[] =
    "CREATE TABLE novel(id INTEGER PRIMARY KEY, name BLOB NOT NULL UNIQUE,"
    " list BLOB NOT NULL UNIQUE, site BLOB NOT NULL, format BLOB NOT NULL,"
    " layout BLOB NOT NULL, convert BLOB NOT NULL, output BLOB NOT NULL,"
    " store BLOB NOT NULL, added INTEGER NOT NULL, updated INTEGER NOT NULL DEFAULT 0,"
    " listed INTEGER NOT NULL DEFAULT 0, chapters INTEGER NOT NULL DEFAULT 0,"
    " fresh INTEGER NOT NULL DEFAULT 0, failed INTEGER NOT NULL DEFAULT 0,"
    " placeholders INTEGER NOT NULL DEFAULT 0, error BLOB NOT NULL DEFAULT x'');";

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_LIBRARY_NOVEL_FIXTURE_H_
