#include "rules/text_blanks.h"

#include <algorithm>
#include <cstring>

#include "base/gbk.h"

namespace pagewick {
namespace {

bool IsLead(char c) { return IsGbkLeadByte(static_cast<unsigned char>(c)); }

}  // namespace

size_t NextLineEnd(std::string_view text, size_t from) {
  const size_t n = text.size();
  const char* const data = text.data();
  if (from >= n) return n;
  // No lead byte takes a line-end byte, so the first one ends the line.
  const void* lf = std::memchr(data + from, '\n', n - from);
  const size_t limit = lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - data) : n;
  const void* cr = std::memchr(data + from, '\r', limit - from);
  return cr != nullptr ? static_cast<size_t>(static_cast<const char*>(cr) - data) : limit;
}

namespace {

// Whether `at` is a character boundary of text[start..], start being one.
bool IsBoundary(std::string_view text, size_t start, size_t at) {
  // A byte below 0x40 is no trail byte: it always stands on its own.
  if (static_cast<unsigned char>(text[at]) < 0x40) return true;
  size_t run = at;
  while (run > start && IsLead(text[run - 1])) --run;
  return (at - run) % 2 == 0;
}

// The length of a blank or line end that ends at `end` of text[start..end)
// (start a boundary), 0 when none does.
size_t BlankBefore(std::string_view text, size_t start, size_t end) {
  if (end == start) return 0;
  const char last = text[end - 1];
  if (last == ' ' || last == '\t' || last == '\v' || last == '\f' || last == '\n' ||
      last == '\r') {
    return IsBoundary(text, start, end - 1) ? 1 : 0;
  }
  if (last == '\xA1' && end - start >= 2 && text[end - 2] == '\xA1') {
    return IsBoundary(text, start, end - 2) ? 2 : 0;
  }
  if (last == ';' && end - start >= 6) {
    const std::string_view tail = text.substr(end - 6, 6);
    if ((tail == "&nbsp;" || tail == "&emsp;" || tail == "&ensp;") &&
        IsBoundary(text, start, end - 6)) {
      return 6;
    }
  }
  return 0;
}

}  // namespace

size_t LineStart(std::string_view text, size_t from, size_t at) {
  if (at <= from) return from;
  const char* const data = text.data();
  const void* lf = memrchr(data + from, '\n', at - from);
  const void* cr = memrchr(data + from, '\r', at - from);
  const char* last = std::max(static_cast<const char*>(lf), static_cast<const char*>(cr));
  // The pair LF CR or CR LF ends one line: the line starts behind it.
  return last == nullptr ? from : static_cast<size_t>(last - data) + 1;
}

std::string_view TrimBlanks(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t skip = BlankLength(text, start);
    if (skip == 0) skip = LineEndLength(text, start);
    if (skip == 0) break;
    start += skip;
  }
  size_t end = text.size();
  while (const size_t blank = BlankBefore(text, start, end)) end -= blank;
  return text.substr(start, end - start);
}

}  // namespace pagewick
