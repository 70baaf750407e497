// Rules found for a novel from its pages: the list page(s) give the list
// markers, the chapter link markers and the address prefix; a few chapter
// pages of the same site, compared, give the title and body markers, the
// line-break marker, the lines that are no story and the paging markers.
//
// Pure logic over pages already fetched, lossless GBK; nothing is fetched
// here. Every marker is a piece of the pages' source without a line end,
// the shortest that stands where it must on every page it was tried on.
// The chapter link markers are literal text, without a regular-expression
// metacharacter, where every link is written in one form; where the
// addresses come in several forms (double quotes, single quotes, none)
// they are a pattern whose group 1 holds the address ([净化] 地址分组=1).
#ifndef PAGEWICK_RULES_RULE_FINDER_H_
#define PAGEWICK_RULES_RULE_FINDER_H_

#include <string>
#include <string_view>
#include <vector>

#include "settings/serial_rules.h"

namespace pagewick {

// A part of the rules the pages did not give.
enum class MissingRule {
  kChapterList,   // no run of same-shaped links: the page is no list of chapters
  kListMarkers,   // no marker pair cuts the run out of every list page
  kLinkMarkers,   // no markers, literal or of quote forms, find exactly the list's links
  kChapterPages,  // no chapter page to compare
  kTitle,         // no title markers stand once on every chapter page
  kBody,          // no body markers stand once on every chapter page
  kNovelName,     // the list page names no novel
};

// A chapter of the list found, for the sampling that follows.
struct FoundChapter {
  std::string address;   // prefix + link, as the download will fetch it
  std::string linkText;  // the link's text, tags taken out, blanks trimmed
};

struct ListFinding {
  SerialRules rules;                  // 配置文件 but the chapter page keys; 分页's list markers; 书籍; 去重
  std::vector<FoundChapter> chapters; // in list order, duplicates left out
  std::vector<MissingRule> missing;
};

// The list rules of the novel whose list pages are `pages` (the first at
// `listAddress`, GBK, where its redirects led; further pages as a site's
// list paging gave them). Sets rules.site's novel name, list address,
// prefix, list and chapter link markers (with 地址分组 when the links take
// several forms), the list's next-page markers
// when the first page links to a next list page, 去重 when the region holds
// a link twice, and 书籍's markers where the page states author,
// description or cover. Never fails; what it could not find is in
// `missing`, its keys left empty.
ListFinding FindListRules(const std::vector<std::string>& pages, std::string_view listAddress);

// The places (0-based) of at most `count` chapters of a list of `size`,
// spread over it: the first, the last and those evenly between.
std::vector<size_t> SamplePlaces(size_t size, size_t count);

// A sampled chapter: its link text from the list and its pages, the first
// page first.
struct SampledChapter {
  std::string linkText;
  std::vector<std::string> pages;
  // Whether its further pages were fetched: when not, `pages` holds its
  // first page only, whatever follows it.
  bool followed = true;
  // What a store holds of it from earlier runs (its title as cut, its
  // cleaned body), "" when nothing: the markers are placed around this
  // text where the pages hold it.
  std::string knownTitle, knownBody;
};

// The markers around the address of a chapter page's "next page" link
// (下一页) on the first pages of `chapters`, where it names a page other
// than `notPages` (the chapters' own addresses); not enabled when no page
// has one. `prefix` is the one the addresses are joined to.
NextPageMarkers FindChapterNextMarkers(const std::vector<std::string>& firstPages,
                                       std::string_view prefix,
                                       const std::vector<std::string>& notPages);

// Completes `finding` from `chapters`, sampled from its list: title and
// body markers (around the known title and body where a page holds them,
// else around the link's text and the element of most text), the
// line-break marker, 删除行 for lines that stand in most chapters and read
// as the site's (LooksLikeSiteText), are a link's text or stand before or
// after the story on every page, never a line of a known body, 标题去页码 when titles carry
// page counters. What it could not find is added to finding->missing.
void FindChapterRules(const std::vector<SampledChapter>& chapters, ListFinding* finding);

// With the body markers found: a sampled chapter whose text (as the book
// counts it, after the 净化 found) has fewer than a fifth of the sampled
// chapters' median characters, and fewer than 200, while at least two
// others have more, is the site's placeholder for a chapter not typed in
// yet. Of its lines, the first clause (cut at punctuation and blanks) of
// at least two characters that holds a word sites put there (手打, 刷新,
// 更新中, 正在更新, 审核中, 暂无内容) and stands in no other sampled chapter
// becomes a 占位文字 phrase; a placeholder of fewer than 10 characters
// without such a clause sets 最少字数=10. Nothing is set otherwise.
void FindPlaceholderRules(const std::vector<SampledChapter>& chapters, ListFinding* finding);

}  // namespace pagewick

#endif  // PAGEWICK_RULES_RULE_FINDER_H_
