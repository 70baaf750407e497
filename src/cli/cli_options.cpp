#include "cli/cli_options.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <iostream>
#include <map>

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
  std::string layout = "window";
  std::string chapters;
};

// "A-B", "A-" or "-B" (1-based list places) into *first and *last (0: to
// the end); false for anything else.
bool ParsePlaces(const std::string& text, size_t* first, size_t* last) {
  const size_t dash = text.find('-');
  if (dash == std::string::npos || text.find('-', dash + 1) != std::string::npos) return false;
  auto number = [](const std::string& digits, size_t* value) {
    if (digits.empty() || digits.size() > 9) return false;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
    }
    *value = std::stoul(digits);
    return *value > 0;
  };
  const std::string a = text.substr(0, dash), b = text.substr(dash + 1);
  *first = 1;
  *last = 0;
  if (a.empty() && b.empty()) return false;
  if (!a.empty() && !number(a, first)) return false;
  if (!b.empty() && !number(b, last)) return false;
  return *last == 0 || *first <= *last;
}

void AddCommonOptions(CLI::App* command, CliOptions* options, RawOptions* raw) {
  command->add_option("--rules", options->rulesFile,
                      "setup.ini to read the site rules from (default: the window's)");
  command->add_option("--encoding", raw->encoding,
                      "utf-8, gbk or auto: auto decides from the response's charset, a <meta> "
                      "charset, then whether the page is valid UTF-8 (default: the rules' encoding)")
      ->check(CLI::IsMember({"utf-8", "gbk", "auto"}, CLI::ignore_case));
  command->add_option("--cacert", options->fetch.http.extraCaFile,
                      "PEM file of a CA to trust besides the system's");
  command->add_option("--delay", raw->delayMs, "milliseconds between two request starts to one host")
      ->check(CLI::Range(0LL, 3600000LL));
  command->add_option("--retries", options->fetch.policy.retries, "further tries of a failing page")
      ->check(CLI::Range(0, 100));
  command->add_option("--connect-timeout", raw->connectTimeout, "seconds to wait for a connection")
      ->check(CLI::Range(0.001, 3600.0));
  command->add_option("--idle-timeout", raw->idleTimeout,
                      "seconds a page may send nothing before it fails")
      ->check(CLI::Range(0.001, 3600.0));
  // What one page may take, whatever the site sends: only lower than the
  // defaults of HttpOptions.
  command
      ->add_option_function<int>(
          "--max-page-size", [options](int mb) { options->fetch.http.maxBodyBytes = size_t(mb) << 20; },
          "largest page in MB, counted decoded (default: 64)")
      ->check(CLI::Range(1, 64));
  command
      ->add_option_function<double>(
          "--page-timeout", [options](double s) { options->fetch.http.pageTimeout = Seconds(s); },
          "seconds one page may take in all, redirects included (default: 600)")
      ->check(CLI::Range(0.001, 600.0));
  command->add_option("--user-agent", options->fetch.http.userAgent, "User-Agent header to send");
  command->add_flag("--json", options->json, "one JSON object per event on stdout");
  command->add_flag("--quiet", options->quiet, "print only the summary");
  // Shortened waits for tests; not shown in the help.
  command->add_option("--backoff", raw->backoffMs)->group("")->check(CLI::Range(0LL, 3600000LL));
  command->add_option("--retry-after-cap", raw->retryAfterCap)->group("")->check(CLI::Range(0.0, 86400.0));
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
  check->add_option("--sample", options->sample, "the chapter to try, counted from 1")
      ->check(CLI::PositiveNumber);

  CLI::App* download = app.add_subcommand("download", "download every chapter into one file");
  AddCommonOptions(download, options, &raw);
  download->add_option("-o,--output", options->outputFile,
                       "file to write (default: ./<novel name>.txt, .utf8.txt for txt-utf8, "
                       ".epub for epub)");
  download->add_option("-j,--jobs", raw.parallel, "pages in flight at once")
      ->check(CLI::Range(1, 64));
  download->add_option("--state", options->update.storePath,
                       "chapter store of this novel (default: one per list address under "
                       "$XDG_STATE_HOME/pagewick/)");
  download->add_option("--refresh", options->update.refreshLast,
                       "fetch the last N listed chapters again")
      ->check(CLI::NonNegativeNumber);
  download->add_flag("--fresh", options->update.fresh, "fetch every chapter again, whatever is stored");
  download->add_flag("--keep-pages", options->update.keepPages,
                     "store the pages of each chapter, so changed rules can cut them again");
  download->add_option("--format", raw.format, "txt (GBK, as the window writes), txt-utf8 or epub (EPUB 3)")
      ->check(CLI::IsMember({"txt", "txt-utf8", "epub"}, CLI::ignore_case));
  download->add_option("--layout", raw.layout,
                       "window (the window's text) or book (one empty line between blocks, "
                       "indented paragraphs) for txt and txt-utf8")
      ->check(CLI::IsMember({"window", "book"}, CLI::ignore_case));
  download->add_option("--convert", options->book.convert,
                       "convert the book's script with OpenCC: s2t, t2s, s2tw, tw2s, s2hk, hk2s, "
                       "s2twp, tw2sp, t2tw or t2hk")
      ->check(CLI::IsMember(ScriptConversions()));
  download->add_option("--chapters", raw.chapters,
                       "only list places A to B: A-B, A- or -B (fetched if missing, and written)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? kExitOk : kExitUsage;
  }
  options->command = check->parsed() ? CliCommand::kCheck : CliCommand::kDownload;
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
  options->book.format = formats.at(CLI::detail::to_lower(raw.format));
  options->book.layout =
      CLI::detail::to_lower(raw.layout) == "book" ? TextLayout::kBook : TextLayout::kWindow;
  if (!raw.chapters.empty() &&
      !ParsePlaces(raw.chapters, &options->update.firstPlace, &options->update.lastPlace)) {
    std::cerr << "pagewick-cli: --chapters takes A-B, A- or -B (places counted from 1), not "
              << raw.chapters << "\n";
    return kExitUsage;
  }
  options->fetch.policy.parallel = static_cast<size_t>(raw.parallel);
  options->fetch.policy.delay = std::chrono::milliseconds(raw.delayMs);
  options->fetch.policy.backoff = std::chrono::milliseconds(raw.backoffMs);
  options->fetch.policy.retryAfterCap = Seconds(raw.retryAfterCap);
  options->fetch.http.connectTimeout = Seconds(raw.connectTimeout);
  options->fetch.http.idleTimeout = Seconds(raw.idleTimeout);
  return std::nullopt;
}

}  // namespace pagewick
