// Telling the site's own lines in a chapter (its address, its name, the
// tips and pleas it puts in every page) from the story's: a line that
// stands in most chapters of a novel may still be the story's (a refrain,
// a tiny site's test text), so repetition alone does not make it the
// site's. Pure functions over lossless GBK text.
#ifndef PAGEWICK_RULES_SITE_LINES_H_
#define PAGEWICK_RULES_SITE_LINES_H_

#include <string>
#include <string_view>
#include <vector>

namespace pagewick {

// Whether `line` reads as a site's text, not a story's: it holds a web
// address or a host name ("www.", "http", "bixia.com"), one of the phrases
// sites put in their pages (本站, 网址, 最快更新, 加入书签 and the like), a
// bracket of the kind their pleas use (【】〖〗［］[]), or one of
// `siteNames`. Never fails.
bool LooksLikeSiteText(std::string_view line, const std::vector<std::string>& siteNames);

// The names a site gives itself in its chapter pages' titles (the text of
// <title>): the parts, split at "_", "-", "|" and blanks, that every one of
// `titles` holds, but `novelName` and parts of fewer than four bytes. Empty
// for fewer than two titles.
std::vector<std::string> SiteNamesOf(const std::vector<std::string>& titles,
                                     std::string_view novelName);

}  // namespace pagewick

#endif  // PAGEWICK_RULES_SITE_LINES_H_
