#include "base/user_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "base/failure.h"
#include "base/file_system.h"
#include "base/lossless_gbk.h"

namespace pagewick {

std::string UserDataFolder(const HomeEnvironment& environment, const std::string& dataHome) {
  if (!dataHome.empty() && dataHome[0] == '/') {
    std::string folder = dataHome;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return (folder == "/" ? "" : folder) + "/pagewick/";
  }
  std::string home = environment.home;
  while (!home.empty() && home.back() == '/') home.pop_back();
  return home + "/.local/share/pagewick/";
}

std::string UserDataFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  return UserDataFolder(ThisEnvironment(), dataHome != nullptr ? dataHome : "");
}

void CreateFolders(const std::string& folder, mode_t mode) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), mode) == 0) continue;
    const int error = errno;
    struct stat info;
    if (::stat(part.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    throw Failure("Cannot create the folder " + Utf8ToLosslessGbk(part) + ": " +
                  Utf8ToLosslessGbk(SystemErrorText(error)));
  }
}

}  // namespace pagewick
