#include "rules/chapter_cleanup.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/lossless_gbk.h"
#include "rules/chapter_text_cleaner.h"
#include "rules/markers.h"
#include "rules/text_blanks.h"
#include "rules/window_reading.h"

namespace pagewick {
namespace {

struct Line {
  size_t start;
  size_t size;
  size_t end;  // length of its line end
};

std::vector<Line> LinesOf(std::string_view text) {
  std::vector<Line> lines;
  ForEachLine(text, [&](size_t start, size_t size, size_t end) {
    lines.push_back({start, size, end});
  });
  return lines;
}

bool HoldsAny(std::string_view text, const std::vector<std::string>& phrases) {
  for (const std::string& phrase : phrases) {
    if (MarkerPos(phrase, text) != 0) return true;
  }
  return false;
}

// Marks the lines that hold a phrase, searched line by line: each search
// sees its line up to a zero byte.
std::vector<bool> LinesToDrop(std::string_view body, const std::vector<Line>& lines,
                              const std::vector<std::string>& phrases) {
  std::vector<bool> drop(lines.size(), false);
  for (size_t i = 0; i < lines.size(); ++i) {
    drop[i] = HoldsAny(body.substr(lines[i].start, lines[i].size), phrases);
  }
  return drop;
}

void DropLines(std::string* body, const std::vector<std::string>& phrases,
               std::vector<std::string>* removed) {
  if (phrases.empty() || body->empty()) return;
  const std::vector<Line> lines = LinesOf(*body);
  const std::vector<bool> drop = LinesToDrop(*body, lines, phrases);
  std::string kept;
  bool any = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (drop[i]) {
      removed->emplace_back(*body, line.start, line.size);
      any = true;
    } else {
      kept.append(*body, line.start, line.size + line.end);
    }
  }
  if (any) *body = std::move(kept);
}

// Whether a phrase, as a search sees it (up to a zero byte), holds a line
// end byte: such a phrase can only stand in a line after a lead byte, which
// the search over the whole body cannot tell from a line end.
bool AnyHoldsLineEnd(const std::vector<std::string>& phrases) {
  for (const std::string& phrase : phrases) {
    if (std::string_view(phrase.c_str()).find_first_of("\r\n") != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// Where 删除行 phrases stand in a body without a zero byte, in body order,
// one per line and phrase. Each phrase is searched over the whole rest of
// the body, from the end of the line of its last hit: the search skips the
// many lines without it at memchr speed, where a walk line by line would
// cost a call per line.
std::vector<size_t> DropLineHits(std::string_view body, const std::vector<std::string>& phrases) {
  std::vector<size_t> hits;
  for (const std::string& phrase : phrases) {
    size_t from = 0;  // a character boundary: a line start
    while (from < body.size()) {
      const int32_t hit = MarkerPos(phrase, body.substr(from));
      if (hit == 0) break;
      const size_t at = from + static_cast<size_t>(hit) - 1;
      hits.push_back(at);
      const size_t end = NextLineEnd(body, at);
      from = end == body.size() ? end : end + LineEndLength(body, end);
    }
  }
  std::sort(hits.begin(), hits.end());
  return hits;
}

// Removes the lines holding one of `hits` (offsets in body order), each
// with its own line end. Only the lines hit are looked at; the rest is
// copied as it stands.
void DropLinesAt(std::string* body, const std::vector<size_t>& hits,
                 std::vector<std::string>* removed) {
  if (hits.empty()) return;
  const std::string_view text(*body);
  std::string kept;
  kept.reserve(text.size());
  size_t copied = 0;  // a line start: what is before it is done
  size_t k = 0;
  while (k < hits.size()) {
    const size_t start = LineStart(text, copied, hits[k]);
    const size_t end = NextLineEnd(text, hits[k]);
    kept.append(text, copied, start - copied);
    removed->emplace_back(text.substr(start, end - start));
    copied = end == text.size() ? end : end + LineEndLength(text, end);
    while (k < hits.size() && hits[k] < copied) ++k;
  }
  kept.append(text, copied, std::string_view::npos);
  *body = std::move(kept);
}

// The classes of the characters a page counter is made of.
enum class Piece { kOther, kDigit, kSlash, kDi, kYe, kOpen, kClose, kBlank };

// What closes what opens: both widths of round brackets match each other.
int BracketKind(std::string_view c) {
  if (c == "(" || c == ")" || c == "\xA3\xA8" || c == "\xA3\xA9") return 1;  // （ ）
  if (c == "[" || c == "]") return 2;
  if (c == "\xA1\xBE" || c == "\xA1\xBF") return 3;  // 【 】
  return 0;
}

Piece PieceOf(std::string_view c) {
  if (c.size() == 1) {
    if (c[0] >= '0' && c[0] <= '9') return Piece::kDigit;
    if (c[0] == '/') return Piece::kSlash;
    if (c[0] == '(' || c[0] == '[') return Piece::kOpen;
    if (c[0] == ')' || c[0] == ']') return Piece::kClose;
    if (c[0] == ' ' || c[0] == '\t' || c[0] == '\v' || c[0] == '\f') return Piece::kBlank;
    return Piece::kOther;
  }
  if (c.size() != 2) return Piece::kOther;
  const unsigned char lead = static_cast<unsigned char>(c[0]);
  const unsigned char trail = static_cast<unsigned char>(c[1]);
  if (lead == 0xA3 && trail >= 0xB0 && trail <= 0xB9) return Piece::kDigit;  // ０-９
  if (c == "\xA3\xAF") return Piece::kSlash;                                // ／
  if (c == "\xB5\xDA") return Piece::kDi;                                   // 第
  if (c == "\xD2\xB3") return Piece::kYe;                                   // 页
  if (c == "\xA3\xA8" || c == "\xA1\xBE") return Piece::kOpen;              // （ 【
  if (c == "\xA3\xA9" || c == "\xA1\xBF") return Piece::kClose;             // ） 】
  if (c == kFullWidthSpace) return Piece::kBlank;
  return Piece::kOther;
}

// Whether pieces [from, to) spell a counter's inside: N/M, 第N页 or 第N/M页
// (`bare`: only 第N/M页).
bool IsCounter(const std::vector<Piece>& pieces, size_t from, size_t to, bool bare) {
  size_t i = from;
  const bool di = i < to && pieces[i] == Piece::kDi;
  if (di) ++i;
  auto digits = [&] {
    const size_t first = i;
    while (i < to && pieces[i] == Piece::kDigit) ++i;
    return i > first;
  };
  if (!digits()) return false;
  bool slash = false;
  if (i < to && pieces[i] == Piece::kSlash) {
    ++i;
    if (!digits()) return false;
    slash = true;
  }
  const bool ye = i < to && pieces[i] == Piece::kYe;
  if (ye) ++i;
  if (i != to || di != ye) return false;
  return bare ? di && slash : slash || di;
}

void RemovePageCounter(std::string* title) {
  std::vector<size_t> starts;
  std::vector<Piece> pieces;
  for (size_t i = 0; i < title->size(); i += CharacterLength(*title, i)) {
    starts.push_back(i);
    pieces.push_back(PieceOf(std::string_view(*title).substr(i, CharacterLength(*title, i))));
  }
  auto text = [&](size_t k) {
    const size_t end = k + 1 < starts.size() ? starts[k + 1] : title->size();
    return std::string_view(*title).substr(starts[k], end - starts[k]);
  };
  size_t end = pieces.size();
  while (end > 0 && pieces[end - 1] == Piece::kBlank) --end;
  if (end == 0) return;
  size_t begin = end;  // the counter is pieces [begin, end)
  if (pieces[end - 1] == Piece::kClose) {
    size_t open = end - 1;
    while (open > 0 && pieces[open - 1] != Piece::kOpen && pieces[open - 1] != Piece::kOther &&
           pieces[open - 1] != Piece::kBlank) {
      --open;
    }
    if (open == 0 || pieces[open - 1] != Piece::kOpen) return;
    --open;
    if (BracketKind(text(open)) != BracketKind(text(end - 1))) return;
    if (!IsCounter(pieces, open + 1, end - 1, /*bare=*/false)) return;
    begin = open;
  } else if (pieces[end - 1] == Piece::kYe) {
    size_t di = end - 1;
    while (di > 0 && pieces[di - 1] != Piece::kDi && pieces[di - 1] != Piece::kOther) --di;
    if (di == 0 || pieces[di - 1] != Piece::kDi) return;
    --di;
    if (!IsCounter(pieces, di, end, /*bare=*/true)) return;
    begin = di;
  } else {
    return;
  }
  while (begin > 0 && pieces[begin - 1] == Piece::kBlank) --begin;
  title->resize(begin < starts.size() ? starts[begin] : title->size());
}

// Counts the characters of text in `body`, stopping at `limit`.
size_t CountCharacters(std::string_view body, size_t limit) {
  size_t count = 0;
  size_t i = 0;
  while (i < body.size() && count < limit) {
    const unsigned char c = static_cast<unsigned char>(body[i]);
    if (c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    // Only these bytes can begin a blank.
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '&' || c == 0xA1) {
      const size_t blank = BlankLength(body, i);
      if (blank != 0) {
        i += blank;
        continue;
      }
    }
    i += CharacterLength(body, i);
    ++count;
  }
  return count;
}

// Decodes "&emsp;", "&ensp;", "&#N;" and "&#xH;" in one pass, so that what
// a decoding gives is never read again.
std::string DecodeMoreEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '&') {
      out += c;
      ++i;
      continue;
    }
    long code = -1;
    size_t length = 0;
    if (text.compare(i, 6, "&emsp;") == 0) {
      code = 0x2003;
      length = 6;
    } else if (text.compare(i, 6, "&ensp;") == 0) {
      code = 0x2002;
      length = 6;
    } else if (text.compare(i, 2, "&#") == 0) {
      size_t j = i + 2;
      const bool hex = j < text.size() && (text[j] == 'x' || text[j] == 'X');
      if (hex) ++j;
      const size_t first = j;
      long value = 0;
      while (j < text.size() && j - first < 8) {
        const char d = text[j];
        int digit = -1;
        if (d >= '0' && d <= '9') digit = d - '0';
        else if (hex && d >= 'a' && d <= 'f') digit = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F') digit = d - 'A' + 10;
        if (digit < 0) break;
        value = value * (hex ? 16 : 10) + digit;
        ++j;
      }
      if (j > first && j < text.size() && text[j] == ';' && value > 0 && value <= 0x10FFFF &&
          (value < 0xD800 || value > 0xDFFF)) {
        code = value;
        length = j + 1 - i;
      }
    }
    if (code < 0) {
      out += c;
      ++i;
      continue;
    }
    // The window's bytes when they are exact, else the four-byte code.
    std::string utf8;
    if (code < 0x80) {
      utf8 += static_cast<char>(code);
    } else if (code < 0x800) {
      utf8 += static_cast<char>(0xC0 | (code >> 6));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (code >> 12));
      utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (code >> 18));
      utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    }
    out += Utf8ToLosslessGbk(utf8);
    i += length;
  }
  return out;
}

