#include "rules/paged_chapter.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "rules/chapter_text_cleaner.h"
#include "rules/markers.h"
#include "rules/window_reading.h"

namespace pagewick {

namespace {

// JoinedChapterBody of `count` pages, part(i) being the body part cut from
// page i (TextBetween, or TextBetweenAsWindow on the lossless text).
template <class Part>
std::string JoinedBody(size_t count, std::string_view lineBreakMarker, Part part) {
  // Cleaning page by page keeps every page's text exactly as a one-page
  // chapter would give it, and lets stored pages be cut again one by one.
  const std::string_view lineBreak = kNovelLineBreak;
  std::string body;
  for (size_t i = 0; i < count; ++i) {
    std::string cleaned = CleanChapterText(part(i), lineBreakMarker);
    if (cleaned.empty()) continue;
    if (body.empty()) {
      // Most chapters are one page: its text is taken, not copied.
      body = std::move(cleaned);
      continue;
    }
    if (std::string_view(body).substr(body.size() - std::min(body.size(), lineBreak.size())) !=
        lineBreak) {
      body += lineBreak;
    }
    body += cleaned;
  }
  return body;
}

}  // namespace

std::string JoinedChapterBody(const std::vector<std::string>& pages,
                              std::string_view bodyStart, std::string_view bodyEnd,
                              std::string_view lineBreakMarker) {
  return JoinedBody(pages.size(), lineBreakMarker,
                    [&](size_t i) { return TextBetween(pages[i], bodyStart, bodyEnd); });
}

namespace {

// The title part of a chapter: titleMissing and the title. The lossless
// reading (`window` false) finds and cuts on the window's bytes too.
FittedChapter CutTitle(const std::vector<std::string>& pages, std::string_view start,
                       std::string_view end, bool window) {
  FittedChapter fitted;
  if (window) {
    MarkerCut cut;
    fitted.titleMissing = FindMarkerPairCut(pages.front(), start, end, &cut) != MarkerMiss::kNone;
    if (!fitted.titleMissing) fitted.text.title = pages.front().substr(cut.begin, cut.size);
    return fitted;
  }
  fitted.titleMissing = FindPairAsWindow(pages.front(), start, end) != MarkerMiss::kNone;
  if (!fitted.titleMissing) fitted.text.title = TextBetweenAsWindow(pages.front(), start, end);
  return fitted;
}

// The body part: the misfit or the body, read as CutTitle reads.
FittedChapter CutBody(const std::vector<std::string>& pages, const SiteRules& rules, bool window) {
  FittedChapter fitted;
  // On the window's bytes each page is searched once, for its fit and its cut.
  std::vector<MarkerCut> cuts(pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    const MarkerMiss miss =
        window ? FindMarkerPairCut(pages[i], rules.bodyStart, rules.bodyEnd, &cuts[i])
               : FindPairAsWindow(pages[i], rules.bodyStart, rules.bodyEnd);
    if (miss == MarkerMiss::kNone) continue;
    fitted.misfit = miss == MarkerMiss::kStart ? BodyMisfit::kStartMissing
                                               : BodyMisfit::kEndMissing;
    fitted.misfitPage = i + 1;
    return fitted;
  }
  fitted.text.body = JoinedBody(pages.size(), rules.lineBreak, [&](size_t i) {
    return window ? pages[i].substr(cuts[i].begin, cuts[i].size)
                  : TextBetweenAsWindow(pages[i], rules.bodyStart, rules.bodyEnd);
  });
  return fitted;
}

bool SameCut(const FittedChapter& a, const FittedChapter& b) {
  return a.text.title == b.text.title && a.text.body == b.text.body && a.misfit == b.misfit &&
         a.misfitPage == b.misfitPage && a.titleMissing == b.titleMissing;
}

void CutTexts(FittedChapter& fitted, const std::function<void(std::string&)>& f) {
  f(fitted.text.title);
  f(fitted.text.body);
}

}  // namespace

FittedChapter CutChapterPages(const std::vector<std::string>& pages, const SiteRules& rules) {
  return CutChapterPages(pages, rules, HoldsCode(pages));
}

FittedChapter CutChapterPages(const std::vector<std::string>& pages, const SiteRules& rules,
                              bool pagesCoded) {
  if (pages.empty()) return FittedChapter();
  const bool titleRulesCoded = HasLosslessCode(rules.titleStart) || HasLosslessCode(rules.titleEnd);
  const bool bodyRulesCoded = HasLosslessCode(rules.bodyStart) || HasLosslessCode(rules.bodyEnd) ||
                              HasLosslessCode(rules.lineBreak);
  FittedChapter title;
  FittedChapter fitted;
  if (!pagesCoded && !titleRulesCoded && !bodyRulesCoded) {
    // Pages and rules are the window's bytes as they stand: both readings
    // are one, and the texts only need their raw pairs escaped.
    title = CutTitle(pages, rules.titleStart, rules.titleEnd, true);
    fitted = CutBody(pages, rules, true);
    EscapeWindowBytes(&title.text.title);
    EscapeWindowBytes(&fitted.text.body);
  } else {
    // Title and body each read as the window reads them, apart: a marker
    // that only the window's bytes fit in the title keeps the body's
    // characters.
    title = ReadAsWindow(
        (pagesCoded && HasLosslessCode(pages.front())) || titleRulesCoded,
        [&](bool window) {
          return window ? CutTitle({LosslessGbkToGbk(pages.front())},
                                   LosslessGbkToGbk(rules.titleStart),
                                   LosslessGbkToGbk(rules.titleEnd), true)
                        : CutTitle(pages, rules.titleStart, rules.titleEnd, false);
        },
        CutTexts, SameCut);
    fitted = ReadAsWindow(
        pagesCoded || bodyRulesCoded,
        [&](bool window) {
          return window ? CutBody(AsWindow(pages), AsWindow(rules), true)
                        : CutBody(pages, rules, false);
        },
        CutTexts, SameCut);
  }
  fitted.titleMissing = title.titleMissing;
  fitted.text.title = std::move(title.text.title);
  // A chapter's texts are joined to others in the book.
  SealLoneLeadByte(&fitted.text.title);
  SealLoneLeadByte(&fitted.text.body);
  return fitted;
}

}  // namespace pagewick
