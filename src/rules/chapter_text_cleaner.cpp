#include "rules/chapter_text_cleaner.h"

#include <algorithm>
#include <cstring>

#include "base/gbk.h"
#include "rules/markers.h"

namespace pagewick {
namespace {

// The bytes that end a line for "." under the ANY newline convention in
// 8-bit mode, where the tag pattern "<.*?>" may not cross them.
bool IsLineEnd(unsigned char c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85; }

// Whether data[i, size) (i <= size) begins with `what`, a few bytes long:
// compared byte by byte, as most differ in their second byte.
bool StartsWith(const char* data, size_t i, size_t size, std::string_view what) {
  if (size - i < what.size()) return false;
  for (size_t k = 0; k < what.size(); ++k) {
    if (data[i + k] != what[k]) return false;
  }
  return true;
}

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
    if (out != copied && end != copied) std::memmove(data + out, data + copied, end - copied);
    out += end - copied;
  };
  // The next "<" and "&" at or after the reading position, found with
  // memchr: a body is mostly text between them.
  const size_t size = body.size();
  auto next = [&](char c, size_t from) {
    const void* hit = std::memchr(data + from, c, size - from);
    return hit == nullptr ? size : static_cast<size_t>(static_cast<const char*>(hit) - data);
  };
  size_t next_open = next('<', 0);
  size_t next_amp = next('&', 0);
  size_t i = 0;
  while (i < size) {
    if (next_open < i) next_open = next('<', i);
    if (next_amp < i) next_amp = next('&', i);
    i = std::min(next_open, next_amp);
    if (i >= size) break;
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
    } else if (c == '&' && StartsWith(data, i, size, kNbsp)) {
      keep_up_to(i);
      // Paragraphs are indented with several in a row.
      do {
        i += kNbsp.size();
      } while (StartsWith(data, i, size, kNbsp));
      copied = i;
      continue;
    }
    ++i;
  }
  keep_up_to(body.size());
  text->resize(out);
}

// What the entity replacements, made one after the other in the order
// below with ReplaceEvery, leave of `text`, in one pass over it. The order
// matters: "&amp;" comes after the first four entities and before the last
// four, so "&amp;lt;" ends as "<" but "&amp;hellip;" stays "&hellip;".
//
// One pass gives the same bytes because every entity begins with "&", holds
// no other "&" and ends with ";": no two occurrences overlap, and the only
// replacement that makes a new occurrence is the "&" of "&amp;", for one of
// the last four entities right behind it. Every replacement stands where an
// entity stood on a character boundary and is an even run of GBK lead bytes
// or bytes outside the lead set, so it leaves every later byte on the side
// of a character it was on; and none holds a zero byte, so every
// replacement stops at the same first zero byte of the text.
void ReplaceEntities(std::string* text) {
  struct Entity {
    std::string_view entity;
    std::string_view replacement;
  };
  static constexpr Entity kFirst[] = {
      {"&hellip;", "..."},
      {"&ldquo;", "\xA1\xB0"},          // “
      {"&rdquo;", "\xA1\xB1"},          // ”
      {"&mdash;", "\xA1\xAA\xA1\xAA"},  // ——
  };
  static constexpr std::string_view kAmp = "&amp;";
  static constexpr Entity kLast[] = {
      {"&lt;", "<"},
      {"&gt;", ">"},
      {"&quot;", "\""},
      {"&#183;", "\xA1\xA4"},  // ·
  };
  char* const data = text->data();
  const std::string_view body(*text);
  const size_t end = [&] {
    const void* zero = std::memchr(data, '\0', body.size());
    return zero == nullptr ? body.size() : static_cast<size_t>(static_cast<const char*>(zero) - data);
  }();
  auto at = [&](size_t i, std::string_view entity) { return StartsWith(data, i, end, entity); };
  size_t out = 0;       // the text kept so far ends here
  size_t copied = 0;    // bytes before this are kept or replaced
  size_t boundary = 0;  // a character boundary, never beyond the search
  size_t i = 0;
  while (i < end) {
    const void* found = std::memchr(data + i, '&', end - i);
    if (found == nullptr) break;
    const size_t amp = static_cast<size_t>(static_cast<const char*>(found) - data);
    // "&" is the second byte of a pair when the run of lead bytes before
    // it has odd length.
    const size_t run = LeadRunStart(reinterpret_cast<const unsigned char*>(data), boundary, amp);
    boundary = amp + 1;
    i = amp + 1;
    if ((amp - run) % 2 != 0) continue;
    std::string_view replacement;
    size_t length = 0;
    for (const Entity& row : kFirst) {
      if (at(amp, row.entity)) {
        replacement = row.replacement;
        length = row.entity.size();
        break;
      }
    }
    const bool ampersand = length == 0 && at(amp, kAmp);
    if (ampersand) {
      replacement = "&";
      length = kAmp.size();
    }
    for (const Entity& row : kLast) {
      if (length != 0 && !ampersand) break;
      // After "&amp;" the "&" it leaves stands before the rest of the entity.
      const size_t from = ampersand ? amp + kAmp.size() - 1 : amp;
      if (from + row.entity.size() <= end && at(from + 1, row.entity.substr(1))) {
        replacement = row.replacement;
        length = from + row.entity.size() - amp;
        break;
      }
    }
    if (length == 0) continue;
    if (out != copied) std::memmove(data + out, data + copied, amp - copied);
    out += amp - copied;
    std::memcpy(data + out, replacement.data(), replacement.size());
    out += replacement.size();
    copied = amp + length;
    i = boundary = copied;
  }
  if (out == copied) return;
  std::memmove(data + out, data + copied, body.size() - copied);
  text->resize(out + body.size() - copied);
}

}  // namespace

std::string CleanChapterText(std::string text, std::string_view lineBreakMarker) {
  // Every stage works in the body's own buffer: a chapter may be tens of
  // megabytes, and each fresh copy costs its memory and the time to touch
  // it.
  ReplaceEveryInPlace(&text, lineBreakMarker, kNovelLineBreak);
  RemoveTags(&text);
  ReplaceEntities(&text);
  return text;
}

}  // namespace pagewick
