// Everything a setup.ini says about one serial: the window's site rules
// and the sections of its own that the companion reads.
#ifndef PAGEWICK_SETTINGS_SERIAL_RULES_H_
#define PAGEWICK_SETTINGS_SERIAL_RULES_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/program_folder.h"
#include "settings/book_rules.h"
#include "settings/ini_file.h"
#include "settings/pacing_rules.h"
#include "settings/paging_rules.h"
#include "settings/site_rules.h"

namespace pagewick {

// The rules of a serial, as setup.ini holds them (GBK unless said).
struct SerialRules {
  SiteRules site;
  PagingRules paging;
  BookRules book;      // [净化], [分卷], [书籍]: lossless GBK
  PacingRules pacing;  // how the site wants to be fetched, as the file says
  // 网站编码 as the file holds it (blanks and one pair of quotes taken off,
  // as every value), "" when missing; site.utf8 is what it means.
  std::string encodingText;
  // The keys of section 配置文件 the file lacks (MissingSiteKeys), whose
  // defaults `site` holds: the window's built-in site and markers.
  std::vector<std::string> missingKeys;
};

// What a key of setup.ini holds, for a front end that edits it.
enum class RuleKeyKind {
  kText,      // a text as it stands (a marker, an address, a name)
  kPhrases,   // phrases joined by "|"
  kSwitch,    // kSwitchOn when on, "" when off
  kNumber,    // a whole number in [minimum, maximum], "" when not set
  kEncoding,  // 网站编码: the text that says how the site is read
};

// The value of a kSwitch key that is on.
inline constexpr char kSwitchOn[] = "1";

// What a key says of the serial beside its rules, for an editor that
// shows those keys apart from the others.
enum class RuleKeyRole {
  kRule,         // a rule, shown with its section's keys
  kNovelName,    // 小说名称: the name a novel takes
  kListAddress,  // 列表地址: the novel's list page
};

// What a kNumber key counts, for an editor that shows its unit.
enum class RuleKeyUnit {
  kCount,         // a plain number (characters, requests)
  kMilliseconds,  // a time
};

// One key of the serial's rules: its section and name (UTF-8, as the
// source spells them), what it holds, and how its value is had from and
// put into SerialRules as the text setup.ini holds (lossless GBK).
struct RuleKey {
  const char* section;
  const char* key;
  RuleKeyKind kind;
  bool always;  // written even when empty
  std::string (*get)(const SerialRules& rules);
  // Sets the value from `value` in the form `get` gives; a number out of
  // range or no number leaves a kNumber key unset (0 for 最少字数).
  void (*set)(SerialRules& rules, std::string_view value);
  long long minimum = 0, maximum = 0;  // kNumber
  long long fallback = 0;  // kNumber: what a run takes when it is not set
  RuleKeyUnit unit = RuleKeyUnit::kCount;  // kNumber
  bool minimumIsNoLimit = false;  // kNumber: its minimum means "no limit"
  RuleKeyRole role = RuleKeyRole::kRule;
};

// Every key WithSerialRules writes, in the order it writes them: the 13
// keys of 配置文件, then 分页, 净化, 分卷, 书籍 and 节奏.
const std::vector<RuleKey>& SerialRuleKeys();

// Every section of `file` that describes a serial, from one read of the
// file (IniFile::Loaded). Never fails: what is missing takes its default
// (ReadSiteRules, ReadPagingRules, ReadBookRules) or stays absent
// (ReadPacingRules).
SerialRules ReadSerialRules(const IniFile& file);

// `content` (the bytes of a setup.ini, "" for a new one) with every key of
// `rules` set, so that ReadSerialRules of the result gives `rules` back:
// the 13 keys of 配置文件 (网站编码 as rules.encodingText when that means
// rules.site.utf8, else "utf-8" or "gb2312"), the keys of 分页, 净化 (phrases
// joined by "|", switches as "1", 最少字数 as its number), 分卷 and 书籍, and
// the keys of 节奏 that rules.pacing sets. A key of those sections whose
// value is empty (an unset switch, 最少字数 0, no pace) is written only where
// the content has it, so a new file gets no section of empty keys. Every
// other line stays as it was: comments, other sections, keys of later
// versions.
//
// Values are lossless GBK and go into each section in its encoding, as
// IniFile writes it: a section the content spells in GBK gets the window's
// bytes (a character GBK lacks as "?"), one it spells in UTF-8 every
// character; a new section follows the content (IniLooksUtf8), and a
// content without any character beyond ASCII becomes UTF-8 only when a
// value holds a character GBK lacks. In a UTF-8 section a value that reads
// as the one written (a "?" that ReadString gave for a character GBK lacks)
// leaves its line as it was. Never fails.
std::string WithSerialRules(std::string_view content, const SerialRules& rules);

// A key whose value differs between two rules: its section and key (UTF-8
// names) and both values as WithSerialRules writes them (lossless GBK).
struct ChangedKey {
  std::string section;
  std::string key;
  std::string before;
  std::string after;
};

// Every key WithSerialRules writes whose value differs between `before`
// and `after`, in the order it writes them. Never fails.
std::vector<ChangedKey> ChangedKeys(const SerialRules& before, const SerialRules& after);

// Writes `rules` into the setup.ini at `path` as WithSerialRules makes
// them of the file's bytes (none when it is missing), in one replace: the
// file holds its old content or the new. A new file gets 0666 less the
// umask. Throws Failure("Unable to write to <path>") when the file exists
// but cannot be read, or cannot be replaced; nothing is written then.
void WriteSerialRules(const std::string& path, const SerialRules& rules,
                      FileSystem& files = SystemFileSystem());

// What a stored 网站编码 text makes of the site. Only the exact text
// "gb2312" reads it as GBK; everything else reads it as UTF-8, so another
// name of GBK is a mistake the reader should hear about.
enum class EncodingText {
  kGb2312,   // "gb2312": GBK
  kUtf8,     // "", or a name of UTF-8 in any case ("utf-8", "UTF8"): UTF-8
  kGbkName,  // another name of GBK ("gbk", "GB2312", "gb18030", "cp936", ...): UTF-8
  kUnknown,  // anything else ("big5"): UTF-8
};
EncodingText ClassifyEncodingText(std::string_view text);

// Whether the 网站编码 text `text` (GBK) reads the site otherwise than it
// suggests, so that a reader should hear of it: true for kGbkName and
// kUnknown (read as UTF-8, though a GBK site wants "gb2312").
bool EncodingTextMisleads(std::string_view text);

// The setup.ini that the window reads: its own, or on an installed system
// before the window's first close, the shipped one beside the executable.
std::string WindowRulesFile();

// Every place the window looks for its setup.ini, in its order: its own
// file, then (on an installed system, where that is elsewhere) the one
// shipped beside the executable. WindowRulesFile() is the first of them
// that exists, or the first when none does.
std::vector<std::string> WindowRulesPlaces(const HomeEnvironment& environment);
std::vector<std::string> WindowRulesPlaces();

}  // namespace pagewick

#endif  // PAGEWICK_SETTINGS_SERIAL_RULES_H_
