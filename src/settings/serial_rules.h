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

// Every section of `file` that describes a serial. Never fails: what is
// missing takes its default (ReadSiteRules, ReadPagingRules,
// ReadBookRules) or stays absent (ReadPacingRules).
SerialRules ReadSerialRules(const IniFile& file);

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

// What a reader should be told of the 网站编码 text `text` (GBK), in UTF-8:
// for kGbkName and kUnknown that the site is read as UTF-8 and that a GBK
// site wants "gb2312"; "" for the others.
std::string EncodingTextWarning(std::string_view text);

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
