#include "settings/site_rules.h"

#include <utility>
#include <vector>

#include "base/text_codec.h"

namespace pagewick {
namespace {

// The section and the key names are written here in UTF-8, as the source is;
// the file holds them in GBK.
constexpr const char* kSection = kSiteSection;
constexpr char kEncodingKey[] = "网站编码";
constexpr char kGb2312[] = "gb2312";

// One stored text key: its name and its field.
struct TextKey {
  const char* name;
  std::string SiteRules::*field;
};

// Every key but 网站编码, in the order of the file; 网站编码 follows the first.
constexpr TextKey kTextKeys[] = {
    {"小说名称", &SiteRules::novelName},   {kChapterPrefixKey, &SiteRules::chapterPrefix},
    {kListAddressKey, &SiteRules::listAddress}, {"列表开始", &SiteRules::listStart},
    {"列表结束", &SiteRules::listEnd},     {"章节开始", &SiteRules::chapterStart},
    {"章节结束", &SiteRules::chapterEnd},  {"标题开始", &SiteRules::titleStart},
    {"标题结束", &SiteRules::titleEnd},    {"正文开始", &SiteRules::bodyStart},
    {"正文结束", &SiteRules::bodyEnd},     {"换行标记", &SiteRules::lineBreak},
};

}  // namespace

SiteRules DefaultSiteRules() {
  SiteRules rules;
  rules.novelName = Utf8ToGbk("陈二狗的妖孽人生");
  rules.utf8 = true;
  rules.chapterPrefix = kDefaultSiteAddress;
  rules.listAddress = std::string(kDefaultSiteAddress) + "/chenergoudeyaonierensheng/";
  rules.listStart = "<div class=\"booklist\">";
  rules.listEnd = "<div class=\"tishi\">";
  rules.chapterStart = "<li><a href=\"";
  rules.chapterEnd = "\">";
  rules.titleStart = "<h2>";
  rules.titleEnd = "</h2>";
  rules.bodyStart = "<div class=\"cont\">";
  rules.bodyEnd = "<div class=\"chapter_Turnpage\">";
  rules.lineBreak = "<br />";
  return rules;
}

SiteRules ReadSiteRules(const IniFile& file) {
  const SiteRules defaults = DefaultSiteRules();
  const std::string section = Utf8ToGbk(kSection);
  SiteRules rules;
  bool first = true;
  for (const TextKey& key : kTextKeys) {
    rules.*key.field = file.ReadString(section, Utf8ToGbk(key.name), defaults.*key.field);
    if (first) {
      rules.utf8 = file.ReadString(section, Utf8ToGbk(kEncodingKey), "") != kGb2312;
      first = false;
    }
  }
  return rules;
}

std::string ReadEncodingText(const IniFile& file) {
  return file.ReadString(Utf8ToGbk(kSection), Utf8ToGbk(kEncodingKey), "");
}

std::vector<std::string> MissingSiteKeys(const IniFile& file) {
  // A value never holds a line break, so this default tells a missing key.
  constexpr char kMissing[] = "\n";
  const std::string section = Utf8ToGbk(kSection);
  std::vector<std::string> missing;
  auto look = [&](const char* name) {
    if (file.ReadString(section, Utf8ToGbk(name), kMissing) == kMissing) missing.push_back(name);
  };
  for (const TextKey& key : kTextKeys) {
    look(key.name);
    if (key.field == &SiteRules::novelName) look(kEncodingKey);
  }
  return missing;
}

void WriteSiteRules(IniFile& file, const SiteRules& rules) {
  std::vector<std::pair<std::string, std::string>> values;
  for (const TextKey& key : kTextKeys) {
    values.emplace_back(Utf8ToGbk(key.name), rules.*key.field);
    if (values.size() == 1) {
      values.emplace_back(Utf8ToGbk(kEncodingKey), rules.utf8 ? "utf-8" : kGb2312);
    }
  }
  file.WriteStrings(Utf8ToGbk(kSection), values);
}

}  // namespace pagewick
