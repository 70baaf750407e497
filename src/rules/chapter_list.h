// The chapter list of a list region as the book has it: the addresses in
// list order with their places, the volumes they belong to, and the
// duplicate links left out.
//
// Texts are lossless GBK. With no volume markers and no 去重, the list is
// exactly the scan's, each address ChapterUrlFor of its match, duplicates
// kept.
#ifndef PAGEWICK_RULES_CHAPTER_LIST_H_
#define PAGEWICK_RULES_CHAPTER_LIST_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "fetch/pump.h"
#include "settings/book_rules.h"
#include "settings/site_rules.h"

namespace pagewick {

struct ListedChapter {
  std::string address;  // ChapterUrlFor(chapterPrefix, match, chapterStart, chapterEnd)
  size_t offset = 0;    // 0-based byte offset of the link's match in the region
  size_t scanPlace = 0; // 1-based place among all the links the scan found
  int volume = -1;      // index into ChapterList::volumes; -1 for none
};

struct ListedVolume {
  std::string name;   // cleaned as a label (CleanLabel)
  size_t offset = 0;  // 0-based byte offset of its start marker in the region
};

// A link that 去重 left out, and the occurrence of its address that stays.
struct DroppedLink {
  std::string address;
  size_t offset = 0;         // of the link left out
  size_t scanPlace = 0;      // 1-based, among all the scan's links
  size_t keptScanPlace = 0;  // 1-based, among all the scan's links
  size_t keptPlace = 0;      // 1-based, in ChapterList::chapters
};

struct ChapterList {
  std::vector<ListedChapter> chapters;  // list order; a place is an index + 1
  std::vector<ListedVolume> volumes;    // in order; each holds a chapter
  std::vector<DroppedLink> dropped;     // in scan order
};

// For each place i of `addresses`, the place whose occurrence of the same
// address stays: i itself when it stays. The rule:
//  - the main run is a run of consecutive places in which no address
//    stands twice: the one in which the most neighbours follow the list's
//    trend (the numbers in the addresses compared run by run, "12/7"
//    before "12/10"; the trend is descending when more neighbours of the
//    whole list descend than ascend, else ascending), then the longest,
//    then the later one. Addresses without numbers leave the longest run;
//  - an address with an occurrence in the main run keeps that one; any
//    other keeps its first occurrence.
// So a block of the newest chapters above or below the full list goes, in
// either order, and of a list given ascending and then descending the
// ascending one stays. Time and memory linear in the addresses.
std::vector<size_t> KeptPlaces(const std::vector<std::string>& addresses);

// The chapter list of `region`: the links that ChapterLinkScanner finds
// with rules.chapterStart and rules.chapterEnd (`pump` passed on), each
// made an address by ChapterUrlFor with rules.chapterPrefix, or with
// book.cleanup.addressGroup set, rules.chapterPrefix followed by what that
// group captured (ChapterLinkScanner::LastAddress); with
// book.cleanup.dedupe, duplicates left out by KeptPlaces; with
// book.volume enabled, the volume names between the volume markers in the
// region (found left to right, each search going on after the end marker;
// the markers compared as MarkerPos does), each cleaned by CleanLabel with
// book.cleanup. A chapter belongs to the last volume whose start marker
// stands before its link; chapters before the first volume belong to none;
// a volume whose name cleans to nothing is no volume, and a volume left
// without chapters is dropped. With book.cleanup.newestFirst the chapters
// and the volumes are then turned round, so the book reads oldest first;
// offsets and scan places stay those of the region. Throws Failure as
// ChapterLinkScanner::NextMatch does (also for an address group the
// pattern lacks).
ChapterList ReadChapterList(std::string region, const SiteRules& rules, const BookRules& book,
                            Pump pump = {});

}  // namespace pagewick

#endif  // PAGEWICK_RULES_CHAPTER_LIST_H_
