// pagewick-cli: the window's rules on the command line.
#include <malloc.h>
#include <signal.h>

#include <atomic>
#include <cstdio>

#include "cli/cli_options.h"
#include "cli/commands.h"

namespace {

// Shared by both signals and not cleared here, so a request to stop holds until the process ends.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// Only stores the flag, because little else is allowed in a signal handler; the commands that are
// given the flag do the actual stopping.
void OnInterrupt(int) { interrupted.store(true); }

}  // namespace

int main(int argc, char** argv) {
  // A download makes and frees pages of tens of KB on several threads at
  // once. glibc gives a heap's free top back to the system once 128 KB lie
  // there, and on a thread's heap each give-back is an madvise that makes
  // every core running the process flush its TLB. Measured on 2,000 pages
  // of 25 KB, keeping up to 16 MB costs 2 MB of peak memory and saves about
  // 6 % of the CPU.
  mallopt(M_TRIM_THRESHOLD, 16 << 20);
  pagewick::CliOptions options;
  if (auto code = pagewick::ParseCommandLine(argc, argv, &options)) return *code;
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  using pagewick::CliCommand;
  switch (options.command) {
    case CliCommand::kCheck: return pagewick::RunCheck(options, interrupted, stdout, stderr);
    case CliCommand::kDownload: return pagewick::RunDownload(options, interrupted, stdout, stderr);
    case CliCommand::kAdd: return pagewick::RunAdd(options, interrupted, stdout, stderr);
    case CliCommand::kList: return pagewick::RunList(options, stdout, stderr);
    case CliCommand::kUpdate:
    case CliCommand::kRefetch: return pagewick::RunUpdate(options, interrupted, stdout, stderr);
    case CliCommand::kRemove: return pagewick::RunRemove(options, stdout, stderr);
    case CliCommand::kMove:
    case CliCommand::kSitesMove: return pagewick::RunMove(options, stdout, stderr);
    case CliCommand::kSchedule: return pagewick::RunSchedule(options, stdout, stderr);
    case CliCommand::kSites: return pagewick::RunSites(options, stdout, stderr);
    case CliCommand::kSuggest: return pagewick::RunSuggest(options, interrupted, stdout, stderr);
  }
  return pagewick::kExitUsage;
}
