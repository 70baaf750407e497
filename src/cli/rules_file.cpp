/*
 * Finds the setup.ini for a run and reads its rules, refusing a file that would leave the download
 * address to a built-in default. A path given by the user is tried alone; without one, the
 * window's places are tried in order. Failure messages are built as GBK text, so paths are
 * converted before they go in.
 */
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

// The rules of `file`, unless it leaves out an address: its default names
// the window's built-in site, which the user never chose.
LoadedRules Read(const std::string& file) {
  LoadedRules loaded{ReadSerialRules(IniFile(file)), file};
  std::string lacking;
  // Other missing keys are let through; just these two decide which site is asked.
  for (const std::string& key : loaded.rules.missingKeys) {
    if (key == kListAddressKey || key == kChapterPrefixKey) {
      lacking += (lacking.empty() ? "" : " and ") + key;
    }
  }
  if (!lacking.empty()) {
    throw Failure(Utf8ToLosslessGbk("the rules file " + file + " has no " + lacking +
                                    " in its section [配置文件]; the window's built-in site would "
                                    "be asked instead. See SETUP.INI in \"man pagewick-cli\""));
  }
  return loaded;
}

}  // namespace

LoadedRules LoadRules(const std::string& path) {
  if (!path.empty()) {
    if (!IsRegularFile(path)) {
      throw Failure("the rules file " + Utf8ToLosslessGbk(path) + " does not exist");
    }
    return Read(path);
  }
  const std::vector<std::string> places = WindowRulesPlaces();
  for (const std::string& place : places) {
    // The first regular file wins. If Read() refuses it, the later places are not tried.
    if (IsRegularFile(place)) return Read(place);
  }
  std::string looked;
  for (size_t i = 0; i < places.size(); ++i) {
    // Three places are joined as "a, b or c": i = 1 adds ", " and i = 2, the last, adds " or ".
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
