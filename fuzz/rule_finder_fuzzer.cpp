// Fuzz target for the rule finder: list pages and chapter pages the input
// provides. The finder must never fail; no marker it finds holds a line
// end; when it finds a list, the download's own reading of the list with
// the rules found gives exactly the chapters the finder listed, and so do
// those rules with the parts of old rules kept that still fit.
//
// Input: the number of list pages (1 to 3), then the list pages and the
// chapter pages, one field each (the chapters sampled are the fields left),
// each chapter page followed by a byte: when odd, a stored title and body
// follow it, a field each; then the eight markers of the site's old rules,
// a field each.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "rules/chapter_list.h"
#include "rules/kept_rules.h"
#include "rules/page_chain.h"
#include "rules/rule_finder.h"

namespace {

void NoLineEnd(const std::string& marker) {
  if (marker.find_first_of("\r\n") != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pagewick::FuzzInput input(data, size);
  const size_t listPages = 1 + input.Byte() % 3;
  std::vector<std::string> pages;
  for (size_t i = 0; i < listPages; ++i) pages.push_back(input.Field());
  pagewick::ListFinding finding = pagewick::FindListRules(pages, "http://fuzz.test/b/1/");
  std::vector<pagewick::SampledChapter> chapters;
  for (std::string page = input.Field(); !page.empty(); page = input.Field()) {
    pagewick::SampledChapter chapter;
    chapter.linkText = "x";
    chapter.pages = {page};
    // Some chapters come with a stored text to place the markers around.
    if (input.Byte() % 2) {
      chapter.knownTitle = input.Field();
      chapter.knownBody = input.Field();
    }
    chapters.push_back(std::move(chapter));
    if (chapters.size() == 6) break;
  }
  if (!finding.chapters.empty()) pagewick::FindChapterRules(chapters, &finding);
  const pagewick::SiteRules& site = finding.rules.site;
  const std::string* markers[] = {&site.listStart,  &site.listEnd,   &site.chapterStart,
                                  &site.chapterEnd, &site.titleStart, &site.titleEnd,
                                  &site.bodyStart,  &site.bodyEnd,    &finding.rules.book.volume.start};
  for (const std::string* marker : markers) NoLineEnd(*marker);
  if (finding.chapters.empty() || !finding.missing.empty()) return 0;
  const pagewick::ChapterList list = pagewick::ReadChapterList(
      pagewick::JoinListRegions(pages, site.listStart, site.listEnd), site, finding.rules.book);
  if (list.chapters.size() != finding.chapters.size()) std::abort();
  for (size_t i = 0; i < list.chapters.size(); ++i) {
    if (list.chapters[i].address != finding.chapters[i].address) std::abort();
  }

  // Old rules of the site, from the fields left: the parts kept from them
  // read the list as the rules found do.
  pagewick::SerialRules old;
  for (std::string* marker : {&old.site.listStart, &old.site.listEnd, &old.site.chapterStart,
                              &old.site.chapterEnd, &old.site.titleStart, &old.site.titleEnd,
                              &old.site.bodyStart, &old.site.bodyEnd}) {
    *marker = input.Field();
  }
  old.site.chapterPrefix = finding.rules.site.chapterPrefix;
  pagewick::ListFinding kept = finding;
  pagewick::KeepFittingRules(old, pages, chapters, &kept);
  const pagewick::SiteRules& keptSite = kept.rules.site;
  const pagewick::ChapterList keptList = pagewick::ReadChapterList(
      pagewick::JoinListRegions(pages, keptSite.listStart, keptSite.listEnd), keptSite, kept.rules.book);
  if (keptList.chapters.size() != list.chapters.size()) std::abort();
  for (size_t i = 0; i < list.chapters.size(); ++i) {
    if (keptList.chapters[i].address != list.chapters[i].address) std::abort();
  }
  return 0;
}
