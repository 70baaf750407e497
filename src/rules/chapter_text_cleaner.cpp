#include "rules/chapter_text_cleaner.h"

#include <cstring>

#include "rules/markers.h"

namespace pagewick {
namespace {

// The bytes that end a line for "." under the ANY newline convention in
// 8-bit mode, where the tag pattern "<.*?>" may not cross them.
bool IsLineEnd(unsigned char c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85; }

// Removes, leftmost first, every "<" up to the first ">" behind it on the
// same line, and every "&nbsp;": what deleting the matches of
// "<.*?>|&nbsp;" one by one leaves. Deleting a match and searching on from
// where it began finds what searching on from its end finds (nothing before
// the search position can change a match), so one forward pass does it.
//
// Written out rather than given to the regular-expression engine: the
// engine's match limit stops a "<" that stands millions of bytes before its
// line end, and the pass would then end early and leave every later tag in
// the text. A "<" without a ">" on its line also tells that no "<" before
// that line end has one, so the pass stays linear.
void RemoveTags(std::string* text) {
  static constexpr std::string_view kNbsp = "&nbsp;";
  // What is kept moves forward in the text's own buffer: it never passes
  // what is still to be read.
  char* const data = text->data();
  const std::string_view body(*text);
  size_t out = 0;
  size_t copied = 0;          // bytes before this are kept or removed
  size_t no_close_until = 0;  // a "<" before this has no ">" on its line
  auto keep_up_to = [&](size_t end) {
    if (out != copied) std::memmove(data + out, data + copied, end - copied);
    out += end - copied;
  };
  size_t i = 0;
  while (i < body.size()) {
    const char c = body[i];
    if (c == '<' && i >= no_close_until) {
      size_t j = i + 1;
      while (j < body.size() && body[j] != '>' &&
             !IsLineEnd(static_cast<unsigned char>(body[j]))) {
        ++j;
      }
      if (j < body.size() && body[j] == '>') {
        keep_up_to(i);
        i = j + 1;
        copied = i;
        continue;
      }
      no_close_until = j;
    } else if (c == '&' && body.compare(i, kNbsp.size(), kNbsp) == 0) {
      keep_up_to(i);
      i += kNbsp.size();
      copied = i;
      continue;
    }
    ++i;
  }
  keep_up_to(body.size());
  text->resize(out);
}

}  // namespace

std::string CleanChapterText(std::string text, std::string_view lineBreakMarker) {
  // Every stage works in the body's own buffer where it can: a chapter may
  // be tens of megabytes, and each fresh copy costs its memory and the time
  // to touch it.
  ReplaceEveryInPlace(&text, lineBreakMarker, kNovelLineBreak);
  RemoveTags(&text);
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
    ReplaceEveryInPlace(&text, row.entity, row.replacement);
  }
  return text;
}

}  // namespace pagewick
