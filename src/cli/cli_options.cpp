/*
 * Turns the argument list of pagewick-cli into one filled CliOptions, or into an exit code when
 * the program should stop at once. ParseCommandLine registers the commands with CLI11, which
 * writes some values straight into CliOptions and others into a local RawOptions. After the parse,
 * the raw values are checked, converted and copied over, so CliOptions is complete only when no
 * exit code comes back. The options that set pacing are also remembered as given or not, because a
 * default and the same value typed by the user mean different things. The CliOptions methods at
 * the end use that to combine the user's pacing with a site's.
 */
#include "cli/cli_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <string_view>
#include <vector>

#include "library/library_update.h"

namespace pagewick {

namespace {

// Rounds to the nearest millisecond instead of cutting off: 1.005 * 1000 falls just below 1005 in
// a double, and a plain cast would give 1004. The timeouts accept 0.001 at the least, which
// becomes 1 ms, so none of them turns into zero here.
std::chrono::milliseconds Seconds(double seconds) {
  return std::chrono::milliseconds(static_cast<long long>(std::llround(seconds * 1000)));
}

// Values that need a check or a conversion before they fit CliOptions. All commands share one
// instance, and CLI11 keeps references to its fields, so it has to live until the parse has ended.
// The initial values are the defaults, and they also reach CliOptions for commands that lack the
// option.
struct RawOptions {
  long long delayMs = 0;
  long long backoffMs = 500;
  double retryAfterCap = 60;
  double connectTimeout = 15;
  double idleTimeout = 30;
  int parallel = 4;
  // Empty means the option was left out, which the lookup after the parse maps to
  // EncodingChoice::kRules.
  std::string encoding;
  std::string format = "txt";
  std::string layout = "window";
  std::string chapters;
  std::string refetchName;
  std::string moveName;
  std::string refetchRange;
  // The options belong to the CLI::App; these pointers are good only as long as it exists.
  std::vector<CLI::Option*> jobs;   // -j of every command that has it
  std::vector<CLI::Option*> delay;  // --delay likewise
};

// "A-B", "A-" or "-B" (1-based list places) into *first and *last (0: to
// the end); false for anything else.
bool ParsePlaces(const std::string& text, size_t* first, size_t* last) {
  // With "3-7" the dash is at 1, a is "3" and b is "7". Without a dash the position is npos, so a
  // takes the whole text and b repeats it.
  const size_t dash = text.find('-');
  // A second dash makes the text no range, as in "1-2-3" or "--5".
  if (dash != std::string::npos && text.find('-', dash + 1) != std::string::npos) return false;
  auto number = [](const std::string& digits, size_t* value) {
    // Nine digits at most keep the value below 1000000000, which fits an unsigned long of 32 bits,
    // so std::stoul cannot throw for overflow.
    if (digits.empty() || digits.size() > 9) return false;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
    }
    *value = std::stoul(digits);
    // Zero is refused because places count from 1, and because a 0 in *last already means an open
    // end.
    return *value > 0;
  };
  // One place N is the range N-N.
  const std::string a = text.substr(0, dash),
                    b = dash == std::string::npos ? a : text.substr(dash + 1);
  *first = 1;
  *last = 0;
  // Covers both the empty text and a lone "-", neither of which names a place.
  if (a.empty() && b.empty()) return false;
  // An open side keeps the value set above: "-5" leaves *first at 1, "5-" leaves *last at 0. The
  // outputs may be half written when the result is false, so callers must not use them then.
  if (!a.empty() && !number(a, first)) return false;
  if (!b.empty() && !number(b, last)) return false;
  // "7-3" fails here, while "7-" passes because its *last is 0.
  return *last == 0 || *first <= *last;
}

// Shows the option's value as `label` and its default in its description,
// so --help tells what an option left out means.
void WithDefault(CLI::Option* option, const char* label) {
  // Reads the bound variable as it stands now, so this has to run before the parse and before the
  // default is asked for below. The help text thus follows the initial value in the struct and
  // needs no second copy of it.
  option->capture_default_str();
  option->option_text(label);
  option->description(option->get_description() + " (default " + option->get_default_str() + ")");
}

// How pages are fetched: what every command that fetches takes.
void AddTransportOptions(CLI::App* command, CliOptions* options, RawOptions* raw) {
  // Bound directly to CliOptions, since the text needs no conversion.
  command->add_option("--cacert", options->fetch.http.extraCaFile,
                      "PEM file of a CA to trust besides the system's")
      ->option_text("FILE");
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
  // What one page may take, whatever the site sends: only lower than the
  // defaults of HttpOptions.
  command
      ->add_option_function<int>(
          "--max-page-size", [options](int mb) { options->fetch.http.maxBodyBytes = size_t(mb) << 20; },
          "largest page in MB, counted decoded (default: 64)")
      ->check(CLI::Range(1, 64));
  // The callback runs only when the option is given, so the default in HttpOptions stays
  // otherwise. It stores milliseconds: 2.5 becomes 2500.
  command
      ->add_option_function<double>(
          "--page-timeout", [options](double s) { options->fetch.http.pageTimeout = Seconds(s); },
          "seconds one page may take in all, redirects included (default: 600)")
      ->check(CLI::Range(0.001, 600.0));
  command->add_option("--user-agent", options->fetch.http.userAgent,
                      "User-Agent header to send (default: a desktop browser's)")
      ->option_text("TEXT");
  // Shortened waits for tests; not shown in the help.
  command->add_option("--backoff", raw->backoffMs)->group("")->check(CLI::Range(0LL, 3600000LL));
  command->add_option("--retry-after-cap", raw->retryAfterCap)->group("")->check(CLI::Range(0.0, 86400.0));
}

// Several commands bind the same raw->delayMs, which is harmless because one command runs at a
// time. Each option is recorded so that AnyGiven can later tell "--delay 0" from no --delay at
// all. The help text is a parameter because the fallback differs between commands.
void AddDelayOption(CLI::App* command, RawOptions* raw, const char* help) {
  raw->delay.push_back(
      command->add_option("--delay", raw->delayMs, help)->check(CLI::Range(0LL, 3600000LL)));
}

// Recorded like --delay: "-j 4" equals the initial value of raw->parallel, and only the option's
// count shows that the user asked for it.
void AddJobsOption(CLI::App* command, RawOptions* raw, const char* help) {
  raw->jobs.push_back(
      command->add_option("-j,--jobs", raw->parallel, help)->check(CLI::Range(1, 64))->option_text("N"));
}

// The two flags exclude each other, but that is tested once after the parse for every command, not
// here.
void AddReportOptions(CLI::App* command, CliOptions* options) {
  command->add_flag("--json", options->json,
                    "JSON on stdout: one object per event; check, the report as one object");
  command->add_flag("--quiet", options->quiet,
                    "print only the summary (check: only its verdict line)");
}

// Shared by the commands that run on one rules file, check and download. It includes the
// transport, delay and report options, so a command that calls this must not add those again:
// CLI11 throws on a duplicate option name.
void AddCommonOptions(CLI::App* command, CliOptions* options, RawOptions* raw) {
  command->add_option("--rules", options->rulesFile,
                      "setup.ini to read the site rules from (default: the window's; see "
                      "SETUP.INI in man pagewick-cli)")
      ->option_text("FILE");
  // Any letter case passes this check, so ParseCommandLine lowercases the value before looking it
  // up.
  command->add_option("--encoding", raw->encoding,
                      "utf-8, gbk or auto: auto decides from the response's charset, a <meta> "
                      "charset, then whether the page is valid UTF-8 (default: the rules' encoding)")
      ->check(CLI::IsMember({"utf-8", "gbk", "auto"}, CLI::ignore_case));
  AddTransportOptions(command, options, raw);
  AddDelayOption(command, raw,
                 "milliseconds between two request starts to one host (default: the rules' "
                 "[节奏] 请求间隔, else 0)");
  AddReportOptions(command, options);
}

// Format and layout go through RawOptions to become enum values later, while the conversion name
// is stored as typed and has to match a name from ScriptConversions() exactly, case included.
void AddBookOptions(CLI::App* command, RawOptions* raw, CliOptions* options) {
  WithDefault(command
                  ->add_option("--format", raw->format,
                               "txt (GBK, as the window writes), txt-utf8 or epub (EPUB 3)")
                  ->check(CLI::IsMember({"txt", "txt-utf8", "epub"}, CLI::ignore_case)),
              "txt|txt-utf8|epub");
  command->add_option("--layout", raw->layout,
                      "window (the window's text) or book (one empty line between blocks, "
                      "indented paragraphs) for txt and txt-utf8 (default: window)")
      ->check(CLI::IsMember({"window", "book"}, CLI::ignore_case));
  command->add_option("--convert", options->book.convert,
                      "convert the book's script with OpenCC: s2t, t2s, s2tw, tw2s, s2hk, hk2s, "
                      "s2twp, tw2sp, t2tw or t2hk")
      ->check(CLI::IsMember(ScriptConversions()));
}

// Asks how often each option occurred on the command line instead of comparing values, so a typed
// value equal to the default still counts as given.
bool AnyGiven(const std::vector<CLI::Option*>& options) {
  for (const CLI::Option* option : options) {
    if (option->count() > 0) return true;
  }
  return false;
}

// The optimal string alignment distance: edits of one character, a swap of
// two neighbours counting as one ("dowlnoad").
size_t EditDistance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i bytes of a and the first j bytes of b; the extra
  // row and column stand for the empty prefix.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  // Reaching the empty prefix from i characters takes i deletions, and the next loop does the same
  // for j insertions.
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      // The cheapest of dropping a character of a, adding one of b, or keeping or replacing the
      // last pair.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // The bounds keep i - 2 and j - 2 inside the table. For "dowlnoad" and "download" this
      // matches at i = j = 5, where d[3][3] + 1 gives 1; replacing both letters would cost 2.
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
  // With no word, or with an option in first place, CLI11 gives the answer itself. Otherwise a
  // known command returns nullopt from the loop and the normal parse goes on.
  if (argc < 2 || argv[1][0] == '-') return std::nullopt;
  const std::string word = argv[1];
  std::string nearest;
  size_t best = 3;  // at most two edits away
  std::string names;
  // The empty filter makes CLI11 return all registered top-level commands; the call without an
  // argument would return only those already parsed, which is none at this point.
  for (const CLI::App* command : app.get_subcommands({})) {
    const std::string& name = command->get_name();
    if (name == word) return std::nullopt;
    names += (names.empty() ? "" : ", ") + name;
    // Only the typed word is lowercased, as the command names are lower case already. "Check"
    // fails the exact comparison above but has distance 0 here, so "check" is suggested.
    const size_t distance = EditDistance(CLI::detail::to_lower(word), name);
    // A strict comparison, so of two equally near names the one registered first wins.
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

// Returns nullopt when the program should carry on with *options, and otherwise the exit code to
// end with, the messages being printed already. The order matters: register every command, refuse
// an unknown one, parse, then convert. On an error *options may be partly filled.
std::optional<int> ParseCommandLine(int argc, const char* const* argv, CliOptions* options) {
  CLI::App app{"Downloads serialized novels chapter by chapter with the rules of the "
               "Pagewick window's setup.ini, and keeps a library of the novels you follow.",
               "pagewick-cli"};
  app.set_version_flag("--version", std::string("pagewick-cli ") + PAGEWICK_VERSION);
  // Exactly one top-level command per run. The commands rely on it when they share variables such
  // as options->site, options->outputFile and the fields of raw.
  app.require_subcommand(1);
  RawOptions raw;

  CLI::App* check = app.add_subcommand("check", "run the four rule tests and print a report");
  AddCommonOptions(check, options, &raw);
  WithDefault(check->add_option("--sample", options->sample, "the chapter to try, counted from 1")
                  ->check(CLI::PositiveNumber),
              "N");
  CLI::Option* site = check->add_option(
      "--site", options->site, "check the rules of a site of the library against its first novel");
  // A site of the library brings its own rules, so a rules file beside it would be ambiguous.
  // get_option throws for an unknown name, so AddCommonOptions has to come first.
  site->excludes(check->get_option("--rules"));

  CLI::App* download = app.add_subcommand("download", "download every chapter into one file");
  AddCommonOptions(download, options, &raw);
  download->add_option("-o,--output", options->outputFile,
                       "file to write (default: ./<novel name>.txt, .utf8.txt for txt-utf8, "
                       ".epub for epub); - or /dev/stdout writes a txt book to stdout")
      ->option_text("FILE");
  AddJobsOption(download, &raw,
                "pages in flight at once, 1 to 64 (default: the rules' [节奏] 同时请求, else 4)");
  download->add_option("--state", options->update.storePath,
                       "chapter store of this novel (default: one per list address under "
                       "$XDG_STATE_HOME/pagewick/)");
  download->add_option("--refresh", options->update.refreshLast,
                       "fetch the last N listed chapters again")
      ->check(CLI::Range(0, 1000000));
  download->add_flag("--fresh", options->update.refetchAll, "fetch every chapter again, whatever is stored");
  download->add_flag("--keep-pages", options->update.keepPages,
                     "store the pages of each chapter, so changed rules can cut them again");
  AddBookOptions(download, &raw, options);
  // Kept as text and split by ParsePlaces after the parse, where a bad range gets its own message.
  download->add_option("--chapters", raw.chapters,
                       "only list places A to B: A-B, A-, -B or one place N (fetched if missing, and "
                       "written)");

  CLI::App* add = app.add_subcommand(
      "add", "check a novel's rules and add it to the library (no chapter is fetched)");
  add->add_option("list_url", options->listAddress,
                  "the novel's list address (default: the rules file's 章节列表)");
  add->add_option("--rules", options->rulesFile,
                  "setup.ini to take the site rules from (default: the window's)");
  add->add_option("--name", options->name, "the novel's name (default: the rules file's 小说名称)");
  AddBookOptions(add, &raw, options);
  add->add_flag("--keep-removed", options->keepRemoved,
                "keep in the book, where they stood, the chapters the site removes from its list");
  add->add_option("-o,--output", options->outputFile,
                  "the book (default: <download folder>/Pagewick/<name> with the format's ending)");
  AddJobsOption(add, &raw, "the site's requests at once (default: the site's, else the rules' "
                           "[节奏] 同时请求, else 2)");
  AddDelayOption(add, &raw, "the site's milliseconds between two request starts (default: the "
                            "site's, else the rules' [节奏] 请求间隔, else 500)");
  AddTransportOptions(add, options, &raw);

  CLI::App* list = app.add_subcommand("list", "the novels of the library");
  list->add_flag("--json", options->json, "one JSON array of objects on stdout");

  CLI::App* update = app.add_subcommand(
      "update", "fetch the new chapters of every novel of the library (or of those named)");
  // Left empty when no name is typed, which stands for the whole library.
  update->add_option("names", options->names, "the novels to update (default: all)");
  update->add_option("--recheck", options->recheck,
                     "also fetch again the last N chapters stored before, and replace those the "
                     "site changed")
      ->check(CLI::Range(0, 1000000))
      ->option_text("N");
  AddReportOptions(update, options);
  AddTransportOptions(update, options, &raw);

  // The number in the help is taken from the constant, so the two cannot drift apart.
  update->add_flag("--all", options->finishedToo,
                   "also the finished novels that their last " +
                       std::to_string(kQuietUpdatesBeforeSkip) +
                       " updates found nothing new in (which an update of every novel leaves "
                       "out)");
  update->add_flag("--notify", options->notify,
                   "tell the desktop which novels have new chapters (when a session bus runs)");

  CLI::App* schedule = app.add_subcommand(
      "schedule", "update the library by itself: a systemd user timer, daily or hourly, or off");
  schedule->add_option("how_often", options->schedule, "daily, hourly or off")
      ->required()
      ->check(CLI::IsMember({"daily", "hourly", "off"}));

  CLI::App* refetch = app.add_subcommand(
      "refetch", "fetch chapters of a novel of the library again and write its book");
  refetch->add_option("name", raw.refetchName, "the novel")->required();
  refetch->add_option("range", raw.refetchRange,
                      "list places A-B, A-, -B or one place N (default: every chapter)");
  AddReportOptions(refetch, options);
  AddTransportOptions(refetch, options, &raw);

  CLI::App* remove = app.add_subcommand("remove", "take a novel out of the library (its book stays)");
  // options->names is a vector, which CLI11 would let take several words; expected(1) holds it to
  // one novel.
  remove->add_option("name", options->names, "the novel")->required()->expected(1);
  remove->add_flag("--keep-store", options->keepStore, "keep its chapter store too");

  CLI::App* move = app.add_subcommand(
      "move", "give a novel of the library a new list address, keeping its chapters and book");
  move->add_option("name", raw.moveName, "the novel")->required();
  move->add_option("list_url", options->listAddress, "its new list address")->required();

  CLI::App* sites = app.add_subcommand("sites", "the sites of the library, their novels and pace");
  sites->add_flag("--json", options->json, "one JSON array of objects on stdout");
  sites->add_flag("--all", options->allSites, "also the sites that have no novel");
  // A nested command: "sites move" marks both sites and this one as parsed, which the table after
  // the parse has to allow for. Plain "sites" stays valid because no subcommand is required of it.
  CLI::App* sitesMove = sites->add_subcommand(
      "move", "move a site and every novel on it to a new host, keeping their chapters");
  sitesMove->add_option("old_host", options->site, "the site as `sites` shows it")->required();
  sitesMove->add_option("new_host", options->newSite, "its new host, with the port when it is "
                                                      "not the scheme's")
      ->required();

  CLI::App* suggest = app.add_subcommand(
      "suggest", "write rules for a novel from its list page and a few chapters, then check them");
  // Not marked as required, because --site can take its place; that one of the two is present is
  // tested after the parse.
  CLI::Option* suggestList =
      suggest->add_option("list_url", options->listAddress, "the novel's list of chapters");
  CLI::Option* suggestSite = suggest->add_option(
      "--site", options->site,
      "derive new rules for a site of the library from its first novel's pages");
  suggestSite->excludes(suggestList);
  suggest->add_flag("--dry-run", options->dryRun, "with --site: show the changes, write nothing")
      ->needs(suggestSite);
  suggest->add_option("-o,--output", options->outputFile,
                      "setup.ini to write (default: ./<novel name>.ini)")
      ->option_text("FILE");
  suggest->add_flag("--force", options->force, "replace the file when it exists");
  AddDelayOption(suggest, &raw, "milliseconds between two request starts (default: 250)");
  AddReportOptions(suggest, options);
  AddTransportOptions(suggest, options, &raw);

  // Has to follow the last add_subcommand, or a valid command would be refused, and precede the
  // parse, or CLI11 would report the word first.
  if (auto refused = RefuseUnknownCommand(app, argc, argv)) return refused;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 also throws for --help and --version. exit() prints the fitting text and returns 0 for
    // those two; its various error codes all become kExitUsage.
    const int code = app.exit(error);
    return code == 0 ? kExitOk : kExitUsage;
  }
  // sitesMove has to stand after sites: both count as parsed for "sites move", the loop does not
  // stop at the first hit, and the later entry wins.
  const std::pair<CLI::App*, CliCommand> commands[] = {
      {check, CliCommand::kCheck},   {download, CliCommand::kDownload},
      {add, CliCommand::kAdd},       {list, CliCommand::kList},
      {update, CliCommand::kUpdate}, {refetch, CliCommand::kRefetch},
      {remove, CliCommand::kRemove}, {sites, CliCommand::kSites},
      {move, CliCommand::kMove},     {sitesMove, CliCommand::kSitesMove},
      {schedule, CliCommand::kSchedule}, {suggest, CliCommand::kSuggest}};
  for (const auto& [command, kind] : commands) {
    if (command->parsed()) options->command = kind;
  }
  if (suggest->parsed() && options->listAddress.empty() && options->site.empty()) {
    std::cerr << "pagewick-cli: suggest needs a LIST_URL or --site HOST\n";
    return kExitUsage;
  }
  // Leaves one spelling of standard output for the code that writes the book.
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
  // at() throws for an unknown key, but the IsMember check let only these names through, in any
  // case, and the empty key covers an option left out. A new encoding therefore needs an entry in
  // both places.
  options->update.encoding = encodings.at(CLI::detail::to_lower(raw.encoding));
  static const std::map<std::string, BookFormat> formats = {
      {"txt", BookFormat::kTxt},
      {"txt-utf8", BookFormat::kTxtUtf8},
      {"epub", BookFormat::kEpub}};
  // Commands without --format arrive here with the initial "txt", which is a key as well.
  options->book.format = formats.at(CLI::detail::to_lower(raw.format));
  options->book.layout =
      CLI::detail::to_lower(raw.layout) == "book" ? TextLayout::kBook : TextLayout::kWindow;
  // Empty text means no range was asked for, and the places in options->update keep their initial
  // values. "12" sets both to 12, "12-" sets 12 and 0.
  if (!raw.chapters.empty() &&
      !ParsePlaces(raw.chapters, &options->update.firstPlace, &options->update.lastPlace)) {
    std::cerr << "pagewick-cli: --chapters takes a place N or a range A-B, A- or -B (places "
                 "counted from 1), not "
              << raw.chapters << "\n";
    return kExitUsage;
  }
  // These two commands read a single name into raw, while CliOptions holds a list, so the name
  // becomes a list of one.
  if (refetch->parsed()) options->names = {raw.refetchName};
  if (move->parsed()) options->names = {raw.moveName};
  if (!raw.refetchRange.empty() &&
      !ParsePlaces(raw.refetchRange, &options->refetchFirst, &options->refetchLast)) {
    std::cerr << "pagewick-cli: refetch takes a place N or a range A-B, A- or -B (places counted "
                 "from 1), not "
              << raw.refetchRange << "\n";
    return kExitUsage;
  }
  // Has to come after the parse, when the counts are known. The policy below receives parallel and
  // delay whether typed or not, so these two flags are the only trace of what the user asked for.
  options->jobsGiven = AnyGiven(raw.jobs);
  options->delayGiven = AnyGiven(raw.delay);
  options->fetch.policy.parallel = static_cast<size_t>(raw.parallel);
  options->fetch.policy.delay = std::chrono::milliseconds(raw.delayMs);
  options->fetch.policy.backoff = std::chrono::milliseconds(raw.backoffMs);
  options->fetch.policy.retryAfterCap = Seconds(raw.retryAfterCap);
  options->fetch.http.connectTimeout = Seconds(raw.connectTimeout);
  options->fetch.http.idleTimeout = Seconds(raw.idleTimeout);
  return std::nullopt;
}

// Holds just what was typed: with "-j 8" alone, parallel is 8 and interval stays as PacingRules
// initialises it.
PacingRules CliOptions::GivenPacing() const {
  PacingRules given;
  if (jobsGiven) given.parallel = fetch.policy.parallel;
  if (delayGiven) given.interval = fetch.policy.delay;
  return given;
}

// The parsed values serve as the fallback for what the site leaves open: 4 requests and 0 ms when
// the user typed neither. The full pacing then goes to the other overload, which brings in the
// typed values.
FetchSettings CliOptions::PacedFetch(const PacingRules& site) const {
  return PacedFetch(PacingOr(site, Pacing{fetch.policy.parallel, fetch.policy.delay}));
}

// Works on a copy, so fetch keeps the parsed values and the same CliOptions can be asked again for
// another site. Only the policy is handed on for change; the HTTP settings are copied as they are.
FetchSettings CliOptions::PacedFetch(const Pacing& site) const {
  FetchSettings paced = fetch;
  KeepPacing(RunPacing(GivenPacing(), site), &paced.policy);
  return paced;
}

}  // namespace pagewick
