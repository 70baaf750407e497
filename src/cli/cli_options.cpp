#include "cli/cli_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <string_view>
#include <vector>

namespace pagewick {

namespace {

std::chrono::milliseconds Seconds(double seconds) {
  return std::chrono::milliseconds(static_cast<long long>(std::llround(seconds * 1000)));
}

struct RawOptions {
  long long delayMs = 0;
  long long backoffMs = 500;
  double retryAfterCap = 60;
  double connectTimeout = 15;
  double idleTimeout = 30;
  int parallel = 4;
  std::string encoding;
  std::string format = "txt";
};

// Shows the option's value as `label` and its default in its description,
// so --help tells what an option left out means.
void WithDefault(CLI::Option* option, const char* label) {
  option->capture_default_str();
  option->option_text(label);
  option->description(option->get_description() + " (default " + option->get_default_str() + ")");
}

void AddCommonOptions(CLI::App* command, CliOptions* options, RawOptions* raw) {
  command->add_option("--rules", options->rulesFile,
                      "setup.ini to read the site rules from (default: the window's; see "
                      "SETUP.INI in man pagewick-cli)")
      ->option_text("FILE");
  command->add_option("--encoding", raw->encoding,
                      "auto decides from the response's charset, a <meta> charset, then whether "
                      "the page is valid UTF-8 (default: the rules' 网站编码)")
      ->check(CLI::IsMember({"utf-8", "gbk", "auto"}, CLI::ignore_case))
      ->option_text("utf-8|gbk|auto");
  command->add_option("--cacert", options->fetch.http.extraCaFile,
                      "PEM file of a CA to trust besides the system's")
      ->option_text("FILE");
  WithDefault(command
                  ->add_option("--delay", raw->delayMs,
                               "milliseconds between two request starts to one host")
                  ->check(CLI::Range(0LL, 3600000LL)),
              "MS");
  WithDefault(command
                  ->add_option("--retries", options->fetch.policy.retries,
                               "further tries of a failing page, 0 to 100")
                  ->check(CLI::Range(0, 100)),
              "N");
  WithDefault(command
                  ->add_option("--connect-timeout", raw->connectTimeout,
                               "seconds to wait for a connection")
                  ->check(CLI::Range(0.001, 3600.0)),
              "S");
  WithDefault(command
                  ->add_option("--idle-timeout", raw->idleTimeout,
                               "seconds a page may send nothing before it fails")
                  ->check(CLI::Range(0.001, 3600.0)),
              "S");
  command->add_option("--user-agent", options->fetch.http.userAgent,
                      "User-Agent header to send (default: a desktop browser's)")
      ->option_text("TEXT");
  command->add_flag("--json", options->json,
                    "JSON on stdout: download, one object per event; check, the report as one "
                    "object");
  command->add_flag("--quiet", options->quiet,
                    "print only the summary (check: only its verdict line)");
  // Shortened waits for tests; not shown in the help.
  command->add_option("--backoff", raw->backoffMs)->group("")->check(CLI::Range(0LL, 3600000LL));
  command->add_option("--retry-after-cap", raw->retryAfterCap)->group("")->check(CLI::Range(0.0, 86400.0));
}

// The optimal string alignment distance: edits of one character, a swap of
// two neighbours counting as one ("dowlnoad").
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// A first word that names no command is refused with the nearest command's
// name, when one is near, rather than CLI11's "not expected".
std::optional<int> RefuseUnknownCommand(CLI::App& app, int argc, const char* const* argv) {
  if (argc < 2 || argv[1][0] == '-') return std::nullopt;
  const std::string word = argv[1];
  std::string nearest;
  size_t best = 3;  // at most two edits away
  std::string names;
  for (const CLI::App* command : app.get_subcommands({})) {
    const std::string& name = command->get_name();
    if (name == word) return std::nullopt;
    names += (names.empty() ? "" : ", ") + name;
    const size_t distance = EditDistance(CLI::detail::to_lower(word), name);
    if (distance < best) {
      best = distance;
      nearest = name;
    }
  }
  std::cerr << "pagewick-cli: there is no command \"" << word << "\"";
  if (!nearest.empty()) {
    std::cerr << "; did you mean \"" << nearest << "\"?\n";
  } else {
    std::cerr << "; the commands are " << names << "\n";
  }
  std::cerr << "Run with --help for more information.\n";
  return kExitUsage;
}

}  // namespace

std::optional<int> ParseCommandLine(int argc, const char* const* argv, CliOptions* options) {
  CLI::App app{"Downloads a serialized novel chapter by chapter with the rules of the "
               "Pagewick window's setup.ini.",
               "pagewick-cli"};
  app.set_version_flag("--version", std::string("pagewick-cli ") + PAGEWICK_VERSION);
  app.require_subcommand(1);
  RawOptions raw;

  CLI::App* check = app.add_subcommand("check", "run the four rule tests and print a report");
  AddCommonOptions(check, options, &raw);
  WithDefault(check->add_option("--sample", options->sample, "the chapter to try, counted from 1")
                  ->check(CLI::PositiveNumber),
              "N");

  CLI::App* download = app.add_subcommand("download", "download every chapter into one file");
  AddCommonOptions(download, options, &raw);
  download->add_option("-o,--output", options->outputFile,
                       "file to write (default: ./<novel name>.txt, .utf8.txt for txt-utf8, "
                       ".epub for epub); - or /dev/stdout writes a txt book to stdout")
      ->option_text("FILE");
  WithDefault(download->add_option("-j,--jobs", raw.parallel, "pages in flight at once, 1 to 64")
                  ->check(CLI::Range(1, 64)),
              "N");
  download->add_option("--state", options->update.storePath,
                       "chapter store of this novel (default: one per list address under "
                       "$XDG_STATE_HOME/pagewick/)")
      ->option_text("FILE");
  download->add_option("--refresh", options->update.refreshLast,
                       "fetch the last N listed chapters again")
      ->check(CLI::NonNegativeNumber)
      ->option_text("N");
  download->add_flag("--fresh", options->update.fresh, "fetch every chapter again, whatever is stored");
  download->add_flag("--keep-pages", options->update.keepPages,
                     "store the pages of each chapter, so changed rules can cut them again");
  WithDefault(download
                  ->add_option("--format", raw.format,
                               "txt (GBK, as the window writes), txt-utf8 or epub (EPUB 3)")
                  ->check(CLI::IsMember({"txt", "txt-utf8", "epub"}, CLI::ignore_case)),
              "txt|txt-utf8|epub");

  if (auto refused = RefuseUnknownCommand(app, argc, argv)) return refused;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? kExitOk : kExitUsage;
  }
  options->command = check->parsed() ? CliCommand::kCheck : CliCommand::kDownload;
  if (options->outputFile == "-") options->outputFile = "/dev/stdout";
  if (options->json && options->quiet) {
    std::cerr << "pagewick-cli: --json and --quiet exclude each other\n";
    return kExitUsage;
  }
  static const std::map<std::string, EncodingChoice> encodings = {
      {"", EncodingChoice::kRules},
      {"utf-8", EncodingChoice::kUtf8},
      {"gbk", EncodingChoice::kGbk},
      {"auto", EncodingChoice::kAuto}};
  options->update.encoding = encodings.at(CLI::detail::to_lower(raw.encoding));
  static const std::map<std::string, BookFormat> formats = {
      {"txt", BookFormat::kTxt},
      {"txt-utf8", BookFormat::kTxtUtf8},
      {"epub", BookFormat::kEpub}};
  options->format = formats.at(CLI::detail::to_lower(raw.format));
  options->fetch.policy.parallel = static_cast<size_t>(raw.parallel);
  options->fetch.policy.delay = std::chrono::milliseconds(raw.delayMs);
  options->fetch.policy.backoff = std::chrono::milliseconds(raw.backoffMs);
  options->fetch.policy.retryAfterCap = Seconds(raw.retryAfterCap);
  options->fetch.http.connectTimeout = Seconds(raw.connectTimeout);
  options->fetch.http.idleTimeout = Seconds(raw.idleTimeout);
  return std::nullopt;
}

}  // namespace pagewick
