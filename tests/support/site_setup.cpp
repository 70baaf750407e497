/*
 * Starts from the default site rules, fills in what a test site needs, and saves rules through an
 * IniFile whose own path is handed back.
 */
#include "support/site_setup.h"

#include "settings/ini_file.h"

namespace pagewick {

SiteRules GbkSiteRules(const std::string& chapterPrefix, const std::string& listAddress) {
  SiteRules rules = DefaultSiteRules();
  rules.novelName = "n";
  rules.utf8 = false;
  rules.chapterPrefix = chapterPrefix;
  rules.listAddress = listAddress;
  return rules;
}

std::string WriteSetupIni(const std::string& folder, const SiteRules& rules) {
  IniFile file(folder + "/setup.ini");
  WriteSiteRules(file, rules);
  return file.path();
}

}  // namespace pagewick
