// Where the running program lives, and where it keeps its files.
#ifndef PAGEWICK_BASE_PROGRAM_FOLDER_H_
#define PAGEWICK_BASE_PROGRAM_FOLDER_H_

#include <functional>
#include <string>

namespace pagewick {

// The folder of the running executable, ending in "/", as the file system
// spells it (UTF-8 bytes). The working directory plays no part. Falls back
// to "./" if the system cannot tell.
std::string ProgramFolder();

// Where the window keeps setup.ini and the novel files. Paths are UTF-8
// file-system bytes.
struct ProgramHome {
  std::string settingsFile;     // full path of setup.ini
  std::string novelFolder;      // folder for novel files, ending in "/"
  std::string shippedSettings;  // setup.ini beside the executable to read on first start when
                                // settingsFile does not exist yet; empty when not used
};

// The portable home: setup.ini and the novel files in `folder` (ending in
// "/"), nothing shipped.
ProgramHome HomeIn(const std::string& folder);

// What FindProgramHome looks at; tests pass their own.
struct HomeEnvironment {
  std::string programFolder;  // ending in "/"
  std::string home;           // $HOME
  std::string configHome;     // $XDG_CONFIG_HOME, empty when unset
  // True when this process may create and replace files in the folder.
  std::function<bool(const std::string& folder)> mayWrite;
};

// The environment of this process: ProgramFolder(), $HOME (or the password
// database's home), $XDG_CONFIG_HOME, and the system's own answer to
// whether a folder may be written (access with the effective ids).
HomeEnvironment ThisEnvironment();

// The user's configuration folder, ending in "/": $XDG_CONFIG_HOME when it
// is an absolute path, ~/.config/ otherwise. Creates nothing.
std::string UserConfigFolder(const HomeEnvironment& environment);

// The user's download folder, ending in "/": as <config>/user-dirs.dirs
// names it (XDG_DOWNLOAD_DIR, "$HOME/..." or an absolute path), ~/Downloads/
// when it names none. Creates nothing.
std::string UserDownloadFolder(const HomeEnvironment& environment);

// The program folder when the program may write there, as a portable copy
// keeps everything beside itself, unless that folder lies in /usr, /opt,
// /bin or /sbin. Otherwise (an installed program, whoever runs it):
// <config>/pagewick/setup.ini, where <config> is UserConfigFolder, and
// UserDownloadFolder for the novel files. Creates both folders when
// they are missing (failures are left to the writes that follow). When that
// setup.ini does not exist yet and one stands beside the executable, names
// it in shippedSettings. Never fails.
ProgramHome FindProgramHome(const HomeEnvironment& environment);
ProgramHome FindProgramHome();

}  // namespace pagewick

#endif  // PAGEWICK_BASE_PROGRAM_FOLDER_H_
