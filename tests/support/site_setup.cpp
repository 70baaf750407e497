/*
 * Layers test rules, ReaderSiteRules on GbkSiteRules on the defaults, and writes the site part of
 * such rules to a folder's setup.ini.
 */
#include "support/site_setup.h"

#include "base/lossless_gbk.h"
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

SerialRules ReaderSiteRules(const std::string& chapterPrefix, const std::string& listAddress) {
  SerialRules rules;
  rules.site = GbkSiteRules(chapterPrefix, listAddress);
  // Has to follow GbkSiteRules, which turns the flag off. The names and texts below are still
  // converted to GBK, though the site itself is UTF-8.
  rules.site.utf8 = true;
  rules.site.novelName = Utf8ToLosslessGbk("夜雨");
  rules.book.cleanup.dropLines = {Utf8ToLosslessGbk("本站域名")};
  rules.book.cleanup.dropText = {Utf8ToLosslessGbk("广告词")};
  rules.book.volume = {"<h3 class=\"vol\">", "</h3>"};
  rules.book.author = {"<b>", "</b>"};
  rules.book.description = {"<p class=\"intro\">", "</p>"};
  return rules;
}

std::string WriteSetupIni(const std::string& folder, const SiteRules& rules) {
  IniFile file(folder + "/setup.ini");
  WriteSiteRules(file, rules);
  return file.path();
}

}  // namespace pagewick
