// Where the running program lives.
#ifndef PAGEWICK_BASE_PROGRAM_FOLDER_H_
#define PAGEWICK_BASE_PROGRAM_FOLDER_H_

#include <string>

namespace pagewick {

// The folder of the running executable, ending in "/", as the file system
// spells it (UTF-8 bytes). setup.ini and the novel files live there; the
// working directory plays no part. Falls back to "./" if the system cannot
// tell.
std::string ProgramFolder();

}  // namespace pagewick

#endif  // PAGEWICK_BASE_PROGRAM_FOLDER_H_
