/*
 * Carries out the library commands other than updating: add, list, remove, sites and move. Each
 * one opens the library, lets a library function do the work or reads the records, and turns the
 * result into text or JSON and an exit code. Results and notes go to `out`, while refusals and
 * hints about an empty library go to `err`, so that stdout stays usable for scripts. Nothing is
 * shared between the commands but the library itself, which is opened anew for each call.
 */
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/lossless_gbk.h"
#include "base/utf8.h"
#include "cli/check_report.h"
#include "cli/commands.h"
#include "cli/outcome_words.h"
#include "cli/terminal_text.h"
#include "library/add_novel.h"
#include "library/library.h"
#include "library/move_novel.h"
#include "library/remove_novel.h"

namespace pagewick {

namespace {

// Why the last update of `novel` fell short in the companion's words; a
// library from before the shortfall was kept as a value has only the
// text it stored then.
std::string LastShortfall(const Novel& novel) {
  return ShortfallText(novel.shortfall);
}

// Texts come from sites and files; invalid UTF-8 is replaced rather than
// thrown.
void PrintJson(std::FILE* out, const nlohmann::json& value) {
  // An indent of -1 keeps the whole value on one line. Without the replace handler, dump would
  // throw on a string that is not valid UTF-8.
  const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::fprintf(out, "%s\n", text.c_str());
}

// Gives nullptr when the library cannot be opened. The reason has been printed by then, so a
// caller only has to return its exit code.
std::unique_ptr<Library> OpenLibrary(std::FILE* err) {
  try {
    return std::make_unique<Library>(DefaultLibraryPlace());
  } catch (const Failure& failure) {
    PrintLine(err, "pagewick-cli: %s\n", LosslessGbkToUtf8(failure.message()).c_str());
    return nullptr;
  }
}

const char* LayoutName(TextLayout layout) {
  return layout == TextLayout::kBook ? "book" : "window";
}

std::string PacingText(const Pacing& pacing) {
  return std::to_string(pacing.parallel) + " at once, " +
         std::to_string(pacing.interval.count()) + " ms between starts";
}

// Columns of a table, each as wide as its widest cell, two blanks apart.
void PrintTable(std::FILE* out, std::vector<std::vector<std::string>> rows) {
  // The cells are converted before they are measured: the widths must be those of the text that is
  // printed, or the columns would not line up.
  for (auto& row : rows) {
    for (std::string& cell : row) cell = VisibleText(cell);
  }
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    // Grows only, so rows of different lengths may be mixed; a new column starts at width 0.
    widths.resize(std::max(widths.size(), row.size()));
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], DisplayWidth(row[i]));
  }
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      // The last cell of a row is left unpadded, so lines have no trailing blanks. In the
      // nine-column list, eight cells are padded and the ninth, the book's path, ends the line.
      line += i + 1 < row.size() ? PadTo(row[i], widths[i]) + "  " : row[i];
    }
    std::fprintf(out, "%s\n", line.c_str());
  }
}

}  // namespace

// Copies the options into an AddRequest, lets AddNovel do the checking and recording, and words
// what came of it. A check that fails gives kExitSomeFailed, a refusal kExitUsage.
int RunAdd(const CliOptions& options, const std::atomic<bool>& interrupted, std::FILE* out,
           std::FILE* err) {
  const std::unique_ptr<Library> library = OpenLibrary(err);
  if (!library) return kExitUsage;
  AddRequest request;
  request.rulesFile = options.rulesFile;
  request.listAddress = options.listAddress;
  request.name = options.name;
  request.format = options.book.format;
  request.layout = options.book.layout;
  request.convert = options.book.convert;
  request.keepRemoved = options.keepRemoved;
  request.output = options.outputFile;
  // Only what -j and --delay gave goes into the request, separate from the fetch settings passed
  // beside it.
  const PacingRules given = options.GivenPacing();
  request.parallel = given.parallel;
  request.interval = given.interval;
  const AddResult result = AddNovel(*library, request, options.fetch, interrupted);
  // Printed before the outcome is looked at, so that a failed check shows its report ahead of the
  // refusal.
  if (result.checked) PrintCheckReport(result.check, EncodingChoice::kRules, false, out);
  switch (result.outcome) {
    case AddOutcome::kAdded:
    case AddOutcome::kReplaced:
    case AddOutcome::kCheckPassed: break;
    case AddOutcome::kCheckFailed:
      PrintLine(err, "pagewick-cli: %s\n", AddRefusalText(result.why).c_str());
      return kExitSomeFailed;
    case AddOutcome::kInterrupted: return kExitInterrupted;
    case AddOutcome::kRefused:
      PrintLine(err, "pagewick-cli: %s\n", AddRefusalText(result.why).c_str());
      return kExitUsage;
  }
  const Novel& novel = result.novel;
  // A new site takes precedence over a changed one, so at most one of the two notes appears.
  if (result.newSite) {
    PrintLine(out,
              "note: new site %s: %zu at once, %lld ms between two starts; its rules are in %s\n",
              novel.site.c_str(), result.pacing.parallel,
              static_cast<long long>(result.pacing.interval.count()), result.siteFile.c_str());
  } else if (result.siteChanged) {
    // Names the novels that the changed rules affect as well: with A and B sharing the site the
    // note ends in " for A, B too", with none it ends after "earlier ones".
    std::string sharing;
    for (const std::string& name : result.sharing) sharing += (sharing.empty() ? "" : ", ") + name;
    PrintLine(out,
              "note: the rules of site %s (%s) changed: the new ones replace the earlier ones%s\n",
              novel.site.c_str(), result.siteFile.c_str(),
              sharing.empty() ? "" : (" for " + sharing + " too").c_str());
  }
  PrintLine(out, "%s %s (site %s), book %s (%s); `pagewick-cli update` fetches its chapters\n",
               result.outcome == AddOutcome::kAdded ? "Added" : "Updated the settings of",
               novel.name.c_str(), novel.site.c_str(), novel.output.c_str(),
               BookFormatName(novel.format));
  return kExitOk;
}

