// How pagewick-cli shows a rule check: a report to read, or one JSON
// object for scripts. Every text is UTF-8.
#ifndef PAGEWICK_CLI_CHECK_REPORT_H_
#define PAGEWICK_CLI_CHECK_REPORT_H_

#include <cstdio>
#include <string>

#include "download/rule_check.h"

namespace pagewick {

// The program's exit code for a check: 130 interrupted, 3 no list page, 2 a
// chapter link pattern that does not compile, 0 passed, 1 otherwise.
int CheckExitCode(const RuleCheck& check);

// A reason the check did not pass, in the report's words.
std::string CheckFailureText(const CheckFailure& failure);

// Prints the report of `check` to `out`, or with `quiet` only its last
// line ("OK", or "FAILED: " and why); `encoding` is the --encoding the check
// ran with.
void PrintCheckReport(const RuleCheck& check, EncodingChoice encoding, bool quiet, std::FILE* out);

// Prints `check` as one JSON object on one line to `out`, with the rules
// file it read and its exit code.
void PrintCheckJson(const RuleCheck& check, EncodingChoice encoding, const std::string& rulesFile,
                    std::FILE* out);

}  // namespace pagewick

#endif  // PAGEWICK_CLI_CHECK_REPORT_H_
