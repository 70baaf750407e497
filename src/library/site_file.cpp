#include "library/site_file.h"

#include <map>

#include "base/text_codec.h"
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

}  // namespace pagewick