// Reads the records once and prints them as JSON or as a table. An empty library is no error: JSON
// gives an empty array, the table form a hint on `err`, and both return kExitOk.
int RunList(const CliOptions& options, std::FILE* out, std::FILE* err) {
  const std::unique_ptr<Library> library = OpenLibrary(err);
  if (!library) return kExitUsage;
  std::vector<Novel> novels;
  try {
    novels = library->Novels();
  } catch (const Failure& failure) {
    PrintLine(err, "pagewick-cli: %s\n", LosslessGbkToUtf8(failure.message()).c_str());
    return kExitUsage;
  }
  if (options.json) {
    nlohmann::json list = nlohmann::json::array();
    for (const Novel& novel : novels) {
      // "updated" is null while the stored time is 0, which the table shows as "never". "error" is
      // present in every entry, whether or not the last update fell short.
      list.push_back({{"name", novel.name},
                      {"site", novel.site},
                      {"list", LosslessGbkToUtf8(novel.listAddress)},
                      {"listed", novel.listed},
                      {"chapters", novel.chapters},
                      {"new", novel.newAtLastUpdate},
                      {"failed", novel.failed},
                      {"placeholders", novel.placeholders},
                      {"finished", novel.finished},
                      {"quiet_updates", novel.quietUpdates},
                      {"updated", novel.updated != 0 ? nlohmann::json(LocalIsoTime(novel.updated))
                                                     : nlohmann::json(nullptr)},
                      {"error", LastShortfall(novel)},
                      {"output", novel.output},
                      {"format", BookFormatName(novel.format)},
                      {"layout", LayoutName(novel.layout)},
                      {"convert", novel.convert},
                      {"keep_removed", novel.keepRemoved},
                      {"store", novel.store}});
    }
    PrintJson(out, list);
    return kExitOk;
  }
  if (novels.empty()) {
    PrintLine(err, "The library is empty: pagewick-cli add puts a novel in it.\n");
    return kExitOk;
  }
  std::vector<std::vector<std::string>> rows = {
      {"NAME", "SITE", "CHAPTERS", "PLACEHOLDERS", "FAILED", "NEW", "STATUS", "UPDATED", "BOOK"}};
  for (const Novel& novel : novels) {
    // CHAPTERS reads as held over listed: 40 chapters of 42 listed give "40/42".
    rows.push_back({novel.name, novel.site,
                    std::to_string(novel.chapters) + "/" + std::to_string(novel.listed),
                    std::to_string(novel.placeholders), std::to_string(novel.failed),
                    "+" + std::to_string(novel.newAtLastUpdate),
                    novel.finished ? "finished" : "-",
                    novel.updated != 0 ? LocalIsoTime(novel.updated) : "never", novel.output});
  }
  PrintTable(out, rows);
  // The shortfalls follow the table as lines of their own, since a long sentence in a cell would
  // widen its column for every row.
  for (const Novel& novel : novels) {
    const std::string shortfall = LastShortfall(novel);
    if (!shortfall.empty()) {
      PrintLine(out, "%s: the last update fell short: %s\n", novel.name.c_str(),
                   shortfall.c_str());
    }
  }
  return kExitOk;
}

// Needs one name in `options.names`, as front() on an empty vector is undefined. Whatever
// RemoveNovel reports, the final line says where the book lies and what became of the chapter
// store.
int RunRemove(const CliOptions& options, std::FILE* out, std::FILE* err) {
  const std::unique_ptr<Library> library = OpenLibrary(err);
  if (!library) return kExitUsage;
  const RemoveResult result = RemoveNovel(*library, options.names.front(), options.keepStore);
  if (result.outcome != RemoveOutcome::kRemoved) {
    PrintLine(err, "pagewick-cli: %s\n",
              RemoveRefusalText(result, options.names.front()).c_str());
    // The two codes have the same value today; the busy case is kept apart by name so that either
    // can change alone.
    return result.outcome == RemoveOutcome::kBusy ? kExitBusy : kExitUsage;
  }
  for (const RemoveNote& note : result.notes) {
    PrintLine(out, "note: %s\n", RemoveNoteText(note).c_str());
  }
  PrintLine(out, "Removed %s; its book stays at %s; its chapter store %s %s\n",
               result.novel.name.c_str(), result.novel.output.c_str(),
               result.novel.store.c_str(), result.storeDeleted ? "was deleted" : "stays");
  return kExitOk;
}

