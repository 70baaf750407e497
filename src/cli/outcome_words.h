// The companion's words for what the engine reports as values: a page that
// could not be had, a remark on a book, why a novel fell short. English,
// UTF-8; each remedy names only options of the command that shows it.
#ifndef PAGEWICK_CLI_OUTCOME_WORDS_H_
#define PAGEWICK_CLI_OUTCOME_WORDS_H_

#include <string>
#include <string_view>

#include "download/download_policy.h"
#include "download/serial_update.h"
#include "download/update_remark.h"
#include "library/add_novel.h"
#include "library/library_update.h"
#include "library/move_novel.h"
#include "library/novel_shortfall.h"
#include "library/remove_novel.h"
#include "rules/page_chain.h"
#include "rules/rule_finder.h"

namespace pagewick {

// The command a text is for: `download` fetches chapters again with
// --fresh and --refresh N, `update` has no such option.
enum class WordingFor { kDownload, kUpdate };

// "connection failed: <the library's text>", "HTTP 404", ...
std::string PageFailureText(const PageFailure& failure);

// `reason` (the engine's text of a failure) and, for a refused certificate,
// how to make the companion trust a CA of one's own (--cacert).
std::string ShownReason(const std::string& reason, const PageFailure& why);

// Why a novel fell short, as a line of `list` says it after "the last
// update fell short: " (it names no option: `list` takes none that
// mends one). "" for kNone.
std::string ShortfallText(const NovelShortfall& why);

// Fetching, downloading and the library's update.

// PageFailureText and, for a refused certificate, how to make the companion
// trust a CA of one's own (--cacert).
std::string ShownPageFailure(const PageFailure& failure);

// "the list page <address> could not be fetched: HTTP 404", ...
std::string ListFailureText(const ListFailure& list);

// Why a chapter was not stored: the body marker its page `page` lacks, or
// the page that could not be had (ShownPageFailure), named when it was a
// further page of the chapter.
std::string ChapterFailureText(BodyMisfit misfit, size_t page, const PageFailure& why,
                               const std::string& pageAddress);

// The stable name of why a chapter was not stored, for a JSON event's
// "kind": "body-start-missing", "body-end-missing", or the page's failure
// (PageFailureKindName: "http-status", "tls", ...).
std::string ChapterFailureKind(BodyMisfit misfit, const PageFailure& why);

// Why a download or an update of a serial ended before writing its book
// (a list that could not be had, a store, a book), "" when it did not or
// when ListMisfitText says it.
std::string UpdateStopText(const UpdateResult& result);

// Why a novel of a library update fell short, as `update` prints it: a
// book kept rather than made shorter, a record that failed, and a refused
// certificate's --cacert said too. "" when it did not.
std::string NovelShortfallText(const NovelUpdate& update);
// The same for a kFailed or kSomeFailed remark of the summary.
std::string NovelShortfallText(const UpdateSummary::Remark& remark);

// Why a site of a library update failed, as `update` prints it.
std::string SiteFailureText(const NovelShortfall& why);

// Why a library update did nothing (kBusy, kRefused); "" otherwise.
std::string LibraryRefusalText(LibraryOutcome outcome, const std::vector<std::string>& unknownNames,
                               const std::string& detail);

// Why `add` did not add the novel; "" for kNone.
std::string AddRefusalText(const AddRefusal& why);

// Why `remove` did not remove the novel `name`; "" for kRemoved.
std::string RemoveRefusalText(const RemoveResult& result, const std::string& name);

// Why `move` or `sites move` did not move; "" for kMoved.
std::string MoveRefusalText(const MoveRefusal& why);

// A note of `remove` (without "note: ").
std::string RemoveNoteText(const RemoveNote& note);

// A remark as a note line (without "note: ").
std::string RemarkText(const UpdateRemark& remark, WordingFor command);

// --- Rules: checking and suggesting them, the site encoding they name.

// What the 网站编码 text `gbkText` makes of a site when it misleads
// (EncodingTextMisleads): read as UTF-8, though a GBK site wants gb2312.
std::string EncodingTextWarningText(std::string_view gbkText);

// Why a chain of further pages ended: "no next link", ...
const char* ChainEndText(ChainEnd end);

// A part of the rules a suggestion did not find: what it is ("a list of
// chapters") and the setup.ini keys it leaves empty ("列表开始, 列表结束").
struct MissingRuleWords {
  const char* part;
  const char* keys;
};
MissingRuleWords MissingWords(MissingRule missing);

}  // namespace pagewick

#endif  // PAGEWICK_CLI_OUTCOME_WORDS_H_
