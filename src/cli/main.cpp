// pagewick-cli: the window's rules on the command line.
#include <signal.h>

#include <atomic>
#include <cstdio>

#include "cli/cli_options.h"
#include "cli/commands.h"

namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnInterrupt(int) { interrupted.store(true); }

}  // namespace

int main(int argc, char** argv) {
  pagewick::CliOptions options;
  if (auto code = pagewick::ParseCommandLine(argc, argv, &options)) return *code;
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  return options.command == pagewick::CliCommand::kCheck
             ? pagewick::RunCheck(options, interrupted, stdout, stderr)
             : pagewick::RunDownload(options, interrupted, stdout, stderr);
}
