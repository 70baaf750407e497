// The text of a site's file: the rules of a setup.ini that every novel of
// the site shares, in the setup.ini format, so that a user reads, edits and
// shares it as one.
#ifndef PAGEWICK_LIBRARY_SITE_FILE_H_
#define PAGEWICK_LIBRARY_SITE_FILE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "settings/pacing_rules.h"

namespace pagewick {

// The site's part of a setup.ini (its bytes, GBK or UTF-8): every line of
// `setupIni` as it stands, but for the key lines 小说名称 and 章节列表 of
// section 配置文件, which belong to one novel; then the keys 同时请求 and
// 请求间隔 of section 节奏 set to `pacing`, their names in the text's
// encoding. Sections it does not know are copied whole, so rules that
// later versions add travel with the site. Never fails.
std::string SiteRulesText(std::string_view setupIni, const Pacing& pacing);

// Whether two setup.ini texts give a reader the same rules: the same
// sections holding the same keys with the same values, as a reader finds
// them (only the first section of a name and the first line of a key count;
// names are compared without blanks around them and without the case of
// ASCII letters; values without blanks around them and without one pair of
// enclosing quotation marks), whether each text is GBK or UTF-8. Comments,
// order, empty sections and line ends may differ. Never fails.
bool SameRules(std::string_view a, std::string_view b);

// What is wrong with a site's file, seen before its rules are used: a
// reader would take defaults or damaged values for the site's rules
// without a word.
enum class SiteFileFault {
  kNone,
  kNotText,          // zero bytes: UTF-16, or no text file at all
  kNoRulesSection,   // no section 配置文件
  kValueTooLong,     // a value of 配置文件 longer than kMaxSiteValueBytes
  kUnreadableValue,  // a value of 配置文件 neither GBK nor UTF-8
};

inline constexpr size_t kMaxSiteValueBytes = 4096;

struct SiteFileProblem {
  SiteFileFault fault = SiteFileFault::kNone;
  size_t line = 0;  // 1-based line of the file; 0 for kNoRulesSection
  std::string key;  // the key of the value (UTF-8 where it reads so), for the value faults
};

// The first fault of `content` (a site file's bytes), kNone when there is
// none. Never fails.
SiteFileProblem FindSiteFileFault(std::string_view content);

}  // namespace pagewick

#endif  // PAGEWICK_LIBRARY_SITE_FILE_H_
