// The setup.ini a command reads.
#ifndef PAGEWICK_CLI_RULES_FILE_H_
#define PAGEWICK_CLI_RULES_FILE_H_

#include <string>

#include "settings/serial_rules.h"

namespace pagewick {

struct LoadedRules {
  SerialRules rules;
  std::string file;  // the setup.ini they were read from (file-system bytes)
};

// The rules of `path` (--rules), or of the window's setup.ini when `path` is
// empty. Raises Failure when a file given with --rules does not exist or is
// not a regular file, and when `path` is empty and the window has no
// setup.ini, or when the file read has no 章节列表 or no 章节补全地址: the
// window's built-in rules name a real site, and a command the user has not
// pointed at one must not reach it. The message says where the file was
// looked for and how to get one.
LoadedRules LoadRules(const std::string& path);

}  // namespace pagewick

#endif  // PAGEWICK_CLI_RULES_FILE_H_
