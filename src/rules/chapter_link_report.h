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

// A run of links that stands twice in a list region, as when a site puts
// its newest chapters above (or below) the full list. Places are 1-based
// places in the list of links.
struct RepeatedBlock {
  size_t first = 0;   // the block's lowest place where it stands first
  size_t again = 0;   // the lowest place where it stands again
  size_t count = 0;   // links in the block, at least 2
  bool reversed = false;  // the second stand lists them in the opposite order
};

// The runs of two or more consecutive links whose addresses stood earlier
// in the list as a consecutive run too (in the same or the opposite order),
// each as long as it goes on, in the order their second stands begin. A
// single repeated link is no block. Linear in the number of links.
std::vector<RepeatedBlock> FindRepeatedBlocks(const std::vector<std::string>& addresses);

struct LinkAnalysis {
  std::vector<std::string> addresses;  // every chapter address, in list order
  size_t duplicates = 0;               // addresses that stand earlier in the list too
  std::vector<std::string> duplicateExamples;  // up to three of them
  // Start markers whose text up to the next end marker crosses a line end:
  // the download skips these links without a word.
  size_t brokenAcrossLines = 0;
  std::vector<RepeatedBlock> repeatedBlocks;  // FindRepeatedBlocks(addresses)
};

// Scans `listRegion` with the rules' chapter markers as the download does,
// each address taken from group `addressGroup` when it is not 0
// (ChapterLinkScanner::LastAddress). Raises Failure with the library's
// message and offset when the pattern does not compile or lacks that group.
LinkAnalysis AnalyzeChapterLinks(const std::string& listRegion, const SiteRules& rules,
                                 size_t addressGroup = 0);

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
