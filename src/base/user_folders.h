// The user's own folders beside those of program_folder.h: where the
// program keeps data (the library) and state (the chapter stores) that are
// neither settings nor books, by one rule for the home folder
// (HomeEnvironment), and the making of a folder path with a message when it
// cannot be made.
#ifndef PAGEWICK_BASE_USER_FOLDERS_H_
#define PAGEWICK_BASE_USER_FOLDERS_H_

#include <sys/types.h>

#include <string>

#include "base/program_folder.h"

namespace pagewick {

// Pagewick's data folder, ending in "/": <dataHome>/pagewick/ when
// `dataHome` ($XDG_DATA_HOME) is an absolute path, else
// <home>/.local/share/pagewick/ (a relative $XDG_DATA_HOME is invalid and
// ignored). Creates nothing.
std::string UserDataFolder(const HomeEnvironment& environment, const std::string& dataHome);

// The same for this process's environment.
std::string UserDataFolder();

// Pagewick's state folder, ending in "/": <stateHome>/pagewick/ when
// `stateHome` ($XDG_STATE_HOME) is an absolute path, else
// <home>/.local/state/pagewick/. Creates nothing.
std::string UserStateFolder(const HomeEnvironment& environment, const std::string& stateHome);

// The same for this process's environment.
std::string UserStateFolder();

// Creates `folder` (a path; a trailing "/" allowed) and every missing
// folder above it, each new one with `mode` less the umask. Throws
// Failure("Cannot create the folder <the first one that failed>: <the
// system's text>"); a folder that exists already is fine.
void CreateFolders(const std::string& folder, mode_t mode);

}  // namespace pagewick

#endif  // PAGEWICK_BASE_USER_FOLDERS_H_
