#include "settings/serial_rules.h"

#include "base/program_folder.h"

namespace pagewick {

SerialRules ReadSerialRules(const IniFile& file) {
  SerialRules rules;
  rules.site = ReadSiteRules(file);
  rules.paging = ReadPagingRules(file);
  rules.book = ReadBookRules(file);
  rules.pacing = ReadPacingRules(file);
  return rules;
}

std::string WindowRulesFile() {
  const ProgramHome home = FindProgramHome();
  return home.shippedSettings.empty() ? home.settingsFile : home.shippedSettings;
}

}  // namespace pagewick
