// Debian's epubcheck, run on a book the tests wrote.
#ifndef PAGEWICK_TESTS_SUPPORT_EPUBCHECK_H_
#define PAGEWICK_TESTS_SUPPORT_EPUBCHECK_H_

#include <string>

namespace pagewick {

// Runs epubcheck on `path`: "" when it reports no error and no warning,
// else its report with its exit status. Sets *skipped (and returns "")
// when epubcheck is not installed.
std::string EpubCheck(const std::string& path, bool* skipped);

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_EPUBCHECK_H_
