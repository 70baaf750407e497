// The shelf's words for how an update ended (SummarizeUpdate), for its
// summary line and the desktop notification.
#ifndef PAGEWICK_SHELF_SUMMARY_TEXT_H_
#define PAGEWICK_SHELF_SUMMARY_TEXT_H_

#include <QString>

#include "library/library_update.h"

namespace pagewick {

// "5 部小说中有 3 部有新章节：甲 +3，乙 +1，丙 +8", or "5 部小说都没有新章节".
QString NewChaptersText(const UpdateSummary& summary);

// The whole summary on one line: NewChaptersText, then each failed site
// with its novels and why, each novel that fell short and why, the notes,
// and what a stop left undone, "；" between them. A busy or refused update
// says only why nothing was done.
QString SummaryText(const UpdateSummary& summary);

// The engine's and the system's own texts behind the summary (English), one
// a line, for a tooltip; "" when there are none.
QString SummaryDetails(const UpdateSummary& summary);

// Whether the summary names a failure.
bool HasFailures(const UpdateSummary& summary);

}  // namespace pagewick

#endif  // PAGEWICK_SHELF_SUMMARY_TEXT_H_
