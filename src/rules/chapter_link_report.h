// What the rule check says about the chapter links of a list region
// and the text of a sample chapter. Pure functions of their input, so the
// fuzz target drives them directly.
#ifndef PAGEWICK_RULES_CHAPTER_LINK_REPORT_H_
#define PAGEWICK_RULES_CHAPTER_LINK_REPORT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "settings/site_rules.h"

namespace pagewick {

struct LinkAnalysis {
  std::vector<std::string> addresses;  // every chapter address, in list order (GBK)
  size_t duplicates = 0;               // addresses that stand earlier in the list too
  std::vector<std::string> duplicateExamples;  // up to three of them
  // Start markers whose text up to the next end marker crosses a line end:
  // the download skips these links without a word.
  size_t brokenAcrossLines = 0;
};

// Scans `listRegion` with the rules' chapter markers as the download does.
// Raises Failure with the library's message and offset when the pattern
// does not compile.
LinkAnalysis AnalyzeChapterLinks(const std::string& listRegion, const SiteRules& rules);

struct TextWarnings {
  bool emptyTitle = false;
  bool emptyBody = false;
  size_t tagsLeft = 0;       // "<x...>" or "</x...>" still in the body
  size_t entitiesLeft = 0;   // "&name;" or "&#123;" still in the body
  size_t questionMarks = 0;  // "?" in title and body
  bool likelyWrongEncoding = false;  // many "?" for the text's size
};

// Looks at a cleaned chapter (GBK).
TextWarnings WarnAboutChapter(std::string_view title, std::string_view body);

}  // namespace pagewick

#endif  // PAGEWICK_RULES_CHAPTER_LINK_REPORT_H_
