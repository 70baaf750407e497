// The setup.ini files the companion's tests hand over.
#ifndef PAGEWICK_TESTS_SUPPORT_SITE_SETUP_H_
#define PAGEWICK_TESTS_SUPPORT_SITE_SETUP_H_

#include <string>

#include "settings/serial_rules.h"
#include "settings/site_rules.h"

namespace pagewick {

// The window's default markers for a GB2312 site whose novel is named "n".
SiteRules GbkSiteRules(const std::string& chapterPrefix, const std::string& listAddress);

// The rules of a UTF-8 site of the novel 夜雨 dressed as a reader's site:
// GbkSiteRules, lines with "本站域名" and the text "广告词" dropped, volumes
// in <h3 class="vol">, the author in <b>, the description in
// <p class="intro">.
SerialRules ReaderSiteRules(const std::string& chapterPrefix, const std::string& listAddress);

// Writes `rules` into folder/setup.ini and returns that file's path.
std::string WriteSetupIni(const std::string& folder, const SiteRules& rules);

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_SITE_SETUP_H_
