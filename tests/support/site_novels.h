// Several generated novels on one site, as a library follows them: the
// novel of folder `dir` lives below /<dir>/ (its list /<dir>/index.html,
// its chapters /<dir>/N.html), so the novels share the site's rules and
// chapter prefix, as on a real site.
#ifndef PAGEWICK_TESTS_SUPPORT_SITE_NOVELS_H_
#define PAGEWICK_TESTS_SUPPORT_SITE_NOVELS_H_

#include <string>

#include "settings/site_rules.h"
#include "support/novel_site.h"

namespace pagewick {

// Writes below root/<dir>/ every chapter page of `novel` and a list page
// of its first `listed` chapters.
void ServeSiteNovel(const std::string& root, const std::string& dir, const NovelSite& novel,
                    int listed);

// The window's novel file of the first `count` chapters of `novel`.
std::string NovelBeginning(const NovelSite& novel, int count);

// The window's default markers for a GB2312 site at `base` (scheme, host,
// port), with the novel of folder `dir` named `nameGbk`.
SiteRules SiteNovelRules(const std::string& base, const std::string& dir,
                         const std::string& nameGbk);

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_SITE_NOVELS_H_
