/*
 * Converts the rules of one serial between SerialRules and the text of a setup.ini, and finds the
 * files the window reads them from. A table of keys, each with a getter and a setter, drives
 * writing and comparing: ValuesOf runs the getters, WithSerialRules puts the results into the
 * file's text, and ChangedKeys compares two such lists. Reading goes through the reader of each
 * section instead, so a key added to the table alone would be written but not read back by
 * ReadSerialRules.
 */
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
  // Both names point at the string literals in the key table, so copying a RuleValue is cheap and
  // the pointers stay valid for the whole run.
  const char* section;
  const char* key;
  std::string value;  // lossless GBK
  bool always;        // written even when empty
};

// The bar goes in only once some text has been gathered: {"a", "b"} gives "a|b", a single phrase
// stands alone, and an empty list gives "", which counts as a key that is not set.
std::string JoinedPhrases(const std::vector<std::string>& phrases) {
  std::string text;
  for (const std::string& phrase : phrases) text += (text.empty() ? "" : "|") + phrase;
  return text;
}

// The stored text is kept as long as it means what site.utf8 says, so the user's spelling survives
// a save: "gbk" with utf8 true stays "gbk", since that text is read as UTF-8. When the two
// disagree the flag wins: "gb2312" with utf8 true gives "utf-8".
std::string EncodingValue(const SerialRules& rules) {
  const bool gbk = ClassifyEncodingText(rules.encodingText) == EncodingText::kGb2312;
  if (!rules.encodingText.empty() && gbk == !rules.site.utf8) return rules.encodingText;
  return rules.site.utf8 ? "utf-8" : "gb2312";
}

// Gives one entry for each key of the table, in table order, empty values included. ChangedKeys
// relies on this to compare two lists by index.
std::vector<RuleValue> ValuesOf(const SerialRules& rules) {
  std::vector<RuleValue> values;
  for (const RuleKey& key : SerialRuleKeys()) {
    values.push_back({key.section, key.key, key.get(rules), key.always});
  }
  return values;
}

// A whole number of ASCII digits in [minimum, maximum], else nullopt.
std::optional<long long> NumberIn(std::string_view text, long long minimum, long long maximum) {
  // Eighteen digits are at most 999999999999999999, which fits a long long, so the sum below
  // cannot overflow. Longer text is refused even when its extra digits are leading zeros.
  if (text.empty() || text.size() > 18) return std::nullopt;
  long long number = 0;
  for (char c : text) {
    // One wrong character refuses the whole text: "12a", "-1" and "1 0" give nothing rather than
    // the digits that could be read.
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number < minimum || number > maximum) return std::nullopt;
  return number;
}

// The field of `rules` that the member pointers `Path` lead to, as const
// as `rules` is.
template <auto First, auto... Rest, typename Object>
auto& FieldOf(Object& object) {
  // Follows one member pointer per call: for site and novelName it takes object.site, then calls
  // itself on that with novelName left. The auto& keeps constness, so the same template serves
  // getters and setters.
  auto& field = object.*First;
  if constexpr (sizeof...(Rest) == 0) {
    return field;
  } else {
    return FieldOf<Rest...>(field);
  }
}

// The field is named by template arguments rather than by a captured value, because only a lambda
// without captures converts to the plain function pointers that RuleKey holds.
template <auto... Path>
RuleKey TextKey(const char* section, const char* key, bool always,
                RuleKeyRole role = RuleKeyRole::kRule) {
  RuleKey made{section,
               key,
               RuleKeyKind::kText,
               always,
               [](const SerialRules& r) -> std::string { return FieldOf<Path...>(r); },
               [](SerialRules& r, std::string_view v) { FieldOf<Path...>(r) = std::string(v); }};
  // Assigned afterwards because role is the last member; giving it inside the braces would mean
  // spelling out the number members before it.
  made.role = role;
  return made;
}

template <auto... Path>
RuleKey PhraseKey(const char* section, const char* key) {
  return {section,
          key,
          RuleKeyKind::kPhrases,
          false,
          [](const SerialRules& r) { return JoinedPhrases(FieldOf<Path...>(r)); },
          [](SerialRules& r, std::string_view v) { FieldOf<Path...>(r) = SplitPhrases(v); }};
}

// Only the exact text "1" turns the switch on; "0", "true" and "" all turn it off. Off is given
// back as "", so WithSerialRules can leave the key out of a file that lacks it.
template <auto... Path>
RuleKey SwitchKey(const char* section, const char* key) {
  return {section,
          key,
          RuleKeyKind::kSwitch,
          false,
          [](const SerialRules& r) -> std::string { return FieldOf<Path...>(r) ? kSwitchOn : ""; },
          [](SerialRules& r, std::string_view v) { FieldOf<Path...>(r) = v == kSwitchOn; }};
}

