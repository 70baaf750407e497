#include "settings/serial_rules.h"

#include <cerrno>
#include <optional>

#include "base/failure.h"
#include "base/lossless_gbk.h"
#include "base/text_codec.h"
#include "settings/ini_format.h"

namespace pagewick {

namespace {

// One key to set, its names in UTF-8 as the source is written.
struct RuleValue {
  const char* section;
  const char* key;
  std::string value;  // lossless GBK
  bool always;        // written even when empty
};

std::string JoinedPhrases(const std::vector<std::string>& phrases) {
  std::string text;
  for (const std::string& phrase : phrases) text += (text.empty() ? "" : "|") + phrase;
  return text;
}

std::string EncodingValue(const SerialRules& rules) {
  const bool gbk = ClassifyEncodingText(rules.encodingText) == EncodingText::kGb2312;
  if (!rules.encodingText.empty() && gbk == !rules.site.utf8) return rules.encodingText;
  return rules.site.utf8 ? "utf-8" : "gb2312";
}

std::vector<RuleValue> ValuesOf(const SerialRules& rules) {
  const SiteRules& site = rules.site;
  const CleanupRules& cleanup = rules.book.cleanup;
  const BookRules& book = rules.book;
  const char* const window = "配置文件";
  return {
      {window, "小说名称", site.novelName, true},
      {window, "网站编码", EncodingValue(rules), true},
      {window, kChapterPrefixKey, site.chapterPrefix, true},
      {window, kListAddressKey, site.listAddress, true},
      {window, "列表开始", site.listStart, true},
      {window, "列表结束", site.listEnd, true},
      {window, "章节开始", site.chapterStart, true},
      {window, "章节结束", site.chapterEnd, true},
      {window, "标题开始", site.titleStart, true},
      {window, "标题结束", site.titleEnd, true},
      {window, "正文开始", site.bodyStart, true},
      {window, "正文结束", site.bodyEnd, true},
      {window, "换行标记", site.lineBreak, true},
      {"分页", "章节下页开始", rules.paging.chapter.start, false},
      {"分页", "章节下页结束", rules.paging.chapter.end, false},
      {"分页", "列表下页开始", rules.paging.list.start, false},
      {"分页", "列表下页结束", rules.paging.list.end, false},
      {"净化", "删除行", JoinedPhrases(cleanup.dropLines), false},
      {"净化", "删除文字", JoinedPhrases(cleanup.dropText), false},
      {"净化", "标题去页码", cleanup.titlePageCounter ? "1" : "", false},
      {"净化", "去重", cleanup.dedupe ? "1" : "", false},
      {"净化", "倒序", cleanup.newestFirst ? "1" : "", false},
      {"净化", "占位文字", JoinedPhrases(cleanup.placeholders), false},
      {"净化", "最少字数",
       cleanup.minimumCharacters > 0 ? std::to_string(cleanup.minimumCharacters) : "", false},
      {"分卷", "卷名开始", book.volume.start, false},
      {"分卷", "卷名结束", book.volume.end, false},
      {"书籍", "作者开始", book.author.start, false},
      {"书籍", "作者结束", book.author.end, false},
      {"书籍", "简介开始", book.description.start, false},
      {"书籍", "简介结束", book.description.end, false},
      {"书籍", "封面开始", book.cover.start, false},
      {"书籍", "封面结束", book.cover.end, false},
      {"节奏", "同时请求",
       rules.pacing.parallel ? std::to_string(*rules.pacing.parallel) : "", false},
      {"节奏", "请求间隔",
       rules.pacing.interval ? std::to_string(rules.pacing.interval->count()) : "", false},
  };
}

bool HasNonAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

}  // namespace

std::string WithSerialRules(std::string_view content, const SerialRules& rules) {
  const std::vector<RuleValue> values = ValuesOf(rules);
  bool lacking = false;  // a value holds a character GBK lacks
  for (const RuleValue& v : values) lacking = lacking || HasLosslessCode(v.value);
  const bool newUtf8 = IniLooksUtf8(content) || (lacking && !HasNonAscii(content));
  std::string text(content);
  for (const RuleValue& v : values) {
    const std::string sectionGbk = Utf8ToGbk(v.section);
    const bool utf8 = !IniHasSection(text, sectionGbk) &&
                      (IniHasSection(text, v.section, IniText::kUtf8) || newUtf8);
    if (utf8) {
      const std::optional<std::string> stored =
          IniReadValue(text, v.section, v.key, IniText::kUtf8);
      if (!stored && v.value.empty() && !v.always) continue;
      // A "?" read for a character GBK lacks, written back unchanged.
      if (stored && Utf8ToGbk(*stored) == v.value) continue;
      text = IniWriteValue(text, v.section, v.key, LosslessGbkToUtf8(v.value), IniText::kUtf8);
    } else {
      const std::string keyGbk = Utf8ToGbk(v.key);
      if (v.value.empty() && !v.always && !IniReadValue(text, sectionGbk, keyGbk)) continue;
      text = IniWriteValue(text, sectionGbk, keyGbk, LosslessGbkToGbk(v.value));
    }
  }
  return text;
}

void WriteSerialRules(const std::string& path, const SerialRules& rules, FileSystem& files) {
  std::string content;
  const FileStatus read = files.ReadFile(path, &content);
  // A missing file is made; one that cannot be read would lose its lines.
  bool refused = !read.ok() && read.error != ENOENT;
  if (!refused) refused = !files.ReplaceFile(path, WithSerialRules(content, rules), 0666).ok();
  if (refused) throw Failure("Unable to write to " + Utf8ToGbk(path));
}

SerialRules ReadSerialRules(const IniFile& file) {
  SerialRules rules;
  rules.site = ReadSiteRules(file);
  rules.paging = ReadPagingRules(file);
  rules.book = ReadBookRules(file);
  rules.pacing = ReadPacingRules(file);
  rules.encodingText = ReadEncodingText(file);
  rules.missingKeys = MissingSiteKeys(file);
  return rules;
}

EncodingText ClassifyEncodingText(std::string_view text) {
  if (text == "gb2312") return EncodingText::kGb2312;
  std::string name;
  for (char c : text) {
    // "GB_2312-80" and "gb2312" name the same thing; so do "utf-8" and "utf8".
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    if (c != '-' && c != '_' && c != ' ') name += c;
  }
  if (name.empty() || name == "utf8") return EncodingText::kUtf8;
  static constexpr const char* kGbkNames[] = {
      "gbk", "gb2312", "gb231280", "gb18030", "cp936", "ms936", "windows936", "936",
      "xgbk", "euccn", "csgb2312", "chinese",
  };
  for (const char* gbk : kGbkNames) {
    if (name == gbk) return EncodingText::kGbkName;
  }
  return EncodingText::kUnknown;
}

std::string EncodingTextWarning(std::string_view text) {
  const EncodingText kind = ClassifyEncodingText(text);
  if (kind != EncodingText::kGbkName && kind != EncodingText::kUnknown) return "";
  const std::string shown = "网站编码=" + GbkToUtf8(text);
  const std::string read = kind == EncodingText::kGbkName
                               ? " is read as UTF-8"
                               : " is no encoding the window knows: it is read as UTF-8";
  return shown + read +
         ": only the exact text gb2312 reads a site as GBK, so a GBK site wants 网站编码=gb2312";
}

std::string WindowRulesFile() {
  const ProgramHome home = FindProgramHome();
  return home.shippedSettings.empty() ? home.settingsFile : home.shippedSettings;
}

std::vector<std::string> WindowRulesPlaces(const HomeEnvironment& environment) {
  const ProgramHome home = FindProgramHome(environment);
  std::vector<std::string> places = {home.settingsFile};
  const std::string shipped = environment.programFolder + "setup.ini";
  if (shipped != home.settingsFile) places.push_back(shipped);
  return places;
}

std::vector<std::string> WindowRulesPlaces() { return WindowRulesPlaces(ThisEnvironment()); }

std::vector<ChangedKey> ChangedKeys(const SerialRules& before, const SerialRules& after) {
  const std::vector<RuleValue> old = ValuesOf(before);
  const std::vector<RuleValue> now = ValuesOf(after);
  std::vector<ChangedKey> changed;
  for (size_t i = 0; i < old.size() && i < now.size(); ++i) {
    if (old[i].value != now[i].value) changed.push_back({old[i].section, old[i].key, old[i].value, now[i].value});
  }
  return changed;
}

}  // namespace pagewick
