// Character, blank and line rules of the book's text (lossless GBK), shared
// by the cleanup, the labels and the book's layout.
//
// A character is one byte below 0x81, a four-byte code (base/lossless_gbk.h)
// or a lead byte 0x81-0xFE with the byte after it, as the marker search
// reads the text. A blank is an ASCII space, tab, vertical tab or form
// feed, the full-width space (A1 A1), or one of the entities "&nbsp;",
// "&emsp;" and "&ensp;" that a page may leave in the text. A line ends at
// LF CR, CR LF, LF or CR, each one line end.
#ifndef PAGEWICK_RULES_TEXT_BLANKS_H_
#define PAGEWICK_RULES_TEXT_BLANKS_H_

#include <cstddef>
#include <string_view>

namespace pagewick {

// The full-width space, GBK.
inline constexpr char kFullWidthSpace[] = "\xA1\xA1";

// The length of the character at `at` (a character boundary, before the
// end): 1, 2 or 4; a lead byte at the very end counts alone.
size_t CharacterLength(std::string_view text, size_t at);

// The length of the blank at `at` (a character boundary): 1 for an ASCII
// blank, 2 for a full-width space, 6 for one of the entities; 0 when no
// blank begins there.
size_t BlankLength(std::string_view text, size_t at);

// The same without the entities: ASCII blanks and full-width spaces only.
size_t PlainBlankLength(std::string_view text, size_t at);

// The length of the line end at `at`: 2 for LF CR or CR LF, 1 for a lone
// LF or CR, 0 when no line end begins there.
size_t LineEndLength(std::string_view text, size_t at);

// Calls line(start, size, endSize) for each line of `text` in order: the
// line's bytes without their line end, and the length of that end (0 for a
// last line without one). Nothing is called for an empty text, nor after a
// final line end. Lines are found by walking characters, so a line-end
// byte that is the second byte of a pair ends no line.
template <typename Line>
void ForEachLine(std::string_view text, Line line) {
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const size_t end = LineEndLength(text, i);
    if (end == 0) {
      i += CharacterLength(text, i);
      continue;
    }
    line(start, i - start, end);
    i += end;
    start = i;
  }
  if (start < text.size()) line(start, text.size() - start, size_t{0});
}

// `text` without the blanks (BlankLength) and line ends at its start and
// its end.
std::string_view TrimBlanks(std::string_view text);

}  // namespace pagewick

#endif  // PAGEWICK_RULES_TEXT_BLANKS_H_
