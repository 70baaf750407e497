// Runs the pagewick-cli program built beside the tests as a child process,
// bounded in time.
#ifndef PAGEWICK_TESTS_CLI_CLI_PROCESS_H_
#define PAGEWICK_TESTS_CLI_CLI_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace pagewick {

struct CliRun {
  int exitCode = -1;  // -1 when killed for running too long
  std::string out;    // everything on stdout
  std::string err;    // everything on stderr
};

// Runs pagewick-cli with `args` in `workDir`. `watch` is called with the
// child's pid and the stdout read so far whenever more arrives (a test uses
// it to send SIGINT at a chosen moment). The child is killed after `limit`.
CliRun RunCli(const std::vector<std::string>& args, const std::string& workDir,
              std::chrono::milliseconds limit = std::chrono::seconds(60),
              const std::function<void(pid_t, const std::string&)>& watch = {});

// How RunCliFrom starts the program, beyond RunCli's way.
struct CliStart {
  std::string program;                   // "" for the pagewick-cli built beside the tests
  std::vector<std::string> environment;  // "NAME=value", set on top of this process's
};

// RunCli, with the program and environment of `start`.
CliRun RunCliFrom(const CliStart& start, const std::vector<std::string>& args,
                  const std::string& workDir,
                  std::chrono::milliseconds limit = std::chrono::seconds(60));

// A copy of the built pagewick-cli alone in a new folder, so that the
// setup.ini it looks for beside itself is one the test controls.
std::string CopyOfCli();

// Runs pagewick-cli with `args` in `workDir` on a pseudo-terminal (stdin,
// stdout and stderr) and returns everything it wrote there in out.
CliRun RunCliOnTerminal(const std::vector<std::string>& args, const std::string& workDir,
                        std::chrono::milliseconds limit = std::chrono::seconds(60));

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_CLI_CLI_PROCESS_H_
