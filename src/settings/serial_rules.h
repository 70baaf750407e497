// Everything a setup.ini says about one serial: the window's site rules
// and the sections of its own that the companion reads.
#ifndef PAGEWICK_SETTINGS_SERIAL_RULES_H_
#define PAGEWICK_SETTINGS_SERIAL_RULES_H_

#include <string>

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
};

// Every section of `file` that describes a serial. Never fails: what is
// missing takes its default (ReadSiteRules, ReadPagingRules,
// ReadBookRules) or stays absent (ReadPacingRules).
SerialRules ReadSerialRules(const IniFile& file);

// The setup.ini that the window reads: its own, or on an installed system
// before the window's first close, the shipped one beside the executable.
std::string WindowRulesFile();

}  // namespace pagewick

#endif  // PAGEWICK_SETTINGS_SERIAL_RULES_H_
