// The two commands of pagewick-cli. Each returns the program's exit code.
#ifndef PAGEWICK_CLI_COMMANDS_H_
#define PAGEWICK_CLI_COMMANDS_H_

#include <atomic>
#include <cstdio>

#include "cli/cli_options.h"

namespace pagewick {

// Downloads the novel the rules describe and writes it (see the man page).
// `interrupted` is set by the SIGINT handler; JSON events go to `out`,
// everything else to `err`.
int RunDownload(const CliOptions& options, const std::atomic<bool>& interrupted,
                std::FILE* out, std::FILE* err);

// Runs the four rule tests and prints the report to `out`.
int RunCheck(const CliOptions& options, const std::atomic<bool>& interrupted,
             std::FILE* out, std::FILE* err);

}  // namespace pagewick

#endif  // PAGEWICK_CLI_COMMANDS_H_
