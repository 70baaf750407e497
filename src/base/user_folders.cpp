/*
 * Works out the per-user data and state folders as strings, and makes a folder path one level at a
 * time. The overloads without arguments pass this process's environment to the ones that take it,
 * so the rule itself depends on its arguments alone. A path from here may not exist yet;
 * CreateFolders has to run before something is written there.
 */
#include "base/user_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "base/failure.h"
#include "base/file_system.h"
#include "base/lossless_gbk.h"

namespace pagewick {

namespace {

// <base>/pagewick/ when `base` (an XDG variable) is an absolute path, else
// <home>/<fallback>/pagewick/: a relative XDG variable is invalid and
// ignored.
std::string PagewickFolder(const HomeEnvironment& environment, const std::string& base,
                           const char* fallback) {
  if (!base.empty() && base[0] == '/') {
    // "/data//" gives "/data/pagewick/". The trimming stops at one character, so a base of "/"
    // survives it and is then replaced by nothing, which gives "/pagewick/" and not "//pagewick/".
    std::string folder = base;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return (folder == "/" ? "" : folder) + "/pagewick/";
  }
  std::string home = environment.home;
  while (!home.empty() && home.back() == '/') home.pop_back();
  return home + "/" + fallback + "/pagewick/";
}

// An unset variable and an empty one both give "", which PagewickFolder answers with the fallback.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

std::string UserDataFolder(const HomeEnvironment& environment, const std::string& dataHome) {
  return PagewickFolder(environment, dataHome, ".local/share");
}

std::string UserDataFolder() { return UserDataFolder(ThisEnvironment(), Variable("XDG_DATA_HOME")); }

std::string UserStateFolder(const HomeEnvironment& environment, const std::string& stateHome) {
  return PagewickFolder(environment, stateHome, ".local/state");
}

std::string UserStateFolder() {
  return UserStateFolder(ThisEnvironment(), Variable("XDG_STATE_HOME"));
}

void CreateFolders(const std::string& folder, mode_t mode) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  // The search starts at 1 to skip the root's slash: "/a/b/" tries "/a", then "/a/b".
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), mode) == 0) continue;
    // Saved at once, because the stat below may overwrite errno.
    const int error = errno;
    struct stat info;
    if (::stat(part.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    // Something that is no folder stands in the way: say so, not "exists".
    throw Failure("Cannot create the folder " + Utf8ToLosslessGbk(part) + ": " +
                  Utf8ToLosslessGbk(SystemErrorText(error == EEXIST ? ENOTDIR : error)));
  }
}

}  // namespace pagewick
