// The rule check: the four test steps of the window run against the site
// in one go, with what each step found, as a value a front end shows.
#ifndef PAGEWICK_DOWNLOAD_RULE_CHECK_H_
#define PAGEWICK_DOWNLOAD_RULE_CHECK_H_

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "download/page_memory.h"
#include "download/serial_update.h"
#include "fetch/charset_sniffer.h"
#include "rules/chapter_cleanup.h"
#include "rules/chapter_link_report.h"
#include "rules/page_chain.h"

namespace pagewick {

// The pages a check looks at.
enum class CheckPage {
  kList,        // the list page(s)
  kListRegion,  // the part of the list between 列表开始 and 列表结束
  kSample,      // the sample chapter
};

// One marker of the rules and whether the page it belongs on holds it.
struct MarkerFinding {
  std::string key;       // its setup.ini key, UTF-8 ("列表开始")
  CheckPage page = CheckPage::kList;  // where it was looked for
  bool found = false;    // for an end marker: found after its start marker, or
                         // anywhere when that is missing
  // A next-page marker: looked for, not demanded (a list of one page, a
  // chapter of one page have no next link), so not finding it is a
  // warning, never a failure.
  bool optional = false;
  // For a chapter's next-page marker: the list places of the chapters it
  // was looked for on, in order.
  std::vector<size_t> lookedAt;
};

// Where a check stopped short of its end.
enum class CheckStop {
  kNone,           // every step ran
  kInterrupted,
  kListFailed,     // no list page
  kPatternBroken,  // the chapter link pattern does not compile
  kNoSample,       // the list has no chapter of the sample's place
  kSampleFailed,   // the sample chapter could not be fetched
};

// A reason a check did not pass.
struct CheckFailure {
  enum class Kind {
    kMarkerMissing,  // marker `key` is not on `page`
    kEmptyTitle,     // the sample's title came out empty
    kEmptyBody,      // the sample's body came out empty
    kStopped,        // the check stopped short: `stop`
  };
  Kind kind = Kind::kStopped;
  std::string key;  // kMarkerMissing (UTF-8)
  CheckPage page = CheckPage::kList;
  CheckStop stop = CheckStop::kNone;
  bool operator==(const CheckFailure& other) const {
    return kind == other.kind && key == other.key && page == other.page && stop == other.stop;
  }
};

struct RuleCheck {
  CheckStop stop = CheckStop::kNone;
  // kListFailed, kSampleFailed: the page that could not be had, the list
  // page or the sample's first page, or (`failedFurtherPage`) one of their
  // further pages, and why.
  std::string failedAddress;  // UTF-8
  bool failedFurtherPage = false;
  PageFailure failedPage;
  // kPatternBroken: the regular-expression library's account of why the
  // chapter link markers make no pattern that works (ASCII English), as
  // the window shows it.
  std::string patternError;

  // The rules' 网站编码 (GBK), and whether it reads the site otherwise than
  // its text suggests (EncodingTextMisleads).
  std::string encodingText;
  bool encodingMisleads = false;
  // The keys of section 配置文件 the rules file lacks, whose window defaults
  // the check used (UTF-8 names).
  std::vector<std::string> defaultedKeys;

  // Step 1: the list page(s).
  std::string listAddress;       // as the rules give it (UTF-8)
  std::string finalListAddress;  // where redirects led (UTF-8)
  long listStatus = 0;
  size_t listBytes = 0;
  SiteEncoding listEncoding = SiteEncoding::kGbk;
  CharsetClue listClue = CharsetClue::kContent;  // only for EncodingChoice::kAuto
  bool otherEncodingReadsCleaner = false;
  bool listPaged = false;  // the paging rules name the list's next page
  std::vector<std::string> listPages;  // addresses followed (UTF-8), first included
  ChainEnd listEnd = ChainEnd::kNoNextLink;

