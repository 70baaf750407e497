#include "download/chapter_text_cleaner.h"

#include "download/regex.h"
#include "rules/markers.h"

namespace pagewick {
namespace {

// Removes every match of the tag pattern in one forward pass. Deleting a
// match and searching the shortened text again from the offset where it
// began finds exactly what searching on from the match's end finds: the
// pattern has no lookbehind, no anchor and no word boundary, so nothing
// before the search position can change a match. Skipping is linear where
// erasing from the middle of the text would be quadratic.
std::string RemoveTags(const std::string& body) {
  // Compiled once per process; the initialisation of a function-local static
  // is thread-safe, and a compiled Regex is only read afterwards.
  static const Regex kTag("<.*?>|&nbsp;");
  RegexMatchData scratch;
  std::string kept;
  kept.reserve(body.size());
  size_t position = 0;
  RegexMatch match;
  while (kTag.Search(body, position, &scratch, &match)) {
    kept.append(body, position, match.start - position);
    position = match.end;
  }
  kept.append(body, position, std::string::npos);
  return kept;
}

}  // namespace

std::string CleanChapterText(std::string_view body,
                             std::string_view lineBreakMarker) {
  std::string text = ReplaceEvery(body, lineBreakMarker, kNovelLineBreak);
  text = RemoveTags(text);
  // The order matters: "&amp;" comes after the first four entities and
  // before the last four, so "&amp;lt;" ends as "<" but "&amp;hellip;"
  // stays "&hellip;".
  static constexpr struct {
    std::string_view entity;
    std::string_view replacement;
  } kEntities[] = {
      {"&hellip;", "..."},
      {"&ldquo;", "\xA1\xB0"},          // “
      {"&rdquo;", "\xA1\xB1"},          // ”
      {"&mdash;", "\xA1\xAA\xA1\xAA"},  // ——
      {"&amp;", "&"},
      {"&lt;", "<"},
      {"&gt;", ">"},
      {"&quot;", "\""},
      {"&#183;", "\xA1\xA4"},  // ·
  };
  // Every entity begins with "&"; most bodies have none left at all.
  if (text.find('&') == std::string::npos) return text;
  for (const auto& row : kEntities) {
    // Most bodies hold few of these; skip the copy when an entity is absent.
    if (MarkerPos(row.entity, text) == 0) continue;
    text = ReplaceEvery(text, row.entity, row.replacement);
  }
  return text;
}

}  // namespace pagewick
