#include "rules/marker_search.h"

#include <algorithm>

#include "rules/markers.h"

namespace pagewick {

namespace {

constexpr size_t kNpos = std::string_view::npos;
constexpr size_t kMaxMarker = 160;     // bytes
constexpr size_t kMaxEndCandidates = 48;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
bool IsWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}
bool IsLineEnd(char c) { return c == '\n' || c == '\r' || c == '\0' || c == '\v' || c == '\f'; }


bool StartFits(std::string_view marker, const MarkerTarget& t) {
  const int32_t p = MarkerPos(marker, t.page);
  if (p == 0) return false;
  const size_t end = static_cast<size_t>(p) - 1 + marker.size();
  return end >= t.lo && end <= t.hi;
}

bool EndFits(std::string_view marker, const MarkerTarget& t) {
  if (t.from > t.page.size()) return false;
  const int32_t q = MarkerPos(marker, t.page.substr(t.from));
  if (q == 0) return false;
  const size_t at = t.from + static_cast<size_t>(q) - 1;
  return at >= t.lo && at <= t.hi;
}

bool AllFit(std::string_view marker, const std::vector<MarkerTarget>& targets, bool start) {
  if (marker.empty() || marker.size() >= 2047) return false;
  for (const MarkerTarget& t : targets) {
    if (!(start ? StartFits(marker, t) : EndFits(marker, t))) return false;
  }
  return true;
}

// A start marker that ends at a position of targets[0]'s range and fits
// every target: the shortest at the first of `preferred` (positions in the
// range) where one fits, else at the first tag end from the range's end
// back; grown to the tag it begins in when that still fits. "" when none
// does.
std::string MarkerEndingAt(const std::vector<MarkerTarget>& targets, size_t e) {
  const MarkerTarget& t0 = targets.front();
  for (size_t k = 1; k <= kMaxMarker && k <= e; ++k) {
    if (IsLineEnd(t0.page[e - k])) break;
    const std::string_view marker = t0.page.substr(e - k, k);
    if (!AllFit(marker, targets, true)) continue;
    // A marker that begins inside a tag takes the whole tag, to be read;
    // where the tag differs from page to page, the attribute or the word
    // it begins in ("content\">" rather than "t\">").
    const size_t b = e - k;
    const size_t lt = t0.page.rfind('<', b);
    const size_t gt = b > 0 ? t0.page.rfind('>', b - 1) : kNpos;
    if (t0.page[b] != '<' && lt != kNpos && (gt == kNpos || gt < lt)) {
      size_t attribute = b;
      while (attribute > lt && !IsBlank(t0.page[attribute - 1])) --attribute;
      size_t word = b;
      while (word > lt && IsWordByte(t0.page[word - 1])) --word;
      for (size_t from : {lt, attribute, word}) {
        if (from >= b || b - from > 48) continue;
        const std::string_view grown = t0.page.substr(from, e - from);
        if (std::none_of(grown.begin(), grown.end(), IsLineEnd) && AllFit(grown, targets, true)) {
          return std::string(grown);
        }
      }
    }
    return std::string(marker);
  }
  return "";
}

// The same for an end marker that begins within targets[0]'s range,
// grown to the end of the tag it ends in.
std::string MarkerBeginningAt(const std::vector<MarkerTarget>& targets, size_t b) {
  const MarkerTarget& t0 = targets.front();
  for (size_t k = 1; k <= kMaxMarker && b + k <= t0.page.size(); ++k) {
    if (IsLineEnd(t0.page[b + k - 1])) break;
    const std::string_view marker = t0.page.substr(b, k);
    if (!AllFit(marker, targets, false)) continue;
    // A marker that ends inside a tag takes the whole tag, or else the
    // word it ends in.
    const size_t gt = t0.page.find('>', b + k - 1);
    const size_t lastOpen = marker.rfind('<');
    const size_t lastClose = marker.rfind('>');
    const bool insideTag = lastOpen != kNpos && (lastClose == kNpos || lastClose < lastOpen);
    if (insideTag && gt != kNpos) {
      size_t word = b + k;
      while (word < gt && IsWordByte(t0.page[word])) ++word;
      for (size_t to : {gt + 1, word}) {
        if (to <= b + k || to - (b + k) > 48) continue;
        const std::string_view grown = t0.page.substr(b, to - b);
        if (std::none_of(grown.begin(), grown.end(), IsLineEnd) && AllFit(grown, targets, false)) {
          return std::string(grown);
        }
      }
    }
    return std::string(marker);
  }
  return "";
}

}  // namespace

std::string ShortestStartMarker(const std::vector<MarkerTarget>& targets,
                                const std::vector<size_t>& preferred) {
  const MarkerTarget& t0 = targets.front();
  for (size_t e : preferred) {
    if (e < t0.lo || e > t0.hi) continue;
    std::string marker = MarkerEndingAt(targets, e);
    if (!marker.empty()) return marker;
  }
  size_t tried = 0;
  for (size_t e = t0.hi + 1; e-- > t0.lo && tried < kMaxEndCandidates;) {
    if (e != t0.hi && (e == 0 || t0.page[e - 1] != '>')) continue;
    ++tried;
    std::string marker = MarkerEndingAt(targets, e);
    if (!marker.empty()) return marker;
  }
  return "";
}

std::string ShortestEndMarker(const std::vector<MarkerTarget>& targets,
                              const std::vector<size_t>& preferred) {
  const MarkerTarget& t0 = targets.front();
  for (size_t b : preferred) {
    if (b < t0.lo || b > t0.hi) continue;
    std::string marker = MarkerBeginningAt(targets, b);
    if (!marker.empty()) return marker;
  }
  size_t tried = 0;
  for (size_t b = t0.lo; b <= t0.hi && b < t0.page.size() && tried < kMaxEndCandidates; ++b) {
    if (b != t0.lo && t0.page[b] != '<') continue;
    ++tried;
    std::string marker = MarkerBeginningAt(targets, b);
    if (!marker.empty()) return marker;
  }
  return "";
}

std::string TrimmedText(std::string_view text) {
  size_t b = 0, e = text.size();
  for (;;) {
    if (b < e && IsBlank(text[b])) {
      ++b;
    } else if (e - b >= 2 && text[b] == '\xA1' && text[b + 1] == '\xA1') {
      b += 2;
    } else if (text.compare(b, 6, "&nbsp;") == 0) {
      b += 6;
    } else {
      break;
    }
  }
  for (;;) {
    if (e > b && IsBlank(text[e - 1])) {
      --e;
    } else if (e - b >= 2 && text[e - 2] == '\xA1' && text[e - 1] == '\xA1') {
      e -= 2;
    } else {
      break;
    }
  }
  return std::string(text.substr(b, e - b));
}

// The text of some markup: tags taken out, blanks trimmed.
std::string PlainText(std::string_view markup) {
  std::string text;
  bool inTag = false;
  for (char c : markup) {
    if (c == '<') {
      inTag = true;
    } else if (c == '>' && inTag) {
      inTag = false;
    } else if (!inTag) {
      text.push_back(c);
    }
  }
  return TrimmedText(text);
}

}  // namespace pagewick
