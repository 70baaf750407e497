// Character, blank and line rules of the book's text (lossless GBK), shared
// by the cleanup, the labels and the book's layout.
//
// A character is one byte below 0x81, a four-byte code (base/lossless_gbk.h)
// or a lead byte 0x81-0xFE with the trail byte after it; a lead byte before
// a byte that is no trail byte (below 0x40, 0x7F, 0xFF) stands alone, as
// the book's readers show it, so a line end always ends a line. A blank is an ASCII space, tab, vertical tab or form
// feed, the full-width space (A1 A1), or one of the entities "&nbsp;",
// "&emsp;" and "&ensp;" that a page may leave in the text. A line ends at
// LF CR, CR LF, LF or CR, each one line end.
#ifndef PAGEWICK_RULES_TEXT_BLANKS_H_
#define PAGEWICK_RULES_TEXT_BLANKS_H_

#include <cstddef>
#include <string_view>

#include "base/gbk.h"

namespace pagewick {

// The full-width space, GBK.
inline constexpr char kFullWidthSpace[] = "\xA1\xA1";

// The length of the character at `at` (a character boundary, before the
// end): 1, 2 or 4; a lead byte at the very end counts alone.
inline size_t CharacterLength(std::string_view text, size_t at) {
  const auto lead = [&](size_t i) { return IsGbkLeadByte(static_cast<unsigned char>(text[i])); };
  const auto digit = [&](size_t i) { return text[i] >= '0' && text[i] <= '9'; };
  if (!lead(at) || at + 1 >= text.size()) return 1;
  if (at + 3 < text.size() && digit(at + 1) && lead(at + 2) && digit(at + 3)) return 4;
  // A lead byte before a byte that is no trail byte is no character: the
  // next byte (a line end, say) stands on its own, as the readers show it.
  const auto trail = static_cast<unsigned char>(text[at + 1]);
  if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return 1;
  return 2;
}

// The length of the blank at `at` (a character boundary) without the
// entities: 1 for an ASCII blank, 2 for a full-width space, else 0.
inline size_t PlainBlankLength(std::string_view text, size_t at) {
  const char c = text[at];
  if (c == ' ' || c == '\t' || c == '\v' || c == '\f') return 1;
  if (c == '\xA1' && at + 1 < text.size() && text[at + 1] == '\xA1') return 2;
  return 0;
}

// The length of the blank at `at` (a character boundary): 1 for an ASCII
// blank, 2 for a full-width space, 6 for one of the entities; 0 when no
// blank begins there.
inline size_t BlankLength(std::string_view text, size_t at) {
  if (text[at] == '&') {
    for (std::string_view entity : {"&nbsp;", "&emsp;", "&ensp;"}) {
      if (text.compare(at, entity.size(), entity) == 0) return entity.size();
    }
    return 0;
  }
  return PlainBlankLength(text, at);
}

// The length of the line end at `at`: 2 for LF CR or CR LF, 1 for a lone
// LF or CR, 0 when no line end begins there.
inline size_t LineEndLength(std::string_view text, size_t at) {
  const char c = text[at];
  if (c != '\n' && c != '\r') return 0;
  if (at + 1 < text.size() && (text[at + 1] == '\n' || text[at + 1] == '\r') && text[at + 1] != c) {
    return 2;
  }
  return 1;
}

// The position of the first line end (LF or CR) at or after `from`;
// text.size() when there is none. Fast: memchr.
size_t NextLineEnd(std::string_view text, size_t from);

// The start of the line that holds `at`: just behind the last line end in
// [from, at), or `from` when there is none. Reads back about one line.
size_t LineStart(std::string_view text, size_t from, size_t at);

// Calls line(start, size, endSize) for each line of `text` in order: the
// line's bytes without their line end, and the length of that end (0 for a
// last line without one). Nothing is called for an empty text, nor after a
// final line end.
template <typename Line>
void ForEachLine(std::string_view text, Line line) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = NextLineEnd(text, start);
    if (end == text.size()) {
      line(start, end - start, size_t{0});
      return;
    }
    const size_t endSize = LineEndLength(text, end);
    line(start, end - start, endSize);
    start = end + endSize;
  }
}

// `text` without the blanks (BlankLength) and line ends at its start and
// its end.
std::string_view TrimBlanks(std::string_view text);

}  // namespace pagewick

#endif  // PAGEWICK_RULES_TEXT_BLANKS_H_
