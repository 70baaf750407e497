#include "settings/serial_rules.h"

#include "base/text_codec.h"

namespace pagewick {

SerialRules ReadSerialRules(const IniFile& file) {
  SerialRules rules;
  rules.site = ReadSiteRules(file);
  rules.paging = ReadPagingRules(file);
  rules.book = ReadBookRules(file);
  rules.pacing = ReadPacingRules(file);
  rules.encodingText = ReadEncodingText(file);
  rules.missingKeys = MissingSiteKeys(file);
  return rules;
}

EncodingText ClassifyEncodingText(std::string_view text) {
  if (text == "gb2312") return EncodingText::kGb2312;
  std::string name;
  for (char c : text) {
    // "GB_2312-80" and "gb2312" name the same thing; so do "utf-8" and "utf8".
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    if (c != '-' && c != '_' && c != ' ') name += c;
  }
  if (name.empty() || name == "utf8") return EncodingText::kUtf8;
  static constexpr const char* kGbkNames[] = {
      "gbk", "gb2312", "gb231280", "gb18030", "cp936", "ms936", "windows936", "936",
      "xgbk", "euccn", "csgb2312", "chinese",
  };
  for (const char* gbk : kGbkNames) {
    if (name == gbk) return EncodingText::kGbkName;
  }
  return EncodingText::kUnknown;
}

std::string EncodingTextWarning(std::string_view text) {
  const EncodingText kind = ClassifyEncodingText(text);
  if (kind != EncodingText::kGbkName && kind != EncodingText::kUnknown) return "";
  const std::string shown = "网站编码=" + GbkToUtf8(text);
  const std::string read = kind == EncodingText::kGbkName
                               ? " is read as UTF-8"
                               : " is no encoding the window knows: it is read as UTF-8";
  return shown + read +
         ": only the exact text gb2312 reads a site as GBK, so a GBK site wants 网站编码=gb2312";
}

std::string WindowRulesFile() {
  const ProgramHome home = FindProgramHome();
  return home.shippedSettings.empty() ? home.settingsFile : home.shippedSettings;
}

std::vector<std::string> WindowRulesPlaces(const HomeEnvironment& environment) {
  const ProgramHome home = FindProgramHome(environment);
  std::vector<std::string> places = {home.settingsFile};
  const std::string shipped = environment.programFolder + "setup.ini";
  if (shipped != home.settingsFile) places.push_back(shipped);
  return places;
}

std::vector<std::string> WindowRulesPlaces() { return WindowRulesPlaces(ThisEnvironment()); }

}  // namespace pagewick