// Lists the sites with their pace and rules file. Both forms of output work on the list after
// filtering, so --all changes the JSON as well.
int RunSites(const CliOptions& options, std::FILE* out, std::FILE* err) {
  const std::unique_ptr<Library> library = OpenLibrary(err);
  if (!library) return kExitUsage;
  std::vector<SiteSummary> sites;
  try {
    sites = library->Sites();
    if (!options.allSites) {
      // remove_if only moves the kept sites to the front; erase then cuts off the rest.
      sites.erase(std::remove_if(sites.begin(), sites.end(),
                                 [](const SiteSummary& site) { return site.novels.empty(); }),
                  sites.end());
    }
  } catch (const Failure& failure) {
    PrintLine(err, "pagewick-cli: %s\n", LosslessGbkToUtf8(failure.message()).c_str());
    return kExitUsage;
  }
  if (options.json) {
    nlohmann::json list = nlohmann::json::array();
    for (const SiteSummary& site : sites) {
      list.push_back({{"site", site.site},
                      {"parallel", site.pacing.parallel},
                      {"interval_ms", site.pacing.interval.count()},
                      {"file", site.file},
                      {"has_file", site.hasFile},
                      {"novels", site.novels}});
    }
    PrintJson(out, list);
    return kExitOk;
  }
  if (sites.empty()) {
    // The hint depends on --all: without it an empty list may just mean that the known sites have
    // no novels, so the text points to the option.
    PrintLine(err, options.allSites
                          ? "The library knows no site yet: pagewick-cli add puts a novel in it.\n"
                          : "No site has a novel: pagewick-cli add puts one in the library; "
                            "pagewick-cli sites --all shows every site's rules file.\n");
    return kExitOk;
  }
  for (const SiteSummary& site : sites) {
    PrintLine(out, "%s: %s; rules %s%s\n", site.site.c_str(), PacingText(site.pacing).c_str(),
                 site.file.c_str(), site.hasFile ? "" : " (missing)");
    if (site.novels.empty()) PrintLine(out, "  (no novel)\n");
    for (const std::string& name : site.novels) PrintLine(out, "  %s\n", name.c_str());
  }
  return kExitOk;
}

// Serves both `move` and `sites move`; `command` selects which. A novel's move needs one entry in
// `names`, a site's move uses `site` and `newSite`.
int RunMove(const CliOptions& options, std::FILE* out, std::FILE* err) {
  const std::unique_ptr<Library> library = OpenLibrary(err);
  if (!library) return kExitUsage;
  const bool site = options.command == CliCommand::kSitesMove;
  const MoveResult result = site ? MoveSite(*library, options.site, options.newSite)
                                 : MoveNovel(*library, options.names.front(), options.listAddress);
  switch (result.outcome) {
    case MoveOutcome::kMoved: break;
    // A move that was tried and failed gives 1; an unknown name, a refusal or a busy library gives
    // 2.
    case MoveOutcome::kFailed:
      PrintLine(err, "pagewick-cli: %s\n", MoveRefusalText(result.why).c_str());
      return kExitSomeFailed;
    case MoveOutcome::kUnknown:
    case MoveOutcome::kRefused:
    case MoveOutcome::kBusy:
      PrintLine(err, "pagewick-cli: %s\n", MoveRefusalText(result.why).c_str());
      return kExitUsage;
  }
  const std::string to = LosslessGbkToUtf8(result.toSite);
  std::string line;
  if (site) {
    line = "Moved site " + LosslessGbkToUtf8(result.fromSite) + " to " + to;
    std::string names;
    // Joins the novels that moved along, so moving OLD with A and B gives "Moved site OLD to NEW
    // with A, B". With no novel the " with" part is left out.
    for (const Novel& novel : result.novels) names += (names.empty() ? "" : ", ") + novel.name;
    if (!names.empty()) line += " with " + names;
    if (result.keptRules) line += "; they take the rules the new site had";
  } else {
    // Relies on a successful move of one novel returning that novel in `novels`; its listAddress
    // is printed as the new one.
    const Novel& novel = result.novels.front();
    line = "Moved " + novel.name + " to " + LosslessGbkToUtf8(novel.listAddress);
    // Copied rules are named first, then rules the site already had. When neither flag is set the
    // site is not mentioned at all.
    if (result.rulesCopied) {
      line += " (site " + to + ", with a copy of the rules of " +
              LosslessGbkToUtf8(result.fromSite) + ")";
    } else if (result.keptRules) {
      line += " (site " + to + ", with its own rules)";
    }
  }
  PrintLine(out, "%s\n", line.c_str());
  PrintLine(out, "Every stored chapter stays; the next update fetches only new chapters.\n");
  return kExitOk;
}

}  // namespace pagewick
