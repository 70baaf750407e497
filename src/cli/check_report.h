// The report of a rule check, as check and add print it.
#ifndef PAGEWICK_CLI_CHECK_REPORT_H_
#define PAGEWICK_CLI_CHECK_REPORT_H_

#include <cstdio>

#include "download/rule_check.h"

namespace pagewick {

// Prints what each step of `check` found to `out` (UTF-8), ending with "OK"
// or "FAILED" when the check ran to its end, and returns check's exit code:
// 0 passed, 1 failed, 2 a broken pattern, 3 no list page, 130 interrupted.
int PrintCheckReport(const RuleCheck& check, EncodingChoice encoding, std::FILE* out);

}  // namespace pagewick

#endif  // PAGEWICK_CLI_CHECK_REPORT_H_
