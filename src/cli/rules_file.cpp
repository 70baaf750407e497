#include "cli/rules_file.h"

#include <sys/stat.h>

#include <vector>

#include "base/failure.h"
#include "base/lossless_gbk.h"

namespace pagewick {

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

LoadedRules LoadRules(const std::string& path) {
  if (!path.empty()) {
    if (!IsRegularFile(path)) {
      throw Failure("the rules file " + Utf8ToLosslessGbk(path) + " does not exist");
    }
    return {ReadSerialRules(IniFile(path)), path};
  }
  const std::vector<std::string> places = WindowRulesPlaces();
  for (const std::string& place : places) {
    if (IsRegularFile(place)) return {ReadSerialRules(IniFile(place)), place};
  }
  std::string looked;
  for (size_t i = 0; i < places.size(); ++i) {
    if (i > 0) looked += i + 1 == places.size() ? " or " : ", ";
    looked += Utf8ToLosslessGbk(places[i]);
  }
  throw Failure(
      "no setup.ini: there is none at " + looked +
      ", and no --rules FILE was given. Make one in the window (start pagewick, fill in the "
      "site's rules, try them with its four test steps and close it to save them), or write "
      "one by hand as the section SETUP.INI of \"man pagewick-cli\" describes and give it "
      "with --rules FILE");
}

}  // namespace pagewick
