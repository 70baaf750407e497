// The shelf's words for what the engine reports as values: wholly Chinese,
// naming the shelf's own actions, never an option of the companion. The
// transfer library's or the system's own English text is only ever a
// detail (a tooltip), never the row, the summary or the notification.
#ifndef PAGEWICK_SHELF_OUTCOME_TEXT_H_
#define PAGEWICK_SHELF_OUTCOME_TEXT_H_

#include <QString>

#include "download/download_policy.h"
#include "download/rule_check.h"
#include "download/rule_suggestion.h"
#include "download/update_remark.h"
#include "library/add_novel.h"
#include "library/library_update.h"
#include "library/move_novel.h"
#include "library/remove_novel.h"
#include "rules/page_chain.h"
#include "rules/rule_finder.h"

namespace pagewick {

QString PageFailureText(const PageFailure& failure);
QString ListFailureText(const ListFailure& failure);
QString RemarkText(const UpdateRemark& remark);
QString ShortfallText(const NovelShortfall& why);
// The English the engine or the system gave with `why`, "" when none.
QString ShortfallDetail(const NovelShortfall& why);

// Why a novel was not added, naming the add dialog's fields, without the
// library's or the system's own text (its detail).
QString AddRefusalText(const AddRefusal& why);

// Why a removal or a move did not happen, without the store's, the
// library's or the system's own text (their detail, for a tooltip).
QString RemoveRefusalText(const RemoveResult& result);
QString MoveRefusalText(const MoveRefusal& why);

// A note of a removal, without the store's or the system's text (its
// detail).
QString RemoveNoteText(const RemoveNote& note);

QString CheckPageName(CheckPage page);
// A reason the check did not pass; a stop on a page says why the page
// could not be had (`check.failedPage`).
QString CheckFailureText(const CheckFailure& failure, const RuleCheck& check);
QString ChainEndWords(ChainEnd end);

// --- Rules: checking and suggesting them, the site encoding they name.

// What the 网站编码 text `gbkText` makes of a site when it misleads
// (EncodingTextMisleads).
QString EncodingTextWarningText(const std::string& gbkText);
// The English the engine or the system gave with a check's stop (the
// page's transfer text, the pattern's error), "" when none.
QString CheckStopDetail(const RuleCheck& check);
// Why [净化] takes the sample for a placeholder; "" when it does not.
QString PlaceholderText(const RuleCheck& check);
// The fetch settings could not be set up (a CA file that cannot be read,
// ...): the system's text is its detail.
QString FetchSetupText();
// A part of the rules 自动识别 did not find.
QString MissingRuleText(MissingRule missing);
// Why a suggestion stopped short; "" for kNone and kDeclined. Its detail
// is the list page's `listFailure.detail`.
QString SuggestionStopText(const Suggestion& suggestion);
// A script conversion (an OpenCC configuration name, "s2t") in words, the
// direction and the variant: "简体→繁体". A name the shelf has no words
// for stands as it is.
QString ConversionText(const std::string& configuration);

}  // namespace pagewick

#endif  // PAGEWICK_SHELF_OUTCOME_TEXT_H_
