#include "support/epubcheck.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>

#include "support/file_bytes.h"

namespace pagewick {

std::string EpubCheck(const std::string& path, bool* skipped) {
  const std::string program = "/usr/bin/epubcheck";
  *skipped = ::access(program.c_str(), R_OK) != 0;
  if (*skipped) return "";
  // The program is a link to a jar, which runs directly only where
  // binfmt_misc knows jars. Quick start-up settings: the check is short,
  // the JIT's later tiers would never pay off.
  char real[PATH_MAX];
  std::string command = "'" + program + "'";
  if (::realpath(program.c_str(), real) != nullptr) {
    command = std::string("java -XX:TieredStopAtLevel=1 -XX:+UseSerialGC -jar '") + real + "'";
  }
  const std::string report = path + ".report";
  const int status = std::system((command + " '" + path + "' > '" + report + "' 2>&1").c_str());
  const std::string text = ReadFileBytes(report);
  const bool clean = status == 0 && text.find("No errors or warnings detected") != std::string::npos &&
                     text.find("WARNING") == std::string::npos &&
                     text.find("ERROR") == std::string::npos;
  return clean ? "" : "exit status " + std::to_string(status) + "\n" + text;
}

}  // namespace pagewick
