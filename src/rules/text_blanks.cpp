#include "rules/text_blanks.h"

#include "base/gbk.h"

namespace pagewick {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsLead(char c) { return IsGbkLeadByte(static_cast<unsigned char>(c)); }

}  // namespace

size_t CharacterLength(std::string_view text, size_t at) {
  if (!IsLead(text[at])) return 1;
  if (at + 1 >= text.size()) return 1;
  if (at + 3 < text.size() && IsDigit(text[at + 1]) && IsLead(text[at + 2]) &&
      IsDigit(text[at + 3])) {
    return 4;
  }
  return 2;
}

size_t PlainBlankLength(std::string_view text, size_t at) {
  const char c = text[at];
  if (c == ' ' || c == '\t' || c == '\v' || c == '\f') return 1;
  if (c == '\xA1' && at + 1 < text.size() && text[at + 1] == '\xA1') return 2;
  return 0;
}

size_t BlankLength(std::string_view text, size_t at) {
  if (text[at] == '&') {
    for (std::string_view entity : {"&nbsp;", "&emsp;", "&ensp;"}) {
      if (text.compare(at, entity.size(), entity) == 0) return entity.size();
    }
    return 0;
  }
  return PlainBlankLength(text, at);
}

size_t LineEndLength(std::string_view text, size_t at) {
  const char c = text[at];
  if (c != '\n' && c != '\r') return 0;
  if (at + 1 < text.size() && (text[at + 1] == '\n' || text[at + 1] == '\r') &&
      text[at + 1] != c) {
    return 2;
  }
  return 1;
}

std::string_view TrimBlanks(std::string_view text) {
  size_t start = 0;
  size_t end = 0;  // just behind the last character that is no blank
  size_t i = 0;
  bool seen = false;
  while (i < text.size()) {
    size_t skip = BlankLength(text, i);
    if (skip == 0) skip = LineEndLength(text, i);
    if (skip != 0) {
      i += skip;
      if (!seen) start = i;
      continue;
    }
    i += CharacterLength(text, i);
    seen = true;
    end = i;
  }
  if (!seen) return text.substr(text.size());
  return text.substr(start, end - start);
}

}  // namespace pagewick
