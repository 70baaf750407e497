#include "settings/ini_format.h"

#include "base/gbk.h"

namespace pagewick {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kLineBreak = "\r\n";

// A file whose lines all end in LF alone was made or kept on this system;
// lines written into it end the same way, so that it does not come back
// with mixed line ends.
std::string_view LineBreakFor(std::string_view content) {
  if (content.find('\n') != std::string_view::npos &&
      content.find('\r') == std::string_view::npos) {
    return "\n";
  }
  return kLineBreak;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// Names compare like the profile functions compare them after converting to
// Unicode: ASCII letters without case, double-byte characters exactly. The
// second byte of a GBK character may be an ASCII letter (0x40..0x7E), so
// the walk must step over whole characters.
// In UTF-8 no byte of a character is ASCII, so bytes compare one by one.
bool NamesEqual(std::string_view a, std::string_view b, IniText encoding) {
  a = TrimBlanks(a);
  b = TrimBlanks(b);
  if (a.size() != b.size()) return false;
  const bool gbk = encoding == IniText::kGbk;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (gbk && IsGbkLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
      return false;
    }
  }
  return true;
}

// One line of the content, as offsets into it.
struct Line {
  std::size_t begin;  // first byte of the line
  std::size_t end;    // just past its text, where the line break begins
  std::size_t next;   // first byte of the following line
};

// Splits the content into lines. CR and LF never occur inside a GBK
// character (second bytes start at 0x40), so the split is bytewise.
class LineReader {
 public:
  explicit LineReader(std::string_view content)
      : content_(content),
        pos_(content.substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size()
                                                            : 0) {}

  bool Next(Line* line) {
    if (pos_ >= content_.size()) return false;
    line->begin = pos_;
    std::size_t end = content_.find_first_of("\r\n", pos_);
    if (end == std::string_view::npos) end = content_.size();
    line->end = end;
    if (end < content_.size()) {
      ++end;
      if (content_[end - 1] == '\r' && end < content_.size() &&
          content_[end] == '\n') {
        ++end;
      }
    }
    line->next = pos_ = end;
    return true;
  }

 private:
  std::string_view content_;
  std::size_t pos_;
};

enum class LineKind { kOther, kSection, kKey };

struct ParsedLine {
  LineKind kind = LineKind::kOther;
  std::string_view name;   // section or key name, untrimmed
  std::string_view value;  // for a key: everything after the first "="
};

ParsedLine ParseLine(std::string_view text, IniText encoding) {
  ParsedLine parsed;
  std::string_view rest = text;
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  if (!rest.empty() && rest.front() == '[') {
    // The last "]" that is a character of its own, not a GBK second byte
    // (in UTF-8 every "]" is one).
    std::size_t close = std::string_view::npos;
    for (std::size_t i = 1; i < rest.size(); ++i) {
      if (encoding == IniText::kGbk && IsGbkLeadByte(static_cast<unsigned char>(rest[i]))) {
        ++i;
      } else if (rest[i] == ']') {
        close = i;
      }
    }
    if (close != std::string_view::npos) {
      parsed.kind = LineKind::kSection;
      parsed.name = rest.substr(1, close - 1);
      return parsed;
    }
  }
  // "=" is below 0x40, so it is never the second byte of a GBK character.
  std::size_t equals = text.find('=');
  if (equals != std::string_view::npos) {
    parsed.kind = LineKind::kKey;
    parsed.name = text.substr(0, equals);
    parsed.value = text.substr(equals + 1);
  }
  return parsed;
}

bool IsEnclosedInQuotes(std::string_view text) {
  return text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
         text.back() == text.front();
}

std::string ReadBack(std::string_view raw) {
  std::string_view value = TrimBlanks(raw);
  if (IsEnclosedInQuotes(value)) value = value.substr(1, value.size() - 2);
  return std::string(value.substr(0, kIniMaxValueBytes));
}

// The bytes to store after "=" so that ReadBack gives `value` again.
std::string Stored(std::string_view value) {
  value = value.substr(0, value.find_first_of("\r\n"));
  bool needs_quotes =
      !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) ||
                         IsEnclosedInQuotes(value));
  if (!needs_quotes) return std::string(value);
  std::string quoted;
  quoted.reserve(value.size() + 2);
  quoted += '"';
  quoted += value;
  quoted += '"';
  return quoted;
}

}  // namespace

