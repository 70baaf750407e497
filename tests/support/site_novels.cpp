/*
 * Puts generated novels side by side under one root by rewriting "/book/" to the novel's own
 * folder in page contents and chapter paths alike, so links and files still agree. The expected
 * text and the rules for downloading such a novel are built here too.
 */
#include "support/site_novels.h"

#include <sys/stat.h>

#include "support/file_bytes.h"

namespace pagewick {

namespace {

// Every "/book/" of a page, the only folder the generator names, moved
// into the novel's own.
std::string MovedTo(std::string page, const std::string& dir) {
  const std::string from = "/book/";
  const std::string to = "/" + dir + "/";
  // The search resumes behind the inserted text, so it ends even when dir is "book" itself.
  for (size_t at = page.find(from); at != std::string::npos; at = page.find(from, at + to.size())) {
    page.replace(at, from.size(), to);
  }
  return page;
}

}  // namespace

void ServeSiteNovel(const std::string& root, const std::string& dir, const NovelSite& novel,
                    int listed) {
  ::mkdir((root + "/" + dir).c_str(), 0755);
  std::string items;
  for (int n = 1; n <= listed; ++n) items += NovelListItem(n);
  WriteFileBytes(root + "/" + dir + "/index.html", MovedTo(NovelListPage(items), dir));
  for (const NovelChapter& chapter : novel.chapters) {
    WriteFileBytes(root + MovedTo(chapter.path, dir), MovedTo(chapter.page, dir));
  }
}

std::string NovelBeginning(const NovelSite& novel, int count) {
  std::string text;
  // count must not exceed the number of chapters, as the index is not checked.
  for (int n = 0; n < count; ++n) text += novel.chapters[n].expected;
  return text;
}

SiteRules SiteNovelRules(const std::string& base, const std::string& dir,
                         const std::string& nameGbk) {
  SiteRules rules = DefaultSiteRules();
  rules.novelName = nameGbk;
  rules.utf8 = false;
  rules.chapterPrefix = base;
  rules.listAddress = base + "/" + dir + "/index.html";
  return rules;
}

}  // namespace pagewick
