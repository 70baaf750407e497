// The setup.ini a command reads.
#ifndef PAGEWICK_CLI_RULES_FILE_H_
#define PAGEWICK_CLI_RULES_FILE_H_

#include <string>

#include "settings/serial_rules.h"

namespace pagewick {

// The rules of `path` (--rules), or of the window's setup.ini when `path` is
// empty. Raises Failure when a file given with --rules does not exist; a
// missing default file gives the window's defaults, as the window's first
// start does.
SerialRules LoadRules(const std::string& path);

}  // namespace pagewick

#endif  // PAGEWICK_CLI_RULES_FILE_H_
