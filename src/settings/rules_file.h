// Which setup.ini a run reads: the one the user names, else the window's,
// and never rules that would send the run to a site the user did not
// choose.
#ifndef PAGEWICK_SETTINGS_RULES_FILE_H_
#define PAGEWICK_SETTINGS_RULES_FILE_H_

#include <string>
#include <vector>

#include "settings/serial_rules.h"

namespace pagewick {

// Why no rules were had.
enum class RulesFileRefusal {
  kNone,
  kGivenMissing,   // the named file does not exist or is not a regular file
  kNoWindowRules,  // no file was named and the window has no setup.ini
  kNoAddress,      // the file read has no 章节列表 or no 章节补全地址
};

struct RulesFile {
  RulesFileRefusal refusal = RulesFileRefusal::kNone;
  SerialRules rules;  // when refusal is kNone
  // The file read or refused (file-system bytes); "" for kNoWindowRules.
  std::string file;
  std::vector<std::string> looked;   // kNoWindowRules: the places tried, in order
  std::vector<std::string> lacking;  // kNoAddress: the keys left out, in key order
};

// The rules of `path`, or of the window's setup.ini (the first of
// WindowRulesPlaces that is a file) when `path` is empty. A file that
// leaves out an address is refused: its default names the window's
// built-in site. Never throws.
RulesFile FindRulesFile(const std::string& path);

}  // namespace pagewick

#endif  // PAGEWICK_SETTINGS_RULES_FILE_H_
