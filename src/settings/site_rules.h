// The site rules that setup.ini stores: what the user typed to describe one
// novel site, as a value that every front end loads, edits and saves.
#ifndef PAGEWICK_SETTINGS_SITE_RULES_H_
#define PAGEWICK_SETTINGS_SITE_RULES_H_

#include <string>
#include <vector>

#include "settings/ini_file.h"

namespace pagewick {

// What setup.ini describes, as GBK bytes.
struct SiteRules {
  std::string novelName;      // 小说名称
  bool utf8 = true;           // 网站编码: false only when the stored text is exactly "gb2312"
  std::string chapterPrefix;  // 章节补全地址
  std::string listAddress;    // 章节列表
  std::string listStart, listEnd;        // 列表开始, 列表结束
  std::string chapterStart, chapterEnd;  // 章节开始, 章节结束
  std::string titleStart, titleEnd;      // 标题开始, 标题结束
  std::string bodyStart, bodyEnd;        // 正文开始, 正文结束
  std::string lineBreak;                 // 换行标记
};

// The section of the site's keys, and the two keys that say where pages
// are fetched from (UTF-8 names).
inline constexpr char kSiteSection[] = "配置文件";
inline constexpr char kChapterPrefixKey[] = "章节补全地址";
inline constexpr char kListAddressKey[] = "章节列表";

// The site the default rules point at: scheme and host, no final "/".
inline constexpr char kDefaultSiteAddress[] = "http://www.quanben.net";

// The rules a first start shows: the window's default texts, site encoding
// UTF-8.
SiteRules DefaultSiteRules();

// The rules stored in section 配置文件 of `file`, key by key in the order of
// the file (小说名称, 网站编码, 章节补全地址, 章节列表, 列表开始, 列表结束, 章节开始,
// 章节结束, 标题开始, 标题结束, 正文开始, 正文结束, 换行标记). A missing key gives
// its default; a key present with an empty value gives "". `utf8` is false
// only when 网站编码 is exactly "gb2312" (case counts). Never fails.
SiteRules ReadSiteRules(const IniFile& file);

// The text of 网站编码 in section 配置文件 of `file` as ReadString gives it
// (GBK), "" when missing: what ReadSiteRules turns into `utf8`. Never fails.
std::string ReadEncodingText(const IniFile& file);

// The keys of section 配置文件 that `file` lacks, as UTF-8 names in the order
// of the file: those ReadSiteRules gives their defaults. All 13 when the
// file cannot be read. Never fails.
std::vector<std::string> MissingSiteKeys(const IniFile& file);

// Stores all 13 keys in section 配置文件 of `file` in that order, 网站编码 as
// "utf-8" or "gb2312", in one replace of the file: the file then holds
// either its old keys or every new one. Throws Failure("Unable to write to
// <path>") as IniFile::WriteStrings does; nothing is written then.
void WriteSiteRules(IniFile& file, const SiteRules& rules);

}  // namespace pagewick

#endif  // PAGEWICK_SETTINGS_SITE_RULES_H_
