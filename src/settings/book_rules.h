// Optional rules that shape the book rather than the window's novel file,
// kept in setup.ini in sections of their own, which the window leaves as
// they are:
//   净化  the text: lines and words removed, page counters taken off titles,
//         duplicate list links, placeholder chapters;
//   分卷  the markers around a volume name in the list region;
//   书籍  the markers around the author, the description, the cover's
//         address and the novel's status (连载中, 已完结) on the list page.
// Values are literal text; a list of phrases is split at "|".
#ifndef PAGEWICK_SETTINGS_BOOK_RULES_H_
#define PAGEWICK_SETTINGS_BOOK_RULES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ini_file.h"

namespace pagewick {

// The sections and their keys, GBK.
inline constexpr char kCleanupSection[] = "\xBE\xBB\xBB\xAF";  // 净化
inline constexpr char kDropLinesKey[] = "\xC9\xBE\xB3\xFD\xD0\xD0";  // 删除行
inline constexpr char kDropTextKey[] = "\xC9\xBE\xB3\xFD\xCE\xC4\xD7\xD6";  // 删除文字
inline constexpr char kTitlePageCounterKey[] =
    "\xB1\xEA\xCC\xE2\xC8\xA5\xD2\xB3\xC2\xEB";  // 标题去页码
inline constexpr char kDedupeKey[] = "\xC8\xA5\xD6\xD8";  // 去重
inline constexpr char kNewestFirstKey[] = "\xB5\xB9\xD0\xF2";  // 倒序
inline constexpr char kAddressGroupKey[] = "\xB5\xD8\xD6\xB7\xB7\xD6\xD7\xE9";  // 地址分组
// The highest address group a rules file may name.
inline constexpr size_t kMaxAddressGroup = 99;
inline constexpr char kPlaceholderKey[] = "\xD5\xBC\xCE\xBB\xCE\xC4\xD7\xD6";  // 占位文字
inline constexpr char kMinimumCharactersKey[] = "\xD7\xEE\xC9\xD9\xD7\xD6\xCA\xFD";  // 最少字数

inline constexpr char kVolumeSection[] = "\xB7\xD6\xBE\xED";  // 分卷
inline constexpr char kVolumeStartKey[] = "\xBE\xED\xC3\xFB\xBF\xAA\xCA\xBC";  // 卷名开始
inline constexpr char kVolumeEndKey[] = "\xBE\xED\xC3\xFB\xBD\xE1\xCA\xF8";    // 卷名结束

inline constexpr char kBookSection[] = "\xCA\xE9\xBC\xAE";  // 书籍
inline constexpr char kAuthorStartKey[] = "\xD7\xF7\xD5\xDF\xBF\xAA\xCA\xBC";  // 作者开始
inline constexpr char kAuthorEndKey[] = "\xD7\xF7\xD5\xDF\xBD\xE1\xCA\xF8";    // 作者结束
inline constexpr char kDescriptionStartKey[] = "\xBC\xF2\xBD\xE9\xBF\xAA\xCA\xBC";  // 简介开始
inline constexpr char kDescriptionEndKey[] = "\xBC\xF2\xBD\xE9\xBD\xE1\xCA\xF8";    // 简介结束
inline constexpr char kCoverStartKey[] = "\xB7\xE2\xC3\xE6\xBF\xAA\xCA\xBC";  // 封面开始
inline constexpr char kCoverEndKey[] = "\xB7\xE2\xC3\xE6\xBD\xE1\xCA\xF8";    // 封面结束
inline constexpr char kKeepRemovedKey[] =
    "\xB1\xA3\xC1\xF4\xD2\xD1\xC9\xBE\xD5\xC2\xBD\xDA";  // 保留已删章节
inline constexpr char kStatusStartKey[] = "\xD7\xB4\xCC\xAC\xBF\xAA\xCA\xBC";  // 状态开始
inline constexpr char kStatusEndKey[] = "\xD7\xB4\xCC\xAC\xBD\xE1\xCA\xF8";    // 状态结束

// Section 净化. Every text is lossless GBK; no phrase is empty.
struct CleanupRules {
  std::vector<std::string> dropLines;     // 删除行: a line holding one goes
  std::vector<std::string> dropText;      // 删除文字: removed where it stands
  bool titlePageCounter = false;          // 标题去页码=1
  bool dedupe = false;                    // 去重=1
  bool newestFirst = false;               // 倒序=1: the list stands newest first
  // 地址分组=N: a chapter's address is what group N of the chapter link
  // pattern captured, not the text between the literal markers; 0 when not set.
  size_t addressGroup = 0;
  std::vector<std::string> placeholders;  // 占位文字: marks a placeholder
  size_t minimumCharacters = 0;           // 最少字数; 0 when not set

  // True when no rule is set: the text stays exactly as the window has it
  // (倒序 and 地址分组 shape the list, not the text).
  bool empty() const;
};

// A pair of markers, lossless GBK. Used only when both are set.
struct MarkerPair {
  std::string start;
  std::string end;
  bool enabled() const { return !start.empty() && !end.empty(); }
};

struct BookRules {
  CleanupRules cleanup;    // 净化
  MarkerPair volume;       // 分卷: 卷名开始, 卷名结束
  MarkerPair author;       // 书籍: 作者开始, 作者结束
  MarkerPair description;  // 书籍: 简介开始, 简介结束
  MarkerPair cover;        // 书籍: 封面开始, 封面结束
  // 书籍: 保留已删章节=1: a chapter the site removed from its list stays in
  // the book where it stood.
  bool keepRemoved = false;
  // 书籍: 状态开始, 状态结束. It tells the library whether the novel is
  // finished and never shapes the book, so BookRulesText leaves it out.
  MarkerPair status;
};

// The phrases of a value: split at every "|" that stands on a character
// boundary (a lead byte 0x81-0xFE always takes the next byte), each kept as
// it stands, blanks included; empty phrases are left out.
std::vector<std::string> SplitPhrases(std::string_view value);

// The three sections of `file`, each value read with
// IniFile::ReadLosslessString (so a UTF-8 file keeps every character).
// A switch (标题去页码, 去重, 倒序, 保留已删章节) is on only when its value is a whole number
// other than 0; 最少字数 is a whole number of ASCII digits, at most
// 1,000,000,000, and 地址分组 one from 1 to kMaxAddressGroup. A value that is
// no such number counts as absent, as do a missing key, section or file.
// Never fails.
BookRules ReadBookRules(const IniFile& file);

// The settings of section 净化 that shape a chapter's text, as text: one
// "key=value" line per key (GBK key names, lossless GBK values, LF ends),
// in the order of the keys above, phrases joined by "|", numbers and
// switches written as numbers. Rules that clean the same way give the same
// text (an absent key and an empty one alike), so a store can keep it and
// know when its cleaned chapters are out of date.
std::string CleanupRulesText(const CleanupRules& rules);

// The same for everything that shapes a book: CleanupRulesText, then the
// markers of 分卷 and 书籍, one "key=value" line each, in the order above,
// then "倒序=1" when the list is read backwards, "保留已删章节=1" when
// removed chapters stay and "地址分组=N" when the addresses come from a
// group (only then, so the text of rules without them stays as it was).
std::string BookRulesText(const BookRules& rules);

}  // namespace pagewick

#endif  // PAGEWICK_SETTINGS_BOOK_RULES_H_
