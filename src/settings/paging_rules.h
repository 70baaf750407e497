// Optional rules for chapters and chapter lists that a site splits over
// several pages, kept in setup.ini in a section of their own.
//
// The section "分页" holds two marker pairs: one around the address of the
// "next page" link on a chapter page, one around that of the list page.
// The window reads and writes only its own section, so it leaves this one
// as it is.
#ifndef PAGEWICK_SETTINGS_PAGING_RULES_H_
#define PAGEWICK_SETTINGS_PAGING_RULES_H_

#include <string>

#include "settings/ini_file.h"

namespace pagewick {

// The section and its keys, GBK.
inline constexpr char kPagingSection[] = "\xB7\xD6\xD2\xB3";  // 分页
inline constexpr char kChapterNextStartKey[] =
    "\xD5\xC2\xBD\xDA\xCF\xC2\xD2\xB3\xBF\xAA\xCA\xBC";  // 章节下页开始
inline constexpr char kChapterNextEndKey[] =
    "\xD5\xC2\xBD\xDA\xCF\xC2\xD2\xB3\xBD\xE1\xCA\xF8";  // 章节下页结束
inline constexpr char kListNextStartKey[] =
    "\xC1\xD0\xB1\xED\xCF\xC2\xD2\xB3\xBF\xAA\xCA\xBC";  // 列表下页开始
inline constexpr char kListNextEndKey[] =
    "\xC1\xD0\xB1\xED\xCF\xC2\xD2\xB3\xBD\xE1\xCA\xF8";  // 列表下页结束

// One marker pair around a "next page" link. Followed only when both
// markers are set.
struct NextPageMarkers {
  std::string start;
  std::string end;
  bool enabled() const { return !start.empty() && !end.empty(); }
};

// The paging rules, GBK bytes.
struct PagingRules {
  NextPageMarkers chapter;  // on a chapter page
  NextPageMarkers list;     // on the list page
};

// The four keys of the section, read with IniFile::ReadString (blanks
// trimmed, one pair of quotes removed, at most 2047 bytes); a missing key,
// section or file gives an empty marker, so nothing is followed. Never
// fails.
PagingRules ReadPagingRules(const IniFile& file);

}  // namespace pagewick

#endif  // PAGEWICK_SETTINGS_PAGING_RULES_H_
