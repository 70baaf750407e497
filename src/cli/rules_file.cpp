#include "cli/rules_file.h"

#include <sys/stat.h>

#include "base/failure.h"
#include "base/lossless_gbk.h"

namespace pagewick {

SerialRules LoadRules(const std::string& path) {
  if (path.empty()) return ReadSerialRules(IniFile(WindowRulesFile()));
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    throw Failure("the rules file " + Utf8ToLosslessGbk(path) + " does not exist");
  }
  return ReadSerialRules(IniFile(path));
}

}  // namespace pagewick
