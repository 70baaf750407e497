// The loopback site of the companion's benchmarks: delayed_site.py serving
// a folder, every answer after a fixed delay.
#ifndef PAGEWICK_BENCH_CLI_DELAYED_SITE_H_
#define PAGEWICK_BENCH_CLI_DELAYED_SITE_H_

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace pagewick {

// The delaying server, stopped by its pid when this goes.
class DelayedSite {
 public:
  // `log`, when not empty, receives the path of every request, one a line;
  // `times`, when not empty, a line of times for every request answered
  // (see delayed_site.py).
  DelayedSite(const std::string& root, int delayMs, const std::string& log = "",
              const std::string& times = "") {
    int out[2];
    if (::pipe(out) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string script = PAGEWICK_BENCH_DIR "/delayed_site.py";
    std::string delay = std::to_string(delayMs);
    std::string rootCopy = root;
    std::string python = "python3";
    std::string logCopy = log;
    std::string timesCopy = times;
    std::vector<char*> argv = {python.data(), script.data(), rootCopy.data(), delay.data()};
    if (!log.empty() || !times.empty()) argv.push_back(logCopy.data());
    if (!times.empty()) argv.push_back(timesCopy.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char buffer[32] = {};
    const ssize_t n = ::read(out[0], buffer, sizeof buffer - 1);
    ::close(out[0]);
    port_ = n > 0 ? std::atoi(buffer) : 0;
    if (port_ == 0) std::abort();
  }
  ~DelayedSite() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace pagewick

#endif  // PAGEWICK_BENCH_CLI_DELAYED_SITE_H_
