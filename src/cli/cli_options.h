// The command line of pagewick-cli.
#ifndef PAGEWICK_CLI_CLI_OPTIONS_H_
#define PAGEWICK_CLI_CLI_OPTIONS_H_

#include <chrono>
#include <optional>
#include <string>

#include "download/parallel_download.h"
#include "fetch/curl_client.h"

namespace pagewick {

enum class CliCommand { kCheck, kDownload };
enum class OutputFormat { kTxt, kTxtUtf8, kEpub };
// kRules: the site encoding stored in the rules file.
enum class EncodingChoice { kRules, kUtf8, kGbk, kAuto };

struct CliOptions {
  CliCommand command = CliCommand::kDownload;
  std::string rulesFile;   // "" = the window's setup.ini
  std::string outputFile;  // "" = ./<novel name>.txt (.epub for epub)
  std::string stateFile;   // "" = DefaultChapterStorePath(list address)
  size_t refresh = 0;      // fetch the last N listed chapters again
  bool fresh = false;      // fetch every chapter again, whatever is stored
  bool keepPages = false;  // store the pages each chapter was made of
  OutputFormat format = OutputFormat::kTxt;
  EncodingChoice encoding = EncodingChoice::kRules;
  bool json = false;
  bool quiet = false;
  int sample = 1;  // check: which chapter to try, 1-based
  HttpOptions http;
  DownloadPolicy policy;
};

// Exit codes of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitListFailed = 3;
inline constexpr int kExitInterrupted = 130;

// Parses argv into *options. Returns an exit code when the program is to end
// now (--help and --version print to stdout and give 0; bad usage prints
// the reason and a hint to stderr and gives 2), nothing when it is to run.
std::optional<int> ParseCommandLine(int argc, const char* const* argv, CliOptions* options);

}  // namespace pagewick

#endif  // PAGEWICK_CLI_CLI_OPTIONS_H_
