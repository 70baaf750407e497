// Suggesting a novel's rules: fetches its list page(s) and a few chapter
// pages spread over the list (with their further pages) and hands them to
// the rule finder.
#ifndef PAGEWICK_DOWNLOAD_RULE_SUGGESTION_H_
#define PAGEWICK_DOWNLOAD_RULE_SUGGESTION_H_

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "download/download_policy.h"
#include "download/fetch_session.h"
#include "download/page_memory.h"
#include "fetch/charset_sniffer.h"
#include "rules/rule_finder.h"

namespace pagewick {

// At most this many chapters are fetched to compare their pages.
inline constexpr size_t kSuggestionSamples = 6;
// Of those, at most this many are followed to their further pages (the
// first chapter of the list always among them, as the check samples it):
// every page costs the site's interval, and three chapters' pages show how
// a chapter goes on as well as six do.
inline constexpr size_t kFollowedSamples = 3;

// A page as the suggestion needs it.
struct FetchedPage {
  bool ok = false;
  bool interrupted = false;
  std::string text;            // lossless GBK
  SiteEncoding encoding = SiteEncoding::kUtf8;
  std::string finalAddress;    // where redirects led (GBK); the address asked when none
  PageFailure why;             // when not ok
};
// Asked with the request's bytes (the window's bytes of an address).
using PageSource = std::function<FetchedPage(const std::string& address)>;

// The text a store holds of the chapter of request address `address`:
// true with its title as cut and its cleaned body (lossless GBK), false
// when it holds none.
using KnownText =
    std::function<bool(const std::string& address, std::string* title, std::string* body)>;

// Where a suggestion stopped short.
enum class SuggestionStop {
  kNone,
  kInterrupted,
  kListFailed,     // the first list page could not be fetched (`listFailure` says why)
  kDeclined,       // the caller's `goOn` declined the list found: no chapter was fetched
};

struct Suggestion {
  SuggestionStop stop = SuggestionStop::kNone;
  PageFailure listFailure;  // kListFailed: why the list page could not be had
  ListFinding finding;  // the rules found, what was not, the chapters of the list
  std::vector<std::string> listPages;    // addresses fetched (GBK), first included
  std::vector<std::string> samples;      // the sampled chapters' first addresses (GBK)
  size_t chapterPagesFetched = 0;
  // The pages the rules were found from: the list pages' text and the
  // sampled chapters (lossless GBK), for weighing other rules on them.
  std::vector<std::string> listTexts;
  std::vector<SampledChapter> sampled;
};

// The rules for the novel whose list is at `listAddress` (lossless GBK),
// every page fetched through `fetch`, each once, in this order: the list
// page, its further pages when it links to them, the first pages of at
// most kSuggestionSamples chapters spread over the list, then the further
// pages of kFollowedSamples of them (PageChain's bounds, stopping at the
// next chapter and the list). The rules' 网站编码 is the first list page's
// encoding, their list address `listAddress`. A further page that fails
// ends its chain; the pages had so far are used. When `goOn` is given it
// is asked once the list is read, before any chapter is fetched; false
// stops there (kDeclined). Where `known` gives a sampled chapter's stored
// text, the title and body markers are placed around that text. Never
// throws.
using ListCheckpoint = std::function<bool(const ListFinding&)>;
Suggestion SuggestRules(const std::string& listAddress, const PageSource& fetch,
                        const ListCheckpoint& goOn = {}, const KnownText& known = {});

// The same through `session`: its pace, retries and page limits, each
// page read in the encoding its headers and content name. With `memory`
// every page is asked of it and kept there, for the check that follows.
Suggestion SuggestRules(const std::string& listAddress, FetchSession& session,
                        const std::atomic<bool>& cancel, const ListCheckpoint& goOn = {},
                        PageMemory* memory = nullptr, const KnownText& known = {});

// The file name ("山河旧梦.ini", UTF-8) of suggested rules for the novel of
// name `gbkName` (lossless GBK): "/" and control characters become "_";
// "suggested.ini" for an empty name.
std::string SuggestedFileName(const std::string& gbkName);

}  // namespace pagewick

#endif  // PAGEWICK_DOWNLOAD_RULE_SUGGESTION_H_
