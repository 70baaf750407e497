#include "base/program_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "base/failure.h"
#include "base/user_folders.h"

namespace pagewick {

namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// CreateFolders, its failure left to the writes that follow.
void MakeFolders(const std::string& folder, mode_t mode) {
  try {
    CreateFolders(folder, mode);
  } catch (const Failure&) {
  }
}

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// The value of XDG_DOWNLOAD_DIR in a user-dirs.dirs file, as xdg-user-dirs
// writes it: XDG_DOWNLOAD_DIR="$HOME/Downloads" or an absolute path in
// double quotes, with "\" escaping the next character. Empty when the file
// names none or names something else (a relative path, a variable).
std::string DownloadFolderIn(const std::string& dirsFile, const std::string& home) {
  std::ifstream in(dirsFile, std::ios::binary);
  std::string line;
  std::string found;
  // The shell that reads the file keeps the last assignment.
  while (std::getline(in, line)) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos) continue;
    constexpr char kKey[] = "XDG_DOWNLOAD_DIR=\"";
    if (line.compare(i, sizeof(kKey) - 1, kKey) != 0) continue;
    i += sizeof(kKey) - 1;
    std::string value;
    bool closed = false;
    for (; i < line.size(); ++i) {
      if (line[i] == '"') {
        closed = true;
        break;
      }
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      value += line[i];
    }
    if (!closed) continue;
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
      found = home + value.substr(5);
    } else if (!value.empty() && value[0] == '/') {
      found = value;
    }
  }
  return found;
}

std::string HomeWithoutSlash(const HomeEnvironment& environment) {
  std::string home = environment.home;
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

// Folders of installed programs. Whoever may write there (root may write in
// /usr/bin) runs an installed program, not a portable copy, and its files
// do not belong beside the system's.
bool InSystemFolder(const std::string& folder) {
  for (const char* system : {"/usr/", "/opt/", "/bin/", "/sbin/"}) {
    if (folder.compare(0, std::strlen(system), system) == 0) return true;
  }
  return false;
}

}  // namespace

std::string ProgramFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return "./";
    if (static_cast<size_t>(n) < buffer.size()) {
      std::string path(buffer.data(), static_cast<size_t>(n));
      return path.substr(0, path.rfind('/') + 1);
    }
    buffer.resize(buffer.size() * 2);
  }
}

ProgramHome HomeIn(const std::string& folder) {
  return ProgramHome{folder + "setup.ini", folder, ""};
}

HomeEnvironment ThisEnvironment() {
  HomeEnvironment environment;
  environment.programFolder = ProgramFolder();
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    environment.home = home;
  } else if (const passwd* user = getpwuid(geteuid()); user != nullptr && user->pw_dir) {
    environment.home = user->pw_dir;
  }
  if (const char* config = std::getenv("XDG_CONFIG_HOME")) environment.configHome = config;
  environment.mayWrite = [](const std::string& folder) {
    // Mode bits alone do not tell: ask the system, as the later writes will.
    return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
  };
  return environment;
}

std::string UserConfigFolder(const HomeEnvironment& environment) {
  // A relative $XDG_CONFIG_HOME is invalid and to be ignored.
  return !environment.configHome.empty() && environment.configHome[0] == '/'
             ? WithSlash(environment.configHome)
             : HomeWithoutSlash(environment) + "/.config/";
}

std::string UserDownloadFolder(const HomeEnvironment& environment) {
  const std::string home = HomeWithoutSlash(environment);
  std::string downloads = DownloadFolderIn(UserConfigFolder(environment) + "user-dirs.dirs", home);
  if (downloads.empty()) downloads = home + "/Downloads";
  return WithSlash(downloads);
}

ProgramHome FindProgramHome(const HomeEnvironment& environment) {
  const std::string& program = environment.programFolder;
  if (!InSystemFolder(program) && environment.mayWrite(program)) return HomeIn(program);
  ProgramHome result;
  const std::string settingsFolder = UserConfigFolder(environment) + "pagewick/";
  // Settings are the user's own, as the base directory rules ask.
  MakeFolders(settingsFolder, 0700);
  result.settingsFile = settingsFolder + "setup.ini";
  result.novelFolder = UserDownloadFolder(environment);
  MakeFolders(result.novelFolder, 0777);
  const std::string shipped = program + "setup.ini";
  if (!Exists(result.settingsFile) && Exists(shipped)) result.shippedSettings = shipped;
  return result;
}

ProgramHome FindProgramHome() { return FindProgramHome(ThisEnvironment()); }

}  // namespace pagewick
