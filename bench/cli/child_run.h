// How the companion's benchmarks run a program and measure it: wall time,
// peak memory and CPU of a child process, and a folder of their own.
#ifndef PAGEWICK_BENCH_CLI_CHILD_RUN_H_
#define PAGEWICK_BENCH_CLI_CHILD_RUN_H_

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace pagewick {

struct ChildRun {
  double seconds = -1;
  long maxRssKb = 0;
  int exitCode = -1;
  double cpuSeconds = 0;  // user + sys of the child and of what it waited for
  // Just before the child was made and just after it was reaped.
  std::chrono::steady_clock::time_point started, ended;
};

// Runs `args` (looked up in PATH) and waits for it. With `quiet`, its
// output goes to /dev/null.
inline ChildRun RunChild(std::vector<std::string> args, bool quiet = false) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ChildRun run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  const auto start = std::chrono::steady_clock::now();
  run.started = start;
  pid_t pid;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.ended = std::chrono::steady_clock::now();
  run.seconds = std::chrono::duration<double>(run.ended - start).count();
  run.maxRssKb = usage.ru_maxrss;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                   usage.ru_stime.tv_usec / 1e6;
  return run;
}

// A new folder below /tmp; aborts when none can be made.
inline std::string MakeBenchFolder() {
  std::string pattern = "/tmp/pagewick-cli-bench-XXXXXX";
  if (!::mkdtemp(pattern.data())) std::abort();
  return pattern;
}

}  // namespace pagewick

#endif  // PAGEWICK_BENCH_CLI_CHILD_RUN_H_