// The length of a blank of a label at `at`: BlankLength's, a line end, or
// the four-byte code of U+00A0, U+2002 or U+2003.
size_t LabelBlankLength(std::string_view text, size_t at) {
  if (size_t blank = BlankLength(text, at)) return blank;
  if (size_t end = LineEndLength(text, at)) return end;
  const long code = LosslessCodeAt(text, at);
  return code == 0xA0 || code == 0x2002 || code == 0x2003 ? 4 : 0;
}

std::string TrimLabel(std::string_view text) {
  size_t start = 0;
  size_t end = 0;
  bool seen = false;
  size_t i = 0;
  while (i < text.size()) {
    if (const size_t blank = LabelBlankLength(text, i)) {
      i += blank;
      if (!seen) start = i;
      continue;
    }
    i += CharacterLength(text, i);
    seen = true;
    end = i;
  }
  return seen ? std::string(text.substr(start, end - start)) : std::string();
}

void DropText(std::string* text, const std::vector<std::string>& phrases) {
  for (const std::string& phrase : phrases) ReplaceEveryInPlace(text, phrase, "");
}

}  // namespace

namespace {

CleanedChapter CleanUpAsIs(std::string title, std::string body, const CleanupRules& rules) {
  CleanedChapter chapter;
  for (const std::string& phrase : rules.placeholders) {
    if (MarkerPos(phrase, body) != 0) {
      chapter.placeholder = Placeholder::kPhrase;
      chapter.placeholderPhrase = phrase;
      break;
    }
  }
  if (!rules.dropLines.empty() && !body.empty()) {
    if (std::memchr(body.data(), '\0', body.size()) == nullptr &&
        !AnyHoldsLineEnd(rules.dropLines)) {
      DropLinesAt(&body, DropLineHits(body, rules.dropLines), &chapter.removedLines);
    } else {
      // A zero byte ends what a marker search sees, and a phrase with a
      // line end could match across lines in the whole body: line by line,
      // each line is searched up to its own zero byte.
      DropLines(&body, rules.dropLines, &chapter.removedLines);
    }
  }
  DropText(&title, rules.dropText);
  DropText(&body, rules.dropText);
  if (rules.titlePageCounter) RemovePageCounter(&title);
  if (chapter.placeholder == Placeholder::kNone && rules.minimumCharacters > 0) {
    const size_t count = CountCharacters(body, rules.minimumCharacters);
    if (count < rules.minimumCharacters) {
      chapter.placeholder = Placeholder::kTooShort;
      chapter.characters = count;
    }
  }
  chapter.title = std::move(title);
  chapter.body = std::move(body);
  return chapter;
}

}  // namespace

