/*
 * Fills both marker pairs from one section with "" as each default, so one absent marker is enough
 * to turn its pair off.
 */
#include "settings/paging_rules.h"

namespace pagewick {

PagingRules ReadPagingRules(const IniFile& file) {
  PagingRules rules;
  rules.chapter.start = file.ReadString(kPagingSection, kChapterNextStartKey, "");
  rules.chapter.end = file.ReadString(kPagingSection, kChapterNextEndKey, "");
  rules.list.start = file.ReadString(kPagingSection, kListNextStartKey, "");
  rules.list.end = file.ReadString(kPagingSection, kListNextEndKey, "");
  return rules;
}

}  // namespace pagewick
