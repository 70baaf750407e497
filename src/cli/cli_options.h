// The command line of pagewick-cli.
#ifndef PAGEWICK_CLI_CLI_OPTIONS_H_
#define PAGEWICK_CLI_CLI_OPTIONS_H_

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "book/book_format.h"
#include "download/download_policy.h"
#include "download/serial_update.h"
#include "fetch/page_text.h"

namespace pagewick {

enum class CliCommand {
  kCheck, kDownload, kAdd, kList, kUpdate, kRefetch, kRemove, kSites, kMove, kSitesMove, kSchedule,
  kSuggest
};

struct CliOptions {
  CliCommand command = CliCommand::kDownload;
  std::string rulesFile;   // "" = the window's setup.ini
  std::string outputFile;  // "" = ./<novel name> + the format's ending
  UpdateRequest update;    // what to fetch, and the chapter store (--state)
  BookRequest book;        // format, layout, conversion; the path is outputFile
  bool json = false;
  bool quiet = false;
  size_t sample = 1;  // check: which chapter to try, 1-based
  FetchSettings fetch;
  // Whether -j and --delay were given: without them the pace comes from
  // the rules (a setup.ini's 节奏, a site's file).
  bool jobsGiven = false;
  bool delayGiven = false;
  // What -j and --delay gave, for RunPacing.
  PacingRules GivenPacing() const;
  // The fetch settings keeping the pace of a run with a site whose rules
  // say `site` (the command's own defaults where neither says).
  FetchSettings PacedFetch(const PacingRules& site) const;
  FetchSettings PacedFetch(const Pacing& site) const;

  // The library's commands.
  std::vector<std::string> names;  // update: the novels (every one when empty); refetch, remove: one
  std::string listAddress;         // add, move, suggest: LIST_URL
  std::string name;                // add: --name
  std::string site;                // check, suggest: --site; sites move: OLD_HOST
  std::string newSite;             // sites move: NEW_HOST
  bool allSites = false;           // sites: --all
  std::string schedule;            // schedule: daily, hourly or off
  bool notify = false;             // update: --notify
  bool finishedToo = false;        // update: --all (the finished, quiet novels too)
  bool keepStore = false;          // remove: --keep-store
  bool keepRemoved = false;        // add: --keep-removed
  bool force = false;              // suggest: --force
  bool dryRun = false;             // suggest --site: --dry-run
  size_t recheck = 0;              // update: --recheck N
  // refetch: the places of RANGE (last 0: to the end).
  size_t refetchFirst = 1;
  size_t refetchLast = 0;
};

// Exit codes of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitBusy = 2;  // another update of the library runs
inline constexpr int kExitListFailed = 3;
inline constexpr int kExitInterrupted = 130;

// Parses argv into *options. Returns an exit code when the program is to end
// now (--help and --version print to stdout and give 0; bad usage prints
// the reason and a hint to stderr and gives 2), nothing when it is to run.
std::optional<int> ParseCommandLine(int argc, const char* const* argv, CliOptions* options);

}  // namespace pagewick

#endif  // PAGEWICK_CLI_CLI_OPTIONS_H_