CleanedChapter CleanUpChapter(std::string title, std::string body, const CleanupRules& rules) {
  if (rules.empty()) return CleanUpAsIs(std::move(title), std::move(body), rules);
  CleanedChapter cleaned = ReadAsWindow(
      HasLosslessCode(title) || HasLosslessCode(body) || HoldsCode(rules),
      [&](bool window) {
        return window ? CleanUpAsIs(LosslessGbkToGbk(title), LosslessGbkToGbk(body),
                                    AsWindow(rules))
                      : CleanUpAsIs(title, body, rules);
      },
      [](CleanedChapter& c, auto f) {
        f(c.title);
        f(c.body);
        for (std::string& line : c.removedLines) f(line);
        f(c.placeholderPhrase);
      },
      [](const CleanedChapter& a, const CleanedChapter& b) {
        return a.title == b.title && a.body == b.body && a.removedLines == b.removedLines &&
               a.placeholder == b.placeholder && a.placeholderPhrase == b.placeholderPhrase &&
               a.characters == b.characters;
      });
  // A chapter's texts are joined to others in the book.
  SealLoneLeadByte(&cleaned.title);
  SealLoneLeadByte(&cleaned.body);
  return cleaned;
}

std::string CleanLabel(std::string_view raw, const CleanupRules& rules) {
  // The cleaning and the phrases are read as the window reads them; the
  // entities decoded between them are ours, and may give characters GBK
  // lacks, so they are decoded on the text as kept.
  std::string text = ReadTextAsWindow(HasLosslessCode(raw), [&](bool window) {
    return CleanChapterText(window ? LosslessGbkToGbk(raw) : std::string(raw), "");
  });
  text = DecodeMoreEntities(text);
  text = ReadTextAsWindow(HasLosslessCode(text) || HoldsCode(rules), [&](bool window) {
    std::string dropped = window ? LosslessGbkToGbk(text) : text;
    DropText(&dropped, window ? AsWindow(rules).dropText : rules.dropText);
    return dropped;
  });
  return TrimLabel(text);
}

}  // namespace pagewick
