/*
 * Works out the rules for a novel site from its live pages, in two ways. With --site it starts
 * from the rules the library has, keeps those that still fit, and saves the result only if nothing
 * is missing and the check passes. Otherwise it starts from a list address and writes a new rules
 * file first, then loads and checks that file, which stays even when the check fails. Both ways
 * hand one FetchSession and one PageMemory to the suggestion and then to the check, so that the
 * check can use the pages already fetched.
 */
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "base/failure.h"
#include "base/file_system.h"
#include "base/lossless_gbk.h"
#include "base/utf8.h"
#include "cli/check_report.h"
#include "cli/commands.h"
#include "cli/outcome_words.h"
#include "cli/rules_file.h"
#include "download/fetch_session.h"
#include "download/rule_check.h"
#include "download/rule_suggestion.h"
#include "library/known_chapters.h"
#include "library/library.h"
#include "library/site_key.h"
#include "library/site_save.h"
#include "rules/kept_rules.h"

namespace pagewick {

namespace {

// Returns `code` unchanged so that callers can end with "return Refuse(...)". With --json the same
// message also goes to `out` as an object, so a script gets an answer there as well as on `err`.
int Refuse(const CliOptions& options, const std::string& message, int code, std::FILE* out,
           std::FILE* err) {
  if (options.json) {
    const nlohmann::json report = {{"error", message}, {"exit_code", code}};
    // The replace handler swaps invalid UTF-8 for U+FFFD; the default one would throw, and a path
    // or an address in the message may hold any bytes.
    std::fprintf(out, "%s\n", report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  }
  std::fprintf(err, "pagewick-cli: %s\n", message.c_str());
  return code;
}

// The exit code of a suggestion that stopped short, told to the user;
// nothing when it went through.
std::optional<int> StopCode(const CliOptions& options, const Suggestion& suggestion,
                            const std::string& listAddress, std::FILE* out, std::FILE* err) {
  // An interrupt is told on `err` alone, even with --json.
  if (suggestion.stop == SuggestionStop::kInterrupted) {
    std::fprintf(err, "pagewick-cli: interrupted\n");
    return kExitInterrupted;
  }
  if (suggestion.stop == SuggestionStop::kListFailed) {
    const std::string why = PageFailureText(suggestion.listFailure);
    return Refuse(options,
                  ShownReason("the list page could not be fetched: " + listAddress + ": " + why,
                              suggestion.listFailure),
                  kExitListFailed, out, err);
  }
  return std::nullopt;
}

// Prints the keys whose values changed, one a line, as UTF-8.
void PrintChanges(const std::vector<ChangedKey>& changes, std::FILE* out) {
  if (changes.empty()) {
    std::fprintf(out, "No marker changed.\n");
    return;
  }
  std::fprintf(out, "Changed (%zu):\n", changes.size());
  for (const ChangedKey& change : changes) {
    // The values are compared and kept as GBK and turned into UTF-8 only here, for printing.
    std::fprintf(out, "  [%s] %s: \"%s\" -> \"%s\"\n", change.section.c_str(), change.key.c_str(),
                 LosslessGbkToUtf8(change.before).c_str(), LosslessGbkToUtf8(change.after).c_str());
  }
}

// suggest --site: new rules for a site of the library from its first
// novel's current pages, written to the site's file once they pass the check.
int RunSuggestSite(const CliOptions& options, const std::atomic<bool>& interrupted, std::FILE* out,
                   std::FILE* err) {
  // Declared outside the try block because the steps below go on using all three after the setup
  // has succeeded.
  std::unique_ptr<Library> library;
  SiteRulesFound found;
  std::unique_ptr<FetchSession> session;
  try {
    library = std::make_unique<Library>(DefaultLibraryPlace());
    found = library->RulesOfSite(SiteNamed(Utf8ToLosslessGbk(options.site)));
    // Must come before anything reads found.novel, which is dereferenced without a further test
    // below. The name is turned into GBK because the handler converts the whole message back to
    // UTF-8.
    if (!found.novel) throw Failure("the library has no novel on the site " + Utf8ToLosslessGbk(options.site));
    session = std::make_unique<FetchSession>(options.PacedFetch(SuggestionPacing(found.rules.pacing)));
  } catch (const Failure& failure) {
    return Refuse(options, LosslessGbkToUtf8(failure.message()), kExitUsage, out, err);
  }
  if (!options.quiet) {
    // The library keeps a novel's name in UTF-8 already.
    std::fprintf(err, "Site: %s, with the novel %s\n", LosslessGbkToUtf8(found.site).c_str(),
                 VisibleText(found.novel->name).c_str());
  }
  // The chapters read before are the story: the new markers go around
  // their text. The check reads the pages the suggestion fetched.
  KnownChapters known(*found.novel, found.rules.book.cleanup);
  PageMemory memory;
  // The empty argument stands where RunSuggest passes its checkpoint on the file name: here the
  // site's file is meant to be there already. `known` and `memory` have to live until this call
  // returns, and `memory` until the check is done.
  const Suggestion suggestion = SuggestRules(found.rules.site.listAddress, *session, interrupted, {},
                                             &memory, known.Text());
  if (const std::optional<int> code =
          StopCode(options, suggestion, LosslessGbkToUtf8(found.rules.site.listAddress), out, err)) {
    return *code;
  }
  // What still reads the pages as the new rules do stays as it was.
  ListFinding finding = suggestion.finding;
  // Changes `finding` in place, which is why it is a copy of the one in the const suggestion. The
  // rules must be taken from it only after this call, or they would lack the old values that were
  // kept.
  KeepFittingRules(found.rules, suggestion.listTexts, suggestion.sampled, &finding);
  SerialRules rules = finding.rules;
  // Name, list address and pacing are the library's own and not up for suggestion. Set before
  // ChangedKeys compares the two sets, they cannot differ there.
  rules.site.novelName = found.rules.site.novelName;
  rules.site.listAddress = found.rules.site.listAddress;
  rules.pacing = found.rules.pacing;
  for (MissingRule rule : finding.missing) {
    const MissingRuleWords words = MissingWords(rule);
    std::fprintf(err, "could not find %s (%s)\n", words.part, words.keys);
  }
  PrintChanges(ChangedKeys(found.rules, rules), out);
  const RuleCheck check = CheckRules(rules, EncodingChoice::kRules, 1, *session, interrupted, &memory);
  PrintCheckReport(check, EncodingChoice::kRules, options.quiet, out);
  // Either fault alone keeps the old file. If a rule is missing although the check passed, the
  // code is kExitSomeFailed; if nothing is missing but the check failed, the check gives the code.
  if (!finding.missing.empty() || !check.passed()) {
    std::fprintf(err, "the site's file %s is left as it was\n", found.file.c_str());
    return finding.missing.empty() ? CheckExitCode(check) : kExitSomeFailed;
  }
  // Tested only now, so a dry run fetches, compares and checks like a real one and leaves out just
  // the saving.
  if (options.dryRun) {
    std::fprintf(err, "--dry-run: the site's file %s is left as it was\n", found.file.c_str());
    return kExitOk;
  }
  try {
    const SiteSaved saved = SaveSiteRules(*library, rules, found.pacing);
    std::fprintf(err, "%s %s\n", saved.changed || saved.created ? "wrote" : "unchanged:",
                 saved.file.c_str());
  } catch (const Failure& failure) {
    return Refuse(options, LosslessGbkToUtf8(failure.message()), kExitUsage, out, err);
  }
  return kExitOk;
}

}  // namespace

int RunSuggest(const CliOptions& options, const std::atomic<bool>& interrupted, std::FILE* out,
               std::FILE* err) {
  if (!options.site.empty()) return RunSuggestSite(options, interrupted, out, err);
  // No rules are known yet for a bare address, so the pacing is worked out from default values.
  const FetchSettings fetch = options.PacedFetch(SuggestionPacing({}));
  std::unique_ptr<FetchSession> session;
  try {
    session = std::make_unique<FetchSession>(fetch);
  } catch (const Failure& failure) {
    return Refuse(options, LosslessGbkToUtf8(failure.message()), kExitUsage, out, err);
  }
  // Refused before any page is fetched: an existing file stays the reader's.
  std::string path = options.outputFile;
  const FileSystem& files = SystemFileSystem();
  // Applies to a name given by the user; without one, path is empty and the name is tested at the
  // checkpoint below.
  if (!path.empty() && !options.force && files.Exists(path)) {
    return Refuse(options, path + " exists; --force replaces it", kExitUsage, out, err);
  }
  const std::string listAddress = Utf8ToLosslessGbk(options.listAddress);
  // The file the novel's name gives is known once the list is read: one
  // that exists is refused before any chapter is fetched.
  const ListCheckpoint goOn = [&](const ListFinding& list) {
    const std::string named = path.empty() ? SuggestedFileName(list.rules.site.novelName) : path;
    return options.force || !files.Exists(named);
  };
  // The check after writing reads the pages the suggestion fetched.
  PageMemory memory;
  const Suggestion suggestion = SuggestRules(listAddress, *session, interrupted, goOn, &memory);
  if (const std::optional<int> code = StopCode(options, suggestion, options.listAddress, out, err)) {
    return *code;
  }
  const ListFinding& finding = suggestion.finding;
  const auto& missing = finding.missing;
  // Without a chapter list there is nothing worth writing, so this is the one missing rule that
  // ends the command before the file is made. Other missing rules are noted in the file instead.
  if (std::find(missing.begin(), missing.end(), MissingRule::kChapterList) != missing.end()) {
    return Refuse(options, "no list of chapters found on " + options.listAddress +
                               ": give the address of the novel's list of chapters",
                  kExitSomeFailed, out, err);
  }
  if (path.empty()) path = SuggestedFileName(finding.rules.site.novelName);
  // This is where a stop at the checkpoint gets its message: StopCode has no case for it, and the
  // same name is found to exist again here. It also catches a file that appeared while the pages
  // were being fetched.
  if (!options.force && files.Exists(path)) {
    return Refuse(options, path + " exists; --force replaces it, -o names another file",
                  kExitUsage, out, err);
  }

  // What was not found stands in the file above the keys left empty.
  std::string content;
  // Each note starts with ";", which makes it a comment line in the ini file.
  for (MissingRule rule : missing) {
    const MissingRuleWords words = MissingWords(rule);
    content += std::string("; suggest found no ") + words.part + ": " + words.keys + " left empty\n";
  }
  // 0 means that the markers are plain text and need no note; another number is the pattern's
  // group that holds the address.
  const size_t group = finding.rules.book.cleanup.addressGroup;
  const std::string groupNote =
      group == 0 ? std::string()
                 : "the chapter links are written in more than one form: 章节开始 and 章节结束 "
                   "are a pattern whose group " + std::to_string(group) +
                       " holds the address ([净化] 地址分组), which only pagewick-cli and "
                       "pagewick-shelf read";
  if (!groupNote.empty()) content += "; " + groupNote + "\n";
  // The notes are built as UTF-8 and turned into GBK before the rules are added, so that the file
  // has a single encoding.
  content = WithSerialRules(Utf8ToLosslessGbk(content), finding.rules);
  const FileStatus written = SystemFileSystem().ReplaceFile(path, content, 0666);
  if (!written.ok()) {
    return Refuse(options, "Unable to write to " + path + ": " + SystemErrorText(written.error),
                  kExitUsage, out, err);
  }
  // --quiet drops these lines only here; the same notes still stand in the file.
  if (!options.quiet) {
    std::fprintf(err, "wrote %s (list pages %zu, chapters sampled %zu, chapter pages %zu)\n",
                 path.c_str(), suggestion.listPages.size(), suggestion.samples.size(),
                 suggestion.chapterPagesFetched);
    for (MissingRule rule : missing) {
      const MissingRuleWords words = MissingWords(rule);
      std::fprintf(err, "could not find %s (%s)\n", words.part, words.keys);
    }
    if (!groupNote.empty()) std::fprintf(err, "note: %s\n", groupNote.c_str());
    // Flushed before the check prints to `out`, so that the lines keep their order when both
    // streams go to one place.
    std::fflush(err);
  }

  LoadedRules loaded;
  try {
    // Reads back what was just written, so the check judges the file as a later run will load it
    // and not the rules in memory.
    loaded = LoadRules(path);
  } catch (const Failure& failure) {
    return Refuse(options, LosslessGbkToUtf8(failure.message()), kExitSomeFailed, out, err);
  }
  const RuleCheck check =
      CheckRules(loaded.rules, EncodingChoice::kRules, 1, *session, interrupted, &memory);
  if (options.json) {
    char* buffer = nullptr;
    size_t size = 0;
    // PrintCheckJson writes only to a FILE, so its output is caught in memory to add keys to it.
    // The buffer and size may be read once the stream is closed, and the buffer must then be freed
    // here. In this block `memory` is that stream, not the PageMemory.
    std::FILE* memory = open_memstream(&buffer, &size);
    PrintCheckJson(check, EncodingChoice::kRules, loaded.file, memory);
    std::fclose(memory);
    nlohmann::json report = nlohmann::json::parse(std::string(buffer, size), nullptr, false);
    std::free(buffer);
    nlohmann::json notFound = nlohmann::json::array();
    for (MissingRule rule : missing) notFound.push_back(MissingWords(rule).keys);
    report["suggested_file"] = path;
    report["not_found"] = notFound;
    // Replaces the check's own code so that the object agrees with what the function returns
    // below.
    if (!missing.empty()) report["exit_code"] = kExitSomeFailed;
    std::fprintf(out, "%s\n", report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  } else {
    PrintCheckReport(check, EncodingChoice::kRules, options.quiet, out);
  }
  // A missing rule outweighs the check: even if all its tests passed, the command reports
  // kExitSomeFailed.
  if (!missing.empty()) return kExitSomeFailed;
  return CheckExitCode(check);
}

}  // namespace pagewick
