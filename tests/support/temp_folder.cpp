/*
 * One static list keeps each folder made here, and one exit handler deletes them.
 */
#include "support/temp_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace pagewick {

namespace {

std::vector<std::string>& TempFolders() {
  static std::vector<std::string> folders;
  return folders;
}

void RemoveTempFolders() {
  for (const std::string& folder : TempFolders()) {
    std::system(("rm -rf '" + folder + "'").c_str());
  }
}

}  // namespace

std::string MakeTempFolder() {
  std::string pattern = "/tmp/pagewick-test-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  // Calling TempFolders() first builds the list before atexit registers the handler, so the
  // handler runs before the list is destroyed.
  if (TempFolders().empty()) std::atexit(RemoveTempFolders);
  TempFolders().push_back(pattern);
  return pattern;
}

}  // namespace pagewick