// The order of the entries is the order of writing. Entries flagged true are written even when
// empty, the others are optional. The encoding and the numbers need rules of their own, so they
// spell out their getter and setter instead of using a helper.
std::vector<RuleKey> MakeSerialRuleKeys() {
  const char* const window = "配置文件";
  return {
      TextKey<&SerialRules::site, &SiteRules::novelName>(window, "小说名称", true,
                                                         RuleKeyRole::kNovelName),
      {window, "网站编码", RuleKeyKind::kEncoding, true,
       [](const SerialRules& r) { return EncodingValue(r); },
       [](SerialRules& r, std::string_view v) {
         // Text and flag are set together so that EncodingValue finds them in agreement and gives
         // this text back. Empty text counts as UTF-8 and comes back as "utf-8".
         r.encodingText = std::string(v);
         r.site.utf8 = ClassifyEncodingText(v) != EncodingText::kGb2312;
       }},
      TextKey<&SerialRules::site, &SiteRules::chapterPrefix>(window, kChapterPrefixKey, true),
      TextKey<&SerialRules::site, &SiteRules::listAddress>(window, kListAddressKey, true,
                                                           RuleKeyRole::kListAddress),
      TextKey<&SerialRules::site, &SiteRules::listStart>(window, "列表开始", true),
      TextKey<&SerialRules::site, &SiteRules::listEnd>(window, "列表结束", true),
      TextKey<&SerialRules::site, &SiteRules::chapterStart>(window, "章节开始", true),
      TextKey<&SerialRules::site, &SiteRules::chapterEnd>(window, "章节结束", true),
      TextKey<&SerialRules::site, &SiteRules::titleStart>(window, "标题开始", true),
      TextKey<&SerialRules::site, &SiteRules::titleEnd>(window, "标题结束", true),
      TextKey<&SerialRules::site, &SiteRules::bodyStart>(window, "正文开始", true),
      TextKey<&SerialRules::site, &SiteRules::bodyEnd>(window, "正文结束", true),
      TextKey<&SerialRules::site, &SiteRules::lineBreak>(window, "换行标记", true),
      TextKey<&SerialRules::paging, &PagingRules::chapter, &NextPageMarkers::start>(
          "分页", "章节下页开始", false),
      TextKey<&SerialRules::paging, &PagingRules::chapter, &NextPageMarkers::end>(
          "分页", "章节下页结束", false),
      TextKey<&SerialRules::paging, &PagingRules::list, &NextPageMarkers::start>(
          "分页", "列表下页开始", false),
      TextKey<&SerialRules::paging, &PagingRules::list, &NextPageMarkers::end>(
          "分页", "列表下页结束", false),
      PhraseKey<&SerialRules::book, &BookRules::cleanup, &CleanupRules::dropLines>("净化",
                                                                                   "删除行"),
      PhraseKey<&SerialRules::book, &BookRules::cleanup, &CleanupRules::dropText>("净化",
                                                                                  "删除文字"),
      SwitchKey<&SerialRules::book, &BookRules::cleanup, &CleanupRules::titlePageCounter>(
          "净化", "标题去页码"),
      SwitchKey<&SerialRules::book, &BookRules::cleanup, &CleanupRules::dedupe>("净化", "去重"),
      SwitchKey<&SerialRules::book, &BookRules::cleanup, &CleanupRules::newestFirst>("净化",
                                                                                   "倒序"),
      {"净化", "地址分组", RuleKeyKind::kNumber, false,
       [](const SerialRules& r) {
         // Zero is the unset state and must come out as "", or a save would add the key to files
         // that never had it.
         const size_t n = r.book.cleanup.addressGroup;
         return n > 0 ? std::to_string(n) : std::string();
       },
       [](SerialRules& r, std::string_view v) {
         // The check starts at 1, so "0", a word and a number above kMaxAddressGroup all end as 0,
         // the unset state.
         r.book.cleanup.addressGroup = static_cast<size_t>(
             NumberIn(v, 1, static_cast<long long>(kMaxAddressGroup)).value_or(0));
       },
       0, static_cast<long long>(kMaxAddressGroup), 0},
      PhraseKey<&SerialRules::book, &BookRules::cleanup, &CleanupRules::placeholders>("净化",
                                                                                      "占位文字"),
      {"净化", "最少字数", RuleKeyKind::kNumber, false,
       [](const SerialRules& r) {
         const size_t n = r.book.cleanup.minimumCharacters;
         return n > 0 ? std::to_string(n) : std::string();
       },
       [](SerialRules& r, std::string_view v) {
         // A number above the limit is dropped, not cut down to it: "1000000001" gives 0, just as
         // text that is no number does.
         r.book.cleanup.minimumCharacters =
             static_cast<size_t>(NumberIn(v, 0, 1000000000).value_or(0));
       },
       0, 1000000000, 0, RuleKeyUnit::kCount, true},
      TextKey<&SerialRules::book, &BookRules::volume, &MarkerPair::start>("分卷", "卷名开始",
                                                                          false),
      TextKey<&SerialRules::book, &BookRules::volume, &MarkerPair::end>("分卷", "卷名结束", false),
      TextKey<&SerialRules::book, &BookRules::author, &MarkerPair::start>("书籍", "作者开始",
                                                                          false),
      TextKey<&SerialRules::book, &BookRules::author, &MarkerPair::end>("书籍", "作者结束", false),
      TextKey<&SerialRules::book, &BookRules::description, &MarkerPair::start>("书籍", "简介开始",
                                                                               false),
      TextKey<&SerialRules::book, &BookRules::description, &MarkerPair::end>("书籍", "简介结束",
                                                                             false),
      TextKey<&SerialRules::book, &BookRules::cover, &MarkerPair::start>("书籍", "封面开始", false),
      TextKey<&SerialRules::book, &BookRules::cover, &MarkerPair::end>("书籍", "封面结束", false),
      SwitchKey<&SerialRules::book, &BookRules::keepRemoved>("书籍", "保留已删章节"),
      TextKey<&SerialRules::book, &BookRules::status, &MarkerPair::start>("书籍", "状态开始",
                                                                          false),
      TextKey<&SerialRules::book, &BookRules::status, &MarkerPair::end>("书籍", "状态结束", false),
      {"节奏", "同时请求", RuleKeyKind::kNumber, false,
       [](const SerialRules& r) {
         return r.pacing.parallel ? std::to_string(*r.pacing.parallel) : std::string();
       },
       [](SerialRules& r, std::string_view v) {
         // An out-of-range number clears the setting instead of being clamped, so "0" leaves
         // parallel without a value and the getter gives "".
         const std::optional<long long> n = NumberIn(v, 1, static_cast<long long>(kMaxParallel));
         r.pacing.parallel = n ? std::optional<size_t>(static_cast<size_t>(*n)) : std::nullopt;
       },
       1, static_cast<long long>(kMaxParallel), static_cast<long long>(kDefaultParallel)},
      {"节奏", "请求间隔", RuleKeyKind::kNumber, false,
       [](const SerialRules& r) {
         return r.pacing.interval ? std::to_string(r.pacing.interval->count()) : std::string();
       },
       [](SerialRules& r, std::string_view v) {
         // Zero is a real value here: "0" stores 0 ms and is given back as "0", while "" or a
         // number above kMaxInterval leaves the optional empty. The getter therefore tests for
         // presence, not for a number above zero.
         const std::optional<long long> n = NumberIn(v, 0, kMaxInterval.count());
         r.pacing.interval = n ? std::optional<std::chrono::milliseconds>(*n) : std::nullopt;
       },
       0, kMaxInterval.count(), kDefaultInterval.count(), RuleKeyUnit::kMilliseconds},
  };
}

