// Rules found afresh for a site whose pages stopped fitting its rules,
// with every part of the old rules put back that still reads the pages as
// the part found does: a redesign then changes only the markers it had
// to, and a reader's own choices (a longer marker, a 删除行 of their own, a
// placeholder phrase) stay. Pure logic over pages already fetched,
// lossless GBK.
#ifndef PAGEWICK_RULES_KEPT_RULES_H_
#define PAGEWICK_RULES_KEPT_RULES_H_

#include <string>
#include <vector>

#include "rules/rule_finder.h"
#include "settings/serial_rules.h"

namespace pagewick {

// `finding`'s rules with each part of `old` put back that gives on
// `listPages` and `chapters` exactly what the part found gives, tried part
// by part in this order (each on top of those kept before it):
//  - the list: 列表开始, 列表结束, 章节开始, 章节结束, 章节补全地址, 去重 and
//    倒序, when the list pages read the same chapters and volumes;
//  - [分卷]'s markers, likewise;
//  - 标题开始, 标题结束, 正文开始, 正文结束 and 换行标记, each when every
//    chapter's pages cut the same title and body with it (CutChapterPages);
//  - 删除行 and 删除文字: the old phrases, with those found that they lack
//    added, or the old alone when every chapter cleans up alike with them;
//  - 标题去页码, when every chapter cleans up to the same title and body;
//  - the chapter and the list next-page markers, each when every page names
//    the same next page;
//  - each of [书籍]'s pairs, when the first list page gives the same text.
// Title or body markers the pages did not give (finding->missing) are the
// old ones when those cut a title, or a body, from every chapter: the
// redesign left them as they were; they leave `missing` then. The
// placeholder rules (占位文字, 最少字数), which no page shows, are the old
// ones wherever the rules found have none. Never fails.
void KeepFittingRules(const SerialRules& old, const std::vector<std::string>& listPages,
                      const std::vector<SampledChapter>& chapters, ListFinding* finding);

}  // namespace pagewick

#endif  // PAGEWICK_RULES_KEPT_RULES_H_
