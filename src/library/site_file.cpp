#include "library/site_file.h"

#include <map>

#include "base/gbk.h"
#include "base/text_codec.h"
#include "fetch/charset_sniffer.h"
#include "settings/ini_format.h"

namespace pagewick {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The window's section and the keys of one novel, in both spellings.
constexpr std::string_view kWindowSection[] = {"\xC5\xE4\xD6\xC3\xCE\xC4\xBC\xFE", "配置文件"};
constexpr std::string_view kNovelKeys[] = {
    "\xD0\xA1\xCB\xB5\xC3\xFB\xB3\xC6", "小说名称",  // 小说名称
    "\xD5\xC2\xBD\xDA\xC1\xD0\xB1\xED", "章节列表",  // 章节列表
};
constexpr char kPacingSectionUtf8[] = "节奏";
constexpr char kParallelKeyUtf8[] = "同时请求";
constexpr char kIntervalKeyUtf8[] = "请求间隔";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A section header: "[" first after blanks, and a "]"; the name lies
// between the "[" and the last "]", as the reader takes it.
bool SectionName(std::string_view line, std::string_view* name) {
  const std::string_view text = Trim(line);
  if (text.empty() || text.front() != '[') return false;
  const size_t close = text.rfind(']');
  if (close == 0 || close == std::string_view::npos) return false;
  *name = Trim(text.substr(1, close - 1));
  return true;
}

// A key line: the name before the first "=", the raw value after it.
bool KeyLine(std::string_view line, std::string_view* key, std::string_view* value) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  *key = Trim(line.substr(0, equals));
  *value = line.substr(equals + 1);
  return true;
}

bool IsOneOf(std::string_view name, const std::string_view* names, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (name == names[i]) return true;
  }
  return false;
}

// Calls visit(line, lineWithItsBreak) for every line, the byte order mark
// left out of the first line's text but kept in its bytes.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    size_t next = end;
    if (next < text.size()) {
      next += text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n' ? 2 : 1;
    }
    std::string_view line = text.substr(pos, end - pos);
    if (pos == 0 && line.substr(0, kUtf8Bom.size()) == kUtf8Bom) line.remove_prefix(kUtf8Bom.size());
    visit(line, text.substr(pos, next - pos));
    pos = next;
  }
}

std::string FoldAscii(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

// What a reader finds in a text: section -> key -> value, UTF-8, names
// folded. Sections without keys are left out.
std::map<std::string, std::map<std::string, std::string>> Rules(std::string_view text) {
  const std::string utf8 = IniLooksUtf8(text) ? std::string(text) : GbkToUtf8(text);
  std::map<std::string, std::map<std::string, std::string>> rules;
  std::map<std::string, bool> seen;
  std::map<std::string, std::string>* section = nullptr;
  ForEachLine(utf8, [&](std::string_view line, std::string_view) {
    std::string_view name, value;
    if (SectionName(line, &name)) {
      const std::string folded = FoldAscii(name);
      // Only the first section of a name is read.
      section = seen[folded] ? nullptr : &rules[folded];
      seen[folded] = true;
    } else if (section != nullptr && KeyLine(line, &name, &value)) {
      value = Trim(value);
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
          value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
      }
      section->emplace(FoldAscii(name), std::string(value.substr(0, kIniMaxValueBytes)));
    }
  });
  for (auto it = rules.begin(); it != rules.end();) {
    it = it->second.empty() ? rules.erase(it) : std::next(it);
  }
  return rules;
}

}  // namespace

std::string SiteRulesText(std::string_view setupIni, const Pacing& pacing) {
  std::string text;
  text.reserve(setupIni.size() + 64);
  bool inWindowSection = false;
  ForEachLine(setupIni, [&](std::string_view line, std::string_view bytes) {
    std::string_view name, value;
    if (SectionName(line, &name)) {
      inWindowSection = IsOneOf(name, kWindowSection, std::size(kWindowSection));
    } else if (inWindowSection && KeyLine(line, &name, &value) &&
               IsOneOf(name, kNovelKeys, std::size(kNovelKeys))) {
      return;
    }
    text.append(bytes);
  });
  // The keys go where a reader of this text looks for them, and in its
  // encoding, so that the file stays in one.
  const bool utf8 = IniHasSection(text, kPacingSectionUtf8) ||
                    (!IniHasSection(text, kPacingSection) && IniLooksUtf8(text));
  const std::string parallel = std::to_string(pacing.parallel);
  const std::string interval = std::to_string(pacing.interval.count());
  if (utf8) {
    text = IniWriteValue(text, kPacingSectionUtf8, kParallelKeyUtf8, parallel);
    text = IniWriteValue(text, kPacingSectionUtf8, kIntervalKeyUtf8, interval);
  } else {
    text = IniWriteValue(text, kPacingSection, kParallelKey, parallel);
    text = IniWriteValue(text, kPacingSection, kIntervalKey, interval);
  }
  return text;
}

bool SameRules(std::string_view a, std::string_view b) { return Rules(a) == Rules(b); }

namespace {

// Whether `text` is GBK as a reader takes it: ASCII, or a lead byte
// 0x81..0xFE with a trail byte 0x40..0xFE other than 0x7F.
bool IsWellFormedGbk(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) continue;
    if (!IsGbkLeadByte(byte) || i + 1 == text.size()) return false;
    const unsigned char trail = static_cast<unsigned char>(text[++i]);
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

SiteFileProblem FindSiteFileFault(std::string_view content) {
  const std::string_view gbkSection = "[\xC5\xE4\xD6\xC3\xCE\xC4\xBC\xFE]";  // [配置文件]
  const std::string_view utf8Section = "[配置文件]";
  SiteFileProblem problem;
  bool inRules = false;
  bool sawRules = false;
  size_t number = 0;
  for (size_t at = 0; at <= content.size();) {
    size_t end = content.find('\n', at);
    if (end == std::string_view::npos) end = content.size();
    const std::string_view raw = content.substr(at, end - at);
    ++number;
    at = end + 1;
    if (raw.find('\0') != std::string_view::npos) return {SiteFileFault::kNotText, number, ""};
    std::string_view line = Trimmed(raw);
    if (number == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    if (!line.empty() && line.front() == '[') {
      // Blanks around a name do not count, as a reader takes it.
      const size_t close = line.find(']');
      const std::string_view inside =
          line.substr(1, close == std::string_view::npos ? close : close - 1);
      const std::string name = "[" + std::string(Trimmed(inside)) + "]";
      inRules = name == gbkSection || name == utf8Section;
      sawRules = sawRules || inRules;
      continue;
    }
    const size_t equals = line.find('=');
    if (!inRules || equals == std::string_view::npos) continue;
    const std::string_view key = Trimmed(line.substr(0, equals));
    const std::string_view value = line.substr(equals + 1);
    const std::string shownKey =
        IsWellFormedUtf8(key) ? std::string(key) : GbkToUtf8(key);
    if (value.size() > kMaxSiteValueBytes) {
      return {SiteFileFault::kValueTooLong, number, shownKey};
    }
    if (!IsWellFormedUtf8(value) && !IsWellFormedGbk(value)) {
      return {SiteFileFault::kUnreadableValue, number, shownKey};
    }
  }
  if (!sawRules) problem.fault = SiteFileFault::kNoRulesSection;
  return problem;
}

}  // namespace pagewick