bool HasNonAscii(std::string_view text) {
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would fail this comparison without
    // the cast.
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

}  // namespace

const std::vector<RuleKey>& SerialRuleKeys() {
  // Built on the first call and shared by later ones; C++ runs this initialization once even when
  // several threads arrive together.
  static const std::vector<RuleKey> keys = MakeSerialRuleKeys();
  return keys;
}

// Each key is worked into the text the key before it left. A section created for its first key is
// therefore found by the keys after it, and they follow its encoding.
std::string WithSerialRules(std::string_view content, const SerialRules& rules) {
  const std::vector<RuleValue> values = ValuesOf(rules);
  bool lacking = false;  // a value holds a character GBK lacks
  for (const RuleValue& v : values) lacking = lacking || HasLosslessCode(v.value);
  // Decides the encoding of sections the content does not have yet. Content that already holds
  // characters beyond ASCII and does not look like UTF-8 is not switched, even for a value GBK
  // lacks, since a UTF-8 section would then stand among GBK bytes.
  const bool newUtf8 = IniLooksUtf8(content) || (lacking && !HasNonAscii(content));
  std::string text(content);
  for (const RuleValue& v : values) {
    const std::string sectionGbk = Utf8ToGbk(v.section);
    // A section spelled in GBK wins even if the UTF-8 spelling is there as well; newUtf8 counts
    // only when neither is found.
    const bool utf8 = !IniHasSection(text, sectionGbk) &&
                      (IniHasSection(text, v.section, IniText::kUtf8) || newUtf8);
    if (utf8) {
      const std::optional<std::string> stored =
          IniReadValue(text, v.section, v.key, IniText::kUtf8);
      // An empty optional key is skipped only when the file lacks it. Skipping it where it exists
      // would leave the old value standing: a switch turned off would still read "1".
      if (!stored && v.value.empty() && !v.always) continue;
      // A "?" read for a character GBK lacks, written back unchanged.
      if (stored && Utf8ToGbk(*stored) == v.value) continue;
      text = IniWriteValue(text, v.section, v.key, LosslessGbkToUtf8(v.value), IniText::kUtf8);
    } else {
      const std::string keyGbk = Utf8ToGbk(v.key);
      // The same test as in the UTF-8 branch, but without a comparison against the stored value,
      // so an unchanged key is written again.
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
  // Tried only after the read was accepted, so a file that exists but cannot be read is not
  // replaced by one built from empty content.
  if (!refused) refused = !files.ReplaceFile(path, WithSerialRules(content, rules), 0666).ok();
  if (refused) throw Failure("Unable to write to " + Utf8ToGbk(path));
}

SerialRules ReadSerialRules(const IniFile& file) {
  // Every key read of a plain IniFile reads the file again; one read
  // serves them all, and they all see the same bytes even if the file is
  // replaced meanwhile.
  const IniFile loaded = file.Loaded();
  SerialRules rules;
  // Missing keys get defaults here and then look like written ones; missingKeys below is what
  // tells them apart.
  rules.site = ReadSiteRules(loaded);
  rules.paging = ReadPagingRules(loaded);
  rules.book = ReadBookRules(loaded);
  rules.pacing = ReadPacingRules(loaded);
  // Kept beside site.utf8 because the flag alone cannot tell "gbk" from "utf-8": both set it to
  // true.
  rules.encodingText = ReadEncodingText(loaded);
  rules.missingKeys = MissingSiteKeys(loaded);
  return rules;
}

// The exact match must come before case and separators are dropped. "GB2312" folds to the same
// letters as "gb2312" but is not read as GBK, so it has to fall through to the list and come out
// as kGbkName.
EncodingText ClassifyEncodingText(std::string_view text) {
  if (text == "gb2312") return EncodingText::kGb2312;
  std::string name;
  for (char c : text) {
    // "GB_2312-80" and "gb2312" name the same thing; so do "utf-8" and "utf8".
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    if (c != '-' && c != '_' && c != ' ') name += c;
  }
  // Text made of nothing but separators, such as "--", folds to an empty name and counts as UTF-8
  // too.
  if (name.empty() || name == "utf8") return EncodingText::kUtf8;
  // Compared after folding, so a name added here must be lowercase and free of "-", "_" and
  // blanks, or it can never match. "GB_2312-80" arrives as "gb231280".
  static constexpr const char* kGbkNames[] = {
      "gbk", "gb2312", "gb231280", "gb18030", "cp936", "ms936", "windows936", "936",
      "xgbk", "euccn", "csgb2312", "chinese",
  };
  for (const char* gbk : kGbkNames) {
    if (name == gbk) return EncodingText::kGbkName;
  }
  return EncodingText::kUnknown;
}

bool EncodingTextMisleads(std::string_view text) {
  const EncodingText kind = ClassifyEncodingText(text);
  return kind == EncodingText::kGbkName || kind == EncodingText::kUnknown;
}

std::string WindowRulesFile() {
  const ProgramHome home = FindProgramHome();
  // A non-empty shippedSettings takes precedence; an empty one means the window's own file.
  return home.shippedSettings.empty() ? home.settingsFile : home.shippedSettings;
}

std::vector<std::string> WindowRulesPlaces(const HomeEnvironment& environment) {
  const ProgramHome home = FindProgramHome(environment);
  std::vector<std::string> places = {home.settingsFile};
  // The folder is joined without a separator, so programFolder has to end in one.
  const std::string shipped = environment.programFolder + "setup.ini";
  // When the window's own file already is the one beside the executable, the path is listed once.
  if (shipped != home.settingsFile) places.push_back(shipped);
  return places;
}

std::vector<std::string> WindowRulesPlaces() { return WindowRulesPlaces(ThisEnvironment()); }

std::vector<ChangedKey> ChangedKeys(const SerialRules& before, const SerialRules& after) {
  const std::vector<RuleValue> old = ValuesOf(before);
  const std::vector<RuleValue> now = ValuesOf(after);
  std::vector<ChangedKey> changed;
  // Both lists come from the same table, so equal indexes mean equal keys. What is compared is the
  // text that would be written: rules with no encoding text and rules holding "utf-8" both give
  // "utf-8" and show no change.
  for (size_t i = 0; i < old.size() && i < now.size(); ++i) {
    if (old[i].value != now[i].value) changed.push_back({old[i].section, old[i].key, old[i].value, now[i].value});
  }
  return changed;
}

}  // namespace pagewick
