// Writing a site's rules into its file: the one place that decides whether
// the rules changed and which novels share the new ones, for adding a novel
// and for a front end's editor of a site's rules alike.
#ifndef PAGEWICK_LIBRARY_SITE_SAVE_H_
#define PAGEWICK_LIBRARY_SITE_SAVE_H_

#include <string>
#include <string_view>
#include <vector>

#include "library/library.h"
#include "settings/pacing_rules.h"
#include "settings/serial_rules.h"

namespace pagewick {

struct SiteSaved {
  std::string site;
  std::string file;      // Library::SiteFile(site)
  bool created = false;  // the site had no file; it has one now
  bool changed = false;  // the file held other rules (SameRules); they were replaced
  // When changed: the site's novels but `except`, in the order they were
  // added, which the new rules now serve too.
  std::vector<std::string> sharing;
};

// Makes `text` (a setup.ini's bytes holding a site's rules, as
// SiteRulesText gives them) the file of `site`, in one replace, unless the
// file holds the same rules already (SameRules), in which case it is left
// as it is (its comments and layout kept). Throws Failure("cannot read the
// rules of site <site> (<file>): <reason>") for a file that exists but
// cannot be read, Failure("cannot write <file>: <reason>"), and as
// Library::Novels.
SiteSaved StoreSiteRules(Library& library, std::string_view site, std::string_view text,
                         std::string_view except = "");

// Saves rules edited in a front end as the file of their site (SiteOf of
// rules.site.listAddress): the site's file, or "" for a new site, with
// every key of `rules` set (WithSerialRules), without the keys of one
// novel (小说名称, 章节列表) and at `pacing` (SiteRulesText), through
// StoreSiteRules. Throws as SiteOf for a list address that names no site,
// and as StoreSiteRules.
SiteSaved SaveSiteRules(Library& library, const SerialRules& rules, const Pacing& pacing);

}  // namespace pagewick

#endif  // PAGEWICK_LIBRARY_SITE_SAVE_H_
