/*
 * Settles on one rules file, the given path or else the first regular file among the window's
 * places, and returns its rules or the refusal.
 */
#include "settings/rules_file.h"

#include <sys/stat.h>

#include <utility>

#include "settings/site_rules.h"

namespace pagewick {

namespace {

// stat follows symbolic links, so a link to a regular file counts.
bool IsRegularFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

RulesFile Read(const std::string& file) {
  RulesFile found;
  found.file = file;
  found.rules = ReadSerialRules(IniFile(file));
  for (const std::string& key : found.rules.missingKeys) {
    if (key == kListAddressKey || key == kChapterPrefixKey) found.lacking.push_back(key);
  }
  // One lacking address key is enough to drop all rules read; file and lacking stay filled.
  if (!found.lacking.empty()) {
    found.refusal = RulesFileRefusal::kNoAddress;
    found.rules = SerialRules();
  }
  return found;
}

}  // namespace

RulesFile FindRulesFile(const std::string& path) {
  if (!path.empty()) {
    // A given path never falls back to the window's places.
    if (IsRegularFile(path)) return Read(path);
    RulesFile refused;
    refused.refusal = RulesFileRefusal::kGivenMissing;
    refused.file = path;
    return refused;
  }
  RulesFile none;
  none.looked = WindowRulesPlaces();
  for (const std::string& place : none.looked) {
    // The first regular file decides, even if Read refuses it.
    if (IsRegularFile(place)) return Read(place);
  }
  none.refusal = RulesFileRefusal::kNoWindowRules;
  return none;
}

}  // namespace pagewick
