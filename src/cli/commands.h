// The commands of pagewick-cli. Each returns the program's exit code.
// `interrupted` is set by the SIGINT handler; JSON and listings go to `out`,
// progress and summaries to `err` (see the man page).
#ifndef PAGEWICK_CLI_COMMANDS_H_
#define PAGEWICK_CLI_COMMANDS_H_

#include <atomic>
#include <cstdio>

#include "cli/cli_options.h"

namespace pagewick {

// Downloads the novel the rules describe and writes it.
int RunDownload(const CliOptions& options, const std::atomic<bool>& interrupted,
                std::FILE* out, std::FILE* err);

// Runs the four rule tests (of a setup.ini, or of a site of the library)
// and prints the report to `out`.
int RunCheck(const CliOptions& options, const std::atomic<bool>& interrupted,
             std::FILE* out, std::FILE* err);

// The library: add a novel after its rules pass the check; list the
// novels; update them (refetch: one novel's chapters again); remove one;
// list the sites.
int RunAdd(const CliOptions& options, const std::atomic<bool>& interrupted, std::FILE* out,
           std::FILE* err);
int RunList(const CliOptions& options, std::FILE* out, std::FILE* err);
int RunUpdate(const CliOptions& options, const std::atomic<bool>& interrupted, std::FILE* out,
              std::FILE* err);
int RunRemove(const CliOptions& options, std::FILE* out, std::FILE* err);
int RunSites(const CliOptions& options, std::FILE* out, std::FILE* err);
// move NAME LIST_URL and sites move OLD_HOST NEW_HOST.
int RunMove(const CliOptions& options, std::FILE* out, std::FILE* err);
// schedule daily|hourly|off: the systemd user timer of `update`.
int RunSchedule(const CliOptions& options, std::FILE* out, std::FILE* err);

// Writes rules found on a novel's pages (suggest), then runs the check on
// the file written and prints its report.
int RunSuggest(const CliOptions& options, const std::atomic<bool>& interrupted, std::FILE* out,
               std::FILE* err);

}  // namespace pagewick

#endif  // PAGEWICK_CLI_COMMANDS_H_
