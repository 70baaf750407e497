// A home folder of a test's own for the programs it runs: HOME and the XDG
// data and config folders point into it while the object lives, and the
// programs of later tests see the environment they had.
#ifndef PAGEWICK_TESTS_SUPPORT_SCOPED_HOME_H_
#define PAGEWICK_TESTS_SUPPORT_SCOPED_HOME_H_

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pagewick {

class ScopedHome {
 public:
  explicit ScopedHome(const std::string& home) {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  }
  ~ScopedHome() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_SCOPED_HOME_H_