std::optional<std::string> IniReadValue(std::string_view content,
                                        std::string_view section,
                                        std::string_view key, IniText encoding) {
  LineReader reader(content);
  bool in_section = false;
  Line line;
  while (reader.Next(&line)) {
    ParsedLine parsed =
        ParseLine(content.substr(line.begin, line.end - line.begin), encoding);
    if (parsed.kind == LineKind::kSection) {
      // Only the first section of the name counts.
      if (in_section) return std::nullopt;
      in_section = NamesEqual(parsed.name, section, encoding);
    } else if (in_section && parsed.kind == LineKind::kKey &&
               NamesEqual(parsed.name, key, encoding)) {
      return ReadBack(parsed.value);
    }
  }
  return std::nullopt;
}

bool IniHasSection(std::string_view content, std::string_view section, IniText encoding) {
  LineReader reader(content);
  Line line;
  while (reader.Next(&line)) {
    ParsedLine parsed = ParseLine(content.substr(line.begin, line.end - line.begin), encoding);
    if (parsed.kind == LineKind::kSection && NamesEqual(parsed.name, section, encoding)) return true;
  }
  return false;
}

std::string IniWriteValue(std::string_view content, std::string_view section,
                          std::string_view key, std::string_view value, IniText encoding) {
  const std::string_view line_break = LineBreakFor(content);
  std::string key_line(key);
  key_line += '=';
  key_line += Stored(value);
  key_line += line_break;

  LineReader reader(content);
  bool found_section = false;
  std::size_t insert_at = 0;
  bool insert_needs_break = false;
  Line line;
  while (reader.Next(&line)) {
    std::string_view text = content.substr(line.begin, line.end - line.begin);
    ParsedLine parsed = ParseLine(text, encoding);
    if (parsed.kind == LineKind::kSection) {
      if (found_section) break;
      if (!NamesEqual(parsed.name, section, encoding)) continue;
      found_section = true;
    } else if (!found_section) {
      continue;
    } else if (parsed.kind == LineKind::kKey && NamesEqual(parsed.name, key, encoding)) {
      std::string result(content.substr(0, line.begin));
      result += key_line;
      result += content.substr(line.next);
      return result;
    } else if (TrimBlanks(text).empty()) {
      continue;
    }
    // The section header or a non-blank line of the section: the new key
    // goes after the last of these, ahead of any blank lines that separate
    // the section from the next one.
    insert_at = line.next;
    insert_needs_break = line.next == line.end;
  }

  std::string result;
  if (found_section) {
    result.reserve(content.size() + key_line.size() + line_break.size());
    result += content.substr(0, insert_at);
    if (insert_needs_break) result += line_break;
    result += key_line;
    result += content.substr(insert_at);
    return result;
  }
  result = content;
  std::string_view body = content;
  if (body.substr(0, kUtf8Bom.size()) == kUtf8Bom) body.remove_prefix(kUtf8Bom.size());
  if (!body.empty() && body.back() != '\n' && body.back() != '\r') {
    result += line_break;
  }
  result += '[';
  result += section;
  result += ']';
  result += line_break;
  result += key_line;
  return result;
}

bool IniLooksUtf8(std::string_view content) {
  if (content.substr(0, kUtf8Bom.size()) == kUtf8Bom) return true;
  bool wide = false;
  for (std::size_t i = 0; i < content.size();) {
    const auto byte = static_cast<unsigned char>(content[i]);
    if (byte < 0x80) {
      ++i;
      continue;
    }
    wide = true;
    const std::size_t length = (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3
                               : (byte >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > content.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(content[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return wide;
}

}  // namespace pagewick
