// The failure report: what the user sees when a failure ends a handler.
#ifndef PAGEWICK_APP_FAILURE_REPORT_H_
#define PAGEWICK_APP_FAILURE_REPORT_H_

#include <string>
#include <string_view>

namespace pagewick {

// The message as the report shows it: "." is appended unless the message is
// empty or its last character (a GBK double-byte character counts as one),
// taken as a string, is not greater than "." in unsigned byte order.
std::string FailureReportText(std::string_view message);

// Shows `text` (GBK) in a modal critical message box with one OK button and
// the application title as caption; returns when OK is pressed.
void ShowFailureBox(std::string_view text);

}  // namespace pagewick

#endif  // PAGEWICK_APP_FAILURE_REPORT_H_
