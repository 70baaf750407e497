// The rules text a chapter store keeps: what shaped its chapters' text,
// and which stored chapters still have the text of earlier rules.
#ifndef PAGEWICK_STORE_STORED_RULES_H_
#define PAGEWICK_STORE_STORED_RULES_H_

#include <string>
#include <string_view>
#include <vector>

#include "fetch/page_text.h"
#include "settings/paging_rules.h"
#include "settings/site_rules.h"

namespace pagewick {

// Everything that shapes a chapter's stored text out of its pages, as one
// text: one "key=value" line each for the encoding choice, the site
// encoding, the title and body markers, the line-break marker and the
// chapter's next-page markers, and a line saying pages are joined as lines
// when those markers follow pages; "\", LF and CR in values escaped. Markers of
// the list and of the chapter links are not in it: they choose chapters,
// not their text. The output format is not in it either: every format is
// made from the same stored text.
std::string ShapingRulesText(const SiteRules& rules, const PagingRules& paging,
                             EncodingChoice encoding);

// Whether `saved`, the shaping rules of an earlier Pagewick, followed a
// chapter's pages and joined their bodies with nothing between, so that a
// stored chapter of several pages lost a paragraph boundary at each page
// break.
bool JoinedPagesWithoutLines(std::string_view saved);

// The text to save: `shaping`, then one "old text=<address>" line for each
// of `stale`, the stored chapters that still have an earlier text.
std::string SavedRulesText(const std::string& shaping, const std::vector<std::string>& stale);

// The inverse of SavedRulesText: returns the shaping rules and appends the
// stale addresses to *stale. A text without such lines (an older or foreign
// one included) is returned whole. Never fails.
std::string SplitSavedRules(const std::string& saved, std::vector<std::string>* stale);

}  // namespace pagewick

#endif  // PAGEWICK_STORE_STORED_RULES_H_
