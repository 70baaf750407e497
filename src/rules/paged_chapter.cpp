#include "rules/paged_chapter.h"

#include <algorithm>

#include "rules/chapter_text_cleaner.h"
#include "rules/markers.h"

namespace pagewick {

std::string JoinedChapterBody(const std::vector<std::string>& pages,
                              std::string_view bodyStart, std::string_view bodyEnd,
                              std::string_view lineBreakMarker) {
  // Cleaning page by page keeps every page's text exactly as a one-page
  // chapter would give it, and lets stored pages be cut again one by one.
  const std::string_view lineBreak = kNovelLineBreak;
  std::string body;
  for (const std::string& page : pages) {
    std::string part = CleanChapterText(TextBetween(page, bodyStart, bodyEnd), lineBreakMarker);
    if (part.empty()) continue;
    if (!body.empty() && std::string_view(body).substr(body.size() -
                                                       std::min(body.size(), lineBreak.size())) !=
                             lineBreak) {
      body += lineBreak;
    }
    body += part;
  }
  return body;
}

FittedChapter CutChapterPages(const std::vector<std::string>& pages, const SiteRules& rules) {
  FittedChapter fitted;
  if (pages.empty()) return fitted;
  fitted.titleMissing =
      FindMarkerPair(pages.front(), rules.titleStart, rules.titleEnd) != MarkerMiss::kNone;
  if (!fitted.titleMissing) {
    fitted.text.title = TextBetween(pages.front(), rules.titleStart, rules.titleEnd);
  }
  for (size_t i = 0; i < pages.size(); ++i) {
    const MarkerMiss miss = FindMarkerPair(pages[i], rules.bodyStart, rules.bodyEnd);
    if (miss == MarkerMiss::kNone) continue;
    fitted.misfit = miss == MarkerMiss::kStart ? BodyMisfit::kStartMissing
                                               : BodyMisfit::kEndMissing;
    fitted.misfitPage = i + 1;
    return fitted;
  }
  fitted.text.body = JoinedChapterBody(pages, rules.bodyStart, rules.bodyEnd, rules.lineBreak);
  return fitted;
}

}  // namespace pagewick
