// The shelf's words for how an update ended (SummarizeUpdate), for its
// summary line and the desktop notification.
#ifndef PAGEWICK_SHELF_SUMMARY_TEXT_H_
#define PAGEWICK_SHELF_SUMMARY_TEXT_H_

#include <QString>

#include <cstddef>

#include "library/library_update.h"

namespace pagewick {

// The novels with new chapters a summary line names before "等": a line
// that named a thousand would fill the window.
inline constexpr size_t kSummaryNames = 5;

// "5 部小说中有 3 部有新章节：甲 +3，乙 +1，丙 +8", or "5 部小说都没有新章节";
// past `shownNames` novels the list ends with "等".
QString NewChaptersText(const UpdateSummary& summary, size_t shownNames = kSummaryNames);

// The whole summary on one line: NewChaptersText, then each failed site
// with its novels and why, each novel that fell short and why, the notes,
// and what a stop left undone, "；" between them. A busy or refused update
// says only why nothing was done.
QString SummaryText(const UpdateSummary& summary, size_t shownNames = kSummaryNames);

// The engine's and the system's own texts behind the summary (English), one
// a line, for a tooltip; "" when there are none.
QString SummaryDetails(const UpdateSummary& summary);

// Whether the summary names a failure.
bool HasFailures(const UpdateSummary& summary);

}  // namespace pagewick

#endif  // PAGEWICK_SHELF_SUMMARY_TEXT_H_