  // Steps 2 and 3: the list region and its links.
  size_t regionBytes = 0;
  LinkAnalysis links;  // as the scan finds them; addresses in GBK
  size_t addressGroup = 0;  // [净化] 地址分组 the addresses were taken from, 0 for none
  // The chapter list as the book has it (duplicates left out by 去重),
  // addresses in GBK: the sample's place counts in it.
  std::vector<std::string> chapters;
  struct Dropped {
    size_t scanPlace;  // the link left out, among all links
    size_t keptPlace;  // the place in `chapters` that stays
  };
  std::vector<Dropped> dropped;
  std::vector<std::string> volumes;  // names (lossless GBK), in order
  // The book's information on the list page ([书籍]), lossless GBK.
  std::string author, description, coverAddress;
  std::string status;     // the novel's status ("" when none was cut)
  bool finished = false;  // whether `status` says the novel is finished

  // Step 4: the sample chapter.
  size_t sample = 1;
  std::string sampleAddress;  // UTF-8
  long sampleStatus = 0;
  size_t sampleBytes = 0;
  SiteEncoding sampleEncoding = SiteEncoding::kGbk;
  bool chapterPaged = false;
  std::vector<std::string> chapterPages;  // addresses followed (UTF-8)
  ChainEnd chapterEnd = ChainEnd::kNoNextLink;
  // The sample's first page as it was fetched, in lossless GBK, for a
  // front end that shows the source beside what the markers cut from it.
  std::string samplePage;
  std::string title;  // as cut, lossless GBK
  std::string body;   // as cut and cleaned, pages joined, lossless GBK
  // The same after the rules of [净化], with the lines 删除行 took out.
  std::string cleanTitle, cleanBody;
  std::vector<std::string> removedLines;
  bool cleanupSet = false;   // any key of [净化] shapes the text
  // Whether [净化] takes the sample for a placeholder, and why: the phrase
  // of 占位文字 it holds (lossless GBK), or its characters against 最少字数.
  Placeholder placeholderKind = Placeholder::kNone;
  std::string placeholderPhrase;
  size_t placeholderCharacters = 0, minimumCharacters = 0;
  TextWarnings warnings;

  std::vector<MarkerFinding> markers;
  // Addresses a marker pair cut that hold quotes, blanks or markup: the
  // markers took more (or less) than the address. The first of each kind.
  enum class AddressKind { kChapterLink, kCover, kListNextPage, kChapterNextPage };
  struct OddAddress {
    AddressKind kind;
    std::string address;  // UTF-8
  };
  std::vector<OddAddress> oddAddresses;
  // Of the chapters whose first page the check fetched (the sample, and the
  // others looked at for a next-page link), how many lack a title marker.
  size_t titlesMissing = 0;
  size_t chaptersLooked = 0;

  // Why the check did not pass, in this order: each marker not found but
  // the optional ones, then the stop, or (when every step ran) an empty
  // title and an empty body that no missing marker explains. Empty when
  // it passed.
  std::vector<CheckFailure> failures() const;
  // True when every step ran, every marker was found, and the sample has a
  // title and a body.
  bool passed() const { return failures().empty(); }
  // Whether the sample's text warnings (`warnings`) speak: only a check
  // that ran every step cut a sample to warn about.
  bool warningsApply() const { return stop == CheckStop::kNone; }
};

// Runs the check through `session` with the sample chapter of place
// `sample` (1-based). A chapter next-page link is looked for on the
// sample and, until one is found, on the first pages of up to four
// chapters after it; a list next-page link on every list page. Never
// throws. With `memory` (the pages of a suggestion, say) every page is
// asked of it, so the pages it holds are not fetched again, and the
// chapters after the sample are looked at only where it holds their
// first page: a check that follows a suggestion fetches nothing the
// suggestion did not.
RuleCheck CheckRules(const SerialRules& rules, EncodingChoice encoding, size_t sample,
                     FetchSession& session, const std::atomic<bool>& cancel,
                     PageMemory* memory = nullptr);

}  // namespace pagewick

#endif  // PAGEWICK_DOWNLOAD_RULE_CHECK_H_
