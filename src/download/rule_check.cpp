/*
 * Tries a site's rules against the site and gathers the outcome in one RuleCheck. CheckRules runs
 * its steps in a fixed order, since later ones read what earlier ones stored: the list pages give
 * the region, the region gives the chapters, and the sample's place counts in those. An early
 * return sets `stop` and keeps what was gathered so far. FindPair and FindNextPagePair append
 * marker findings along the way, from which failures() later derives the verdict, together with
 * the stop and the text warnings. Page text is held in lossless GBK and turned into the window's
 * bytes for matching.
 */
#include "download/rule_check.h"

#include <algorithm>

#include "base/failure.h"
#include "base/lossless_gbk.h"
#include "base/text_codec.h"
#include "download/chapter_collector.h"
#include "download/fetch_session.h"
#include "download/list_pages.h"
#include "fetch/text_encoding.h"
#include "rules/book_info.h"
#include "rules/chapter_cleanup.h"
#include "rules/chapter_list.h"
#include "rules/markers.h"
#include "rules/paged_chapter.h"
#include "rules/window_reading.h"

namespace pagewick {

namespace {


// The cast is needed where char is signed: bytes from 0x80 up are negative there and would never
// compare as 0x80 or more.
bool HasNonAscii(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Whether reading the page in the other encoding would give cleaner text:
// a UTF-8 reading that empties the page, or a GBK reading of text that is
// well-formed UTF-8 with characters beyond ASCII.
bool OtherEncodingReadsCleaner(SiteEncoding used, const std::string& body) {
  // ASCII bytes read the same in UTF-8 and GBK, so a page of ASCII alone, or an empty one, has no
  // cleaner reading to offer.
  if (!HasNonAscii(body)) return false;
  if (used == SiteEncoding::kUtf8) return Utf8ToSystemText(body).empty();
  return IsWellFormedUtf8(body);
}

// Looks for a marker pair on `pages` (any of them) as the cut does: the end
// marker counts only behind the start marker, or anywhere when the start
// marker is missing, so that the report names the marker that is wrong. An
// empty marker is not looked for.
void FindPair(std::vector<MarkerFinding>* out, CheckPage where,
              const std::vector<std::string>& lossless, const char* startKey,
              const std::string& losslessStart, const char* endKey,
              const std::string& losslessEnd) {
  // Found as the cut finds them: on the window's bytes, where a character
  // GBK lacks is the "?" that a marker may hold.
  const std::vector<std::string> pages = AsWindow(lossless);
  const std::string start = LosslessGbkToGbk(losslessStart);
  const std::string end = LosslessGbkToGbk(losslessEnd);
  bool startFound = false;
  bool endFound = false;
  for (const std::string& page : pages) {
    // MarkerPos counts from 1 and gives 0 for a miss. An empty start marker is put at 0 too, so
    // the next line must ask whether the marker is empty before it takes 0 for a miss.
    const size_t at = start.empty() ? 0 : MarkerPos(start, page);
    if (!start.empty() && at == 0) continue;
    // A page with the start marker but no end marker behind it does not end the search, as a later
    // page may hold the whole pair. startFound stays true in that case, so the looser search after
    // the loop is not used.
    startFound = true;
    // Turns the 1-based place into the 0-based index just behind the marker: a 4-byte marker found
    // at 11 fills indices 10 to 13, and 11 - 1 + 4 gives 14. Without a start marker the search
    // begins at index 0.
    const size_t after = at == 0 ? 0 : at - 1 + start.size();
    if (!end.empty() && MarkerPos(end, std::string_view(page).substr(after)) > 0) {
      endFound = true;
      break;
    }
  }
  if (!startFound && !end.empty()) {
    endFound = std::any_of(pages.begin(), pages.end(),
                           [&](const std::string& page) { return MarkerPos(end, page) > 0; });
  }
  // The start finding goes before the end finding and both go to the back of the list, which
  // FindNextPagePair relies on. An empty marker adds nothing, so a call appends zero, one or two
  // entries.
  if (!start.empty()) out->push_back({startKey, where, startFound, false, {}});
  if (!end.empty()) out->push_back({endKey, where, endFound, false, {}});
}

// FindPair for a next-page pair, whose absence is a warning.
void FindNextPagePair(std::vector<MarkerFinding>* out, CheckPage where,
                      const std::vector<std::string>& pages, const char* startKey,
                      const std::string& start, const char* endKey, const std::string& end,
                      const std::vector<size_t>& lookedAt) {
  // Entries already in the list belong to other pairs and must keep their flags, so changes begin
  // at this index. With two findings before the call and two added, indices 2 and 3 become
  // optional.
  const size_t before = out->size();
  FindPair(out, where, pages, startKey, start, endKey, end);
  for (size_t i = before; i < out->size(); ++i) {
    (*out)[i].optional = true;
    (*out)[i].lookedAt = lookedAt;
  }
}

// Whether an address holds what no address cut cleanly from a link does:
// a quote, a blank or markup.
bool IsOddAddress(std::string_view address) {
  return address.find_first_of("\"' \t\r\n<>") != std::string_view::npos;
}

// A kind already noted makes the call a no-op, so callers can pass every address they have and a
// list with hundreds of odd links still adds one entry.
void NoteOddAddress(RuleCheck* check, RuleCheck::AddressKind kind, const std::string& utf8) {
  if (!IsOddAddress(utf8)) return;
  for (const RuleCheck::OddAddress& odd : check->oddAddresses) {
    if (odd.kind == kind) return;
  }
  check->oddAddresses.push_back({kind, utf8});
}

// Only records the failure. The caller has to return right after it, or the later steps would run
// on an incomplete list.
void ListFailed(RuleCheck* check, const ListFailure& why) {
  check->stop = CheckStop::kListFailed;
  check->failedAddress = why.address;
  check->failedFurtherPage = why.kind == ListFailure::Kind::kFurtherPage;
  check->failedPage = why.page;
}

// The address is taken by value because a caller passes check->sampleAddress: the move then
// empties the parameter and leaves that field filled.
void SampleFailed(RuleCheck* check, std::string address, bool further, const PageFailure& why) {
  check->stop = CheckStop::kSampleFailed;
  check->failedAddress = std::move(address);
  check->failedFurtherPage = further;
  check->failedPage = why;
}

// The chapters that a check looks at for a chapter's next-page link.
constexpr size_t kNextLinkSamples = 5;

}  // namespace

// Computed from the stored fields at each call, so it also works on a check that stopped early. If
// 标题开始 was not found and the title came out empty, the result is one kMarkerMissing entry and no
// kEmptyTitle.
std::vector<CheckFailure> RuleCheck::failures() const {
  using Kind = CheckFailure::Kind;
  std::vector<CheckFailure> out;
  bool titleMarkerMissing = false;
  bool bodyMarkerMissing = false;
  for (const MarkerFinding& marker : markers) {
    if (marker.found || marker.optional) continue;
    out.push_back({Kind::kMarkerMissing, marker.key, marker.page, stop});
    // rfind with position 0 tests for a prefix, so 标题开始 and 标题结束 both set the flag. Renaming these
    // keys in CheckRules without changing the prefixes here would bring back the doubled report.
    titleMarkerMissing = titleMarkerMissing || marker.key.rfind("标题", 0) == 0;
    bodyMarkerMissing = bodyMarkerMissing || marker.key.rfind("正文", 0) == 0;
  }
  if (stop != CheckStop::kNone) {
    // The page is a mere filler here: it is kList even when the sample failed, so a reader has to
    // go by `stop`.
    out.push_back({Kind::kStopped, "", CheckPage::kList, stop});
  } else {
    // A missing marker says already why its text is empty.
    if (warnings.emptyTitle && !titleMarkerMissing) {
      out.push_back({Kind::kEmptyTitle, "", CheckPage::kSample, stop});
    }
    if (warnings.emptyBody && !bodyMarkerMissing) {
      out.push_back({Kind::kEmptyBody, "", CheckPage::kSample, stop});
    }
  }
  return out;
}

RuleCheck CheckRules(const SerialRules& rules, EncodingChoice encoding, size_t sample,
                     FetchSession& session, const std::atomic<bool>& cancel,
                     PageMemory* memory) {
  const SiteRules& site = rules.site;
  RuleCheck check;
  check.sample = sample;
  check.listAddress = LosslessGbkToUtf8(site.listAddress);
  check.encodingText = rules.encodingText;
  check.encodingMisleads = EncodingTextMisleads(rules.encodingText);
  check.defaultedKeys = rules.missingKeys;

  // Step 1: the list page(s).
  ListPages list = FetchListPages(session, site, rules.paging, encoding, cancel, true, memory);
  check.listStatus = list.status;
  if (list.interrupted) {
    check.stop = CheckStop::kInterrupted;
    return check;
  }
  check.finalListAddress = list.finalAddress;
  check.listPaged = rules.paging.list.enabled();
  for (const std::string& address : list.addresses) check.listPages.push_back(LosslessGbkToUtf8(address));
  check.listEnd = list.end;
  // No page was had at all, so the byte count and encoding keep their defaults. When some pages
  // were had before the failure, the second test of list.ok below stops the check after those
  // fields are filled.
  if (!list.ok && list.pages.empty()) {
    ListFailed(&check, list.why);
    return check;
  }
  check.listBytes = list.body.size();
  check.listEncoding = list.encoding;
  if (encoding == EncodingChoice::kAuto) {
    check.listClue = SniffCharset(list.contentType, list.body).clue;
  }
  check.otherEncodingReadsCleaner = OtherEncodingReadsCleaner(list.encoding, list.body);
  // The raw bytes have had their last use in the encoding tests above; from here on the decoded
  // list.pages are read, so the memory can go.
  list.body.clear();
  if (!list.ok) {
    ListFailed(&check, list.why);
    return check;
  }
  FindPair(&check.markers, CheckPage::kList, list.pages, "列表开始", site.listStart, "列表结束",
           site.listEnd);
  if (check.listPaged) {
    FindNextPagePair(&check.markers, CheckPage::kList, list.pages, "列表下页开始",
                     rules.paging.list.start, "列表下页结束", rules.paging.list.end, {});
  }

  // Steps 2 and 3: the region and its links.
  const std::string region = JoinListRegions(list.pages, site.listStart, site.listEnd);
  // The book's information is cut from the first list page alone, not from the joined region,
  // which holds just what lies between the list markers.
  const std::string firstPage = list.pages.front();
  check.regionBytes = region.size();
  try {
    // Scanned as the download scans: on the window's bytes. The addresses
    // are then the requests' bytes, kept in the engine's form for showing.
    check.addressGroup = rules.book.cleanup.addressGroup;
    check.links = AnalyzeChapterLinks(LosslessGbkToGbk(region), AsWindow(site),
                                      check.addressGroup);
    for (std::string& address : check.links.addresses) EscapeWindowBytes(&address);
    for (std::string& address : check.links.duplicateExamples) EscapeWindowBytes(&address);
  } catch (const Failure& failure) {
    check.stop = CheckStop::kPatternBroken;
    check.patternError = LosslessGbkToUtf8(failure.message());
    return check;
  }
  for (std::string& address : check.links.addresses) address = LosslessGbkToGbk(address);
  try {
    ChapterList list = ReadChapterList(region, site, rules.book);
    for (const ListedChapter& chapter : list.chapters) {
      check.chapters.push_back(LosslessGbkToGbk(chapter.address));
    }
    for (const DroppedLink& link : list.dropped) {
      check.dropped.push_back({link.scanPlace, link.keptPlace});
    }
    for (ListedVolume& volume : list.volumes) check.volumes.push_back(std::move(volume.name));
  } catch (const Failure& failure) {
    // The same stop as for the scan above, but check.links is already filled by then and stays in
    // the result.
    check.stop = CheckStop::kPatternBroken;
    check.patternError = LosslessGbkToUtf8(failure.message());
    return check;
  }
  const BookInfo info = CutBookInfo(firstPage, rules.book);
  check.author = info.author;
  check.description = info.description;
  check.coverAddress = info.coverAddress;
  check.status = info.status;
  check.finished = StatusSaysFinished(info.status);
  NoteOddAddress(&check, RuleCheck::AddressKind::kCover, LosslessGbkToUtf8(info.coverAddress));
  // Starts at 1 because entry 0 is the list address the rules give, which no marker pair cut.
  for (size_t i = 1; i < check.listPages.size(); ++i) {
    NoteOddAddress(&check, RuleCheck::AddressKind::kListNextPage, check.listPages[i]);
  }
  for (const std::string& link : check.links.addresses) {
    NoteOddAddress(&check, RuleCheck::AddressKind::kChapterLink, LosslessGbkToUtf8(link));
  }
  // With links found, the chapter markers evidently match and need no finding. With none, looking
  // for each marker in the region tells which of the two is at fault.
  if (check.links.addresses.empty()) {
    FindPair(&check.markers, CheckPage::kListRegion, {region}, "章节开始", site.chapterStart, "章节结束",
             site.chapterEnd);
  }

  // Step 4: one sample chapter.
  const size_t count = check.chapters.size();
  // Places count from 1: with 10 chapters, 1 to 10 are valid and 0 or 11 stops here. An empty list
  // stops here for every sample.
  if (sample == 0 || sample > count) {
    check.stop = CheckStop::kNoSample;
    return check;
  }
  // A reference into check.chapters that is used until the page chain is set up, so the vector
  // must not grow or shrink below this line.
  const std::string& address = check.chapters[sample - 1];
  check.sampleAddress = LosslessGbkToUtf8(address);
  const PageResult page = FetchPage(session, address, cancel, memory);
  // Cancelling is tested before page.ok, so that a fetch cut short by the user is reported as
  // interrupted and not as a failed sample.
  if (cancel.load()) {
    check.stop = CheckStop::kInterrupted;
    return check;
  }
  check.sampleStatus = page.status;
  if (!page.ok) {
    SampleFailed(&check, check.sampleAddress, false, page.why);
    return check;
  }
  check.sampleBytes = page.body.size();
  check.sampleEncoding = EncodingFor(encoding, site.utf8, page.contentType, page.body);
  std::vector<std::string> pages = {PageToLosslessGbk(page.body, check.sampleEncoding)};
  check.samplePage = pages.front();
  check.chapterPaged = rules.paging.chapter.enabled();
  check.chapterPages.push_back(check.sampleAddress);
  check.chaptersLooked = 1;
  // The comparison adds 1 when either title marker is missed and 0 otherwise. It is counted along
  // with chaptersLooked, here and in the loop below, so the two stay comparable.
  check.titlesMissing +=
      FindPairAsWindow(pages.front(), site.titleStart, site.titleEnd) != MarkerMiss::kNone;
  if (check.chapterPaged) {
    // A chapter of one page has no next link: the chapters after the
    // sample are asked, one at a time, until one has it.
    std::vector<std::string> looked = {pages.front()};
    // Runs parallel to `looked`: places[i] is the list place of the chapter whose first page is
    // looked[i].
    std::vector<size_t> places = {sample};
    const auto hasLink = [&](const std::string& text) {
      return FindPairAsWindow(text, rules.paging.chapter.start, rules.paging.chapter.end) ==
             MarkerMiss::kNone;
    };
    // Testing the latest page is enough, since the loop would have ended at an earlier one with a
    // link. For sample 3 of 20 with no link found and no memory, chapters 4 to 7 are fetched,
    // which makes five with the sample.
    for (size_t place = sample + 1;
         !hasLink(looked.back()) && place <= count && places.size() < kNextLinkSamples;
         ++place) {
      // A chapter passed over here does not count toward the five. If the memory holds chapters 8
      // and 15 and the sample is 3, the places looked at are 3, 8 and 15.
      if (memory && !memory->Holds(check.chapters[place - 1])) continue;
      const PageResult other = FetchPage(session, check.chapters[place - 1], cancel, memory);
      if (cancel.load()) {
        check.stop = CheckStop::kInterrupted;
        return check;
      }
      // These chapters serve only the search for a link, so a failed one ends the search and the
      // check goes on with the pages it has.
      if (!other.ok) break;
      looked.push_back(PageToLosslessGbk(
          other.body, EncodingFor(encoding, site.utf8, other.contentType, other.body)));
      places.push_back(place);
      ++check.chaptersLooked;
      check.titlesMissing +=
          FindPairAsWindow(looked.back(), site.titleStart, site.titleEnd) != MarkerMiss::kNone;
    }
    FindNextPagePair(&check.markers, CheckPage::kSample, looked, "章节下页开始",
                     rules.paging.chapter.start, "章节下页结束", rules.paging.chapter.end,
                     places);
    // The chain must not run into the list or the next chapter, whose text would be joined to the
    // sample's. As `sample` counts from 1, chapters[sample] is the chapter after it: for sample 3,
    // index 3 is chapter 4.
    std::vector<std::string> stops = {LosslessGbkToGbk(site.listAddress)};
    if (sample < count) stops.push_back(check.chapters[sample]);
    PageChain chain(address, std::move(stops));
    // The chain starts from the sample's own first page. The pages in `looked` served to find the
    // markers and add nothing to the text.
    std::string next = chain.Follow(pages.back(), site.chapterPrefix, rules.paging.chapter.start,
                                    rules.paging.chapter.end);
    while (!next.empty()) {
      const std::string nextAddress = next;
      const PageResult more = FetchPage(session, nextAddress, cancel, memory);
      if (cancel.load()) {
        check.stop = CheckStop::kInterrupted;
        return check;
      }
      // Unlike a failure in the search above, this one stops the check: the chapter would be cut
      // from incomplete pages. The title and body markers are then not looked for, and `markers`
      // has no entry for them.
      if (!more.ok) {
        SampleFailed(&check, LosslessGbkToUtf8(nextAddress), true, more.why);
        return check;
      }
      check.chapterPages.push_back(LosslessGbkToUtf8(nextAddress));
      pages.push_back(PageToLosslessGbk(
          more.body, EncodingFor(encoding, site.utf8, more.contentType, more.body)));
      next = chain.Follow(pages.back(), site.chapterPrefix, rules.paging.chapter.start,
                          rules.paging.chapter.end);
    }
    check.chapterEnd = chain.end();
    for (size_t i = 1; i < check.chapterPages.size(); ++i) {
      NoteOddAddress(&check, RuleCheck::AddressKind::kChapterNextPage, check.chapterPages[i]);
    }
  }
  // Title and body markers are looked for on the sample's first page alone, though the cut below
  // gets all its pages.
  FindPair(&check.markers, CheckPage::kSample, {pages.front()}, "标题开始", site.titleStart,
           "标题结束", site.titleEnd);
  FindPair(&check.markers, CheckPage::kSample, {pages.front()}, "正文开始", site.bodyStart,
           "正文结束", site.bodyEnd);
  FittedChapter chapter = CutChapterPages(pages, site);
  check.title = std::move(chapter.text.title);
  check.body = std::move(chapter.text.body);
  // The warnings judge the text as cut, before the [净化] rules run, so they speak about the markers
  // and not about what the cleanup removed.
  check.warnings = WarnAboutChapter(LosslessGbkToGbk(check.title), LosslessGbkToGbk(check.body));
  const CleanupRules& cleanup = rules.book.cleanup;
  check.cleanupSet = !cleanup.empty();
  // Works from the cut title and body without replacing them, so a front end can show the text
  // before and after cleanup side by side.
  CleanedChapter cleaned = CleanUpChapter(check.title, check.body, cleanup);
  check.cleanTitle = std::move(cleaned.title);
  check.cleanBody = std::move(cleaned.body);
  check.removedLines = std::move(cleaned.removedLines);
  check.placeholderKind = cleaned.placeholder;
  check.placeholderPhrase = cleaned.placeholderPhrase;
  check.placeholderCharacters = cleaned.characters;
  check.minimumCharacters = cleanup.minimumCharacters;
  return check;
}

}  // namespace pagewick
