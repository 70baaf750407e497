/*
 * Collects the pages from which a novel's rules are found and leaves the finding itself to
 * FindListRules, FindChapterNextMarkers and FindChapterRules. The core SuggestRules knows no
 * session: it asks a PageSource for pages, and the overload with a session wraps FetchPage as such
 * a source. The list comes first, since its chapters decide which pages to sample, and the sampled
 * first pages give the next-page markers by which ChainPages follows a few of them. An
 * interruption returns the finding as far as it got.
 */
#include "download/rule_suggestion.h"

#include "base/lossless_gbk.h"
#include "fetch/page_text.h"
#include "rules/page_chain.h"

namespace pagewick {

namespace {

// The pages of a chain whose first page is `first`, fetched at `address`.
std::vector<std::string> ChainPages(const std::string& address, std::string first,
                                    std::vector<std::string> stops, const std::string& prefix,
                                    const NextPageMarkers& markers, const PageSource& fetch,
                                    bool* interrupted, std::vector<std::string>* addresses = nullptr) {
  std::vector<std::string> pages = {std::move(first)};
  if (addresses) addresses->push_back(address);
  // Without markers the chapter or list is its first page alone; its address is recorded before
  // this, so `addresses` matches the pages either way.
  if (!markers.enabled()) return pages;
  PageChain chain(address, std::move(stops));
  std::string next = chain.Follow(pages.back(), prefix, markers.start, markers.end);
  while (!next.empty()) {
    const std::string wanted = next;
    FetchedPage page = fetch(wanted);
    if (page.interrupted) *interrupted = true;
    // A failed page ends the chain quietly and the pages before it are returned. The caller learns
    // of an interruption through the flag, which is set but never cleared here, so one flag can
    // serve several chains.
    if (!page.ok) break;
    pages.push_back(std::move(page.text));
    if (addresses) addresses->push_back(wanted);
    next = chain.Follow(pages.back(), prefix, markers.start, markers.end);
  }
  return pages;
}

}  // namespace

Suggestion SuggestRules(const std::string& listAddress, const PageSource& fetch,
                        const ListCheckpoint& goOn, const KnownText& known) {
  Suggestion suggestion;
  // Asked as the download asks: the window's bytes of the address.
  const std::string listRequest = LosslessGbkToGbk(listAddress);
  FetchedPage first = fetch(listRequest);
  if (!first.ok) {
    suggestion.stop = first.interrupted ? SuggestionStop::kInterrupted : SuggestionStop::kListFailed;
    suggestion.listFailure = first.why;
    return suggestion;
  }
  // Where the list was finally read from, which a redirect may have changed. The rules still get
  // listAddress itself further down.
  const std::string base = first.finalAddress.empty() ? listAddress : first.finalAddress;
  const SiteEncoding encoding = first.encoding;
  ListFinding finding = FindListRules({first.text}, base);
  bool interrupted = false;
  if (finding.rules.paging.list.enabled()) {
    const std::vector<std::string> pages =
        ChainPages(listRequest, first.text, {}, finding.rules.site.chapterPrefix,
                   finding.rules.paging.list, fetch, &interrupted, &suggestion.listPages);
    // The second FindListRules replaces the whole finding, so the markers the chain was followed
    // with are saved first and put back after it.
    const NextPageMarkers listNext = finding.rules.paging.list;
    finding = FindListRules(pages, base);
    finding.rules.paging.list = listNext;
    suggestion.listTexts = pages;
  } else {
    suggestion.listPages.push_back(listRequest);
    suggestion.listTexts = {std::move(first.text)};
  }
  finding.rules.site.listAddress = listAddress;
  finding.rules.site.utf8 = encoding == SiteEncoding::kUtf8;
  finding.rules.encodingText = finding.rules.site.utf8 ? "utf-8" : "gb2312";
  // Tested before goOn, so the caller is not asked about a list that was cut short.
  if (interrupted) {
    suggestion.stop = SuggestionStop::kInterrupted;
    suggestion.finding = std::move(finding);
    return suggestion;
  }

  if (goOn && !goOn(finding)) {
    suggestion.stop = SuggestionStop::kDeclined;
    suggestion.finding = std::move(finding);
    return suggestion;
  }

  // The sampled chapters' first pages, then the further pages of a few
  // once those show how a chapter goes on.
  std::vector<std::string> requests;
  // Same order as finding.chapters, so one index serves both: requests[i] is what is asked for
  // chapter i.
  for (const FoundChapter& chapter : finding.chapters) requests.push_back(LosslessGbkToGbk(chapter.address));
  const std::vector<size_t> places = SamplePlaces(finding.chapters.size(), kSuggestionSamples);
  std::vector<std::string> firstPages;
  // fetched[i] is the list index of firstPages[i]. A failed chapter is left out of both: if places
  // are 0, 4 and 9 and 4 fails, fetched is {0, 9}.
  std::vector<size_t> fetched;
  for (size_t place : places) {
    FetchedPage page = fetch(requests[place]);
    if (page.interrupted) {
      suggestion.stop = SuggestionStop::kInterrupted;
      suggestion.finding = std::move(finding);
      return suggestion;
    }
    if (!page.ok) continue;
    ++suggestion.chapterPagesFetched;
    suggestion.samples.push_back(requests[place]);
    firstPages.push_back(std::move(page.text));
    fetched.push_back(place);
  }
  std::vector<std::string> chapterAddresses;
  for (const FoundChapter& chapter : finding.chapters) chapterAddresses.push_back(chapter.address);
  chapterAddresses.push_back(listAddress);
  const NextPageMarkers chapterNext =
      FindChapterNextMarkers(firstPages, finding.rules.site.chapterPrefix, chapterAddresses);
  std::vector<bool> follow(fetched.size(), false);
  // These places index `fetched`, not the chapter list, so a chapter whose first page failed uses
  // up none of the followed samples.
  for (size_t i : SamplePlaces(fetched.size(), kFollowedSamples)) follow[i] = true;
  std::vector<SampledChapter> samples;
  for (size_t i = 0; i < fetched.size(); ++i) {
    const size_t place = fetched[i];
    SampledChapter sample;
    sample.linkText = finding.chapters[place].linkText;
    if (known) known(requests[place], &sample.knownTitle, &sample.knownBody);
    // Once a chain was interrupted, the samples left keep the first pages already had and cause no
    // further fetch.
    if (!follow[i] || interrupted) {
      sample.pages = {std::move(firstPages[i])};
      samples.push_back(std::move(sample));
      continue;
    }
    std::vector<std::string> stops = {listRequest};
    if (place + 1 < requests.size()) stops.push_back(requests[place + 1]);
    sample.pages = ChainPages(requests[place], std::move(firstPages[i]), stops,
                              finding.rules.site.chapterPrefix, chapterNext, fetch, &interrupted);
    sample.followed = true;
    // The first page was counted when it was fetched, so a chapter of three pages adds 2 here.
    suggestion.chapterPagesFetched += sample.pages.size() - 1;
    samples.push_back(std::move(sample));
  }
  finding.rules.paging.chapter = chapterNext;
  if (!finding.chapters.empty()) FindChapterRules(samples, &finding);
  suggestion.sampled = std::move(samples);
  // The chapter rules were still sought on the pages had, so an interrupted suggestion may carry
  // them too.
  if (interrupted) suggestion.stop = SuggestionStop::kInterrupted;
  suggestion.finding = std::move(finding);
  return suggestion;
}

// Converting to UTF-8 first matters: there the bytes of a multi-byte character are all 0x80 or
// more, while in GBK a second byte can equal a backslash. So "a/b" becomes "a_b.ini" and Chinese
// characters stay whole. The names "." and ".." are replaced like an empty one.
std::string SuggestedFileName(const std::string& gbkName) {
  std::string name = LosslessGbkToUtf8(gbkName);
  for (char& c : name) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  if (name.empty() || name == "." || name == "..") name = "suggested";
  return name + ".ini";
}

Suggestion SuggestRules(const std::string& listAddress, FetchSession& session,
                        const std::atomic<bool>& cancel, const ListCheckpoint& goOn,
                        PageMemory* memory, const KnownText& known) {
  // Captures by reference, which holds because the source is used only during the call below.
  const PageSource fetch = [&](const std::string& address) {
    FetchedPage page;
    PageResult result = FetchPage(session, address, cancel, memory);
    // Tested before the result, so a page that arrived while the user cancelled is dropped and
    // `ok` stays false, which ends a chain in ChainPages.
    if (cancel.load()) {
      page.interrupted = true;
      page.why.kind = PageFailureKind::kInterrupted;
      return page;
    }
    if (!result.ok) {
      page.why = result.why;
      return page;
    }
    page.ok = true;
    page.encoding = EncodingFor(EncodingChoice::kAuto, true, result.contentType, result.body);
    page.text = PageToLosslessGbk(result.body, page.encoding);
    page.finalAddress = result.finalUrl.empty() ? address : Utf8ToLosslessGbk(result.finalUrl);
    return page;
  };
  return SuggestRules(listAddress, fetch, goOn, known);
}

}  // namespace pagewick
