// A chapter cut out of its pages (one or several) by readers that store
// nothing the rules do not fit.
#ifndef PAGEWICK_RULES_PAGED_CHAPTER_H_
#define PAGEWICK_RULES_PAGED_CHAPTER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "rules/chapter.h"
#include "settings/site_rules.h"

namespace pagewick {

// The bodies of `pages`, in order, each cut with the body markers
// (TextBetween) and cleaned (CleanChapterText with `lineBreakMarker`) as
// the body of a one-page chapter, joined as lines: kNovelLineBreak goes
// between two pages' bodies unless the body before already ends with it,
// so a page's last paragraph never runs into the next page's first. For
// one page this is exactly that page's cleaned body; a page whose body
// cut is empty adds nothing. Never fails.
std::string JoinedChapterBody(const std::vector<std::string>& pages,
                              std::string_view bodyStart, std::string_view bodyEnd,
                              std::string_view lineBreakMarker);

// Which body marker a chapter's page lacks.
enum class BodyMisfit {
  kNone,
  kStartMissing,  // 正文开始 is not on the page
  kEndMissing,    // 正文结束 is not behind 正文开始
};

// A chapter as cut from pages the rules must fit.
struct FittedChapter {
  ChapterText text;  // the body empty when the body markers do not fit
  BodyMisfit misfit = BodyMisfit::kNone;
  size_t misfitPage = 0;      // 1-based page that lacks the marker, 0 for none
  bool titleMissing = false;  // the first page lacks a title marker: the title is empty
};

// The chapter made of `pages` (not empty): the title of the first page
// when both title markers are found there (else empty, with
// titleMissing), the bodies of all joined (JoinedChapterBody) when every
// page holds both body markers (else the first page that does not, and no
// body at all). Wherever the rules fit, title and body are those that
// CutChapter gives for one page. The pages and rules are lossless GBK,
// read as the window reads them (rules/window_reading.h). Never fails.
FittedChapter CutChapterPages(const std::vector<std::string>& pages, const SiteRules& rules);

// The same for pages of which the caller knows whether any holds a code:
// `pagesCoded` must be whether HasLosslessCode is true for any of them.
// Uncoded pages are then not looked at again for codes.
FittedChapter CutChapterPages(const std::vector<std::string>& pages, const SiteRules& rules,
                              bool pagesCoded);

}  // namespace pagewick

#endif  // PAGEWICK_RULES_PAGED_CHAPTER_H_
