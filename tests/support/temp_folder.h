// Temporary folders for tests, removed when the test program ends.
#ifndef PAGEWICK_TESTS_SUPPORT_TEMP_FOLDER_H_
#define PAGEWICK_TESTS_SUPPORT_TEMP_FOLDER_H_

#include <string>

namespace pagewick {

// A fresh empty folder below /tmp (no trailing "/"), removed with everything
// in it at the program's exit.
std::string MakeTempFolder();

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_TEMP_FOLDER_H_
