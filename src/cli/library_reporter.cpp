/*
 * Turns the events of a library update into output, in one of four styles that MakeLibraryReporter
 * selects. The update calls the listener with the plan, then with what happens to novels, chapters
 * and sites, and with Done at the end. The three styles for people share the closing summary from
 * SummaryLines, while the JSON style writes one object per line and builds its own final event.
 * The exit code is derived from the same result, so the JSON can carry it too.
 */
#include "library/update_progress.h"
#include "cli/outcome_words.h"
#include "cli/library_reporter.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>

#include "base/failure.h"
#include "base/utf8.h"
#include "cli/cli_options.h"
#include "cli/refetch_advice.h"
#include "cli/terminal_text.h"
#include "library/site_key.h"

namespace pagewick {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Site lines beyond these fold into one, so the display fits a screen.
constexpr size_t kSiteLinesShown = 12;

// Measured on the steady clock, so a change of the system time during an update does not distort
// rates or durations.
milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// Gives "A, B" for two names and "" for an empty list, so callers that put text around it have to
// test for emptiness first.
std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

std::string SiteChangedLine(const std::string& site, const std::vector<std::string>& novels) {
  return "site " + site + " changed: its pages no longer fit the rules (" + JoinNames(novels) +
         "): check them with pagewick-cli check --site " + site +
         ", or find new ones with pagewick-cli suggest --site " + site +
         "; the chapters that failed are fetched at the next update";
}

std::string SiteFileFaultText(const SiteFileProblem& problem, const std::string& file) {
  const std::string where = file + (problem.line > 0 ? ", line " + std::to_string(problem.line)
                                                     : std::string()) + ": ";
  const std::string mend = "; mend it, or add a novel of the site again with pagewick-cli add --rules FILE";
  switch (problem.fault) {
    case SiteFileFault::kNotText:
      return where + "the file holds zero bytes, so it is no GBK or UTF-8 text (UTF-16?)" + mend;
    case SiteFileFault::kNoRulesSection:
      return where + "the file has no section [配置文件]" + mend;
    case SiteFileFault::kValueTooLong:
      return where + "the value of " + problem.key + " is longer than " +
             std::to_string(kMaxSiteValueBytes) + " bytes" + mend;
    case SiteFileFault::kUnreadableValue:
      return where + "the value of " + problem.key + " is neither GBK nor UTF-8 text" + mend;
    // Listed rather than covered by a default, so that the compiler can warn when a new fault has
    // no text.
    case SiteFileFault::kNone: break;
  }
  return "";
}

// These words are the values of "outcome" in the JSON output, so changing one breaks the scripts
// that read it.
const char* OutcomeName(NovelOutcome outcome) {
  switch (outcome) {
    case NovelOutcome::kUpdated: return "updated";
    case NovelOutcome::kSomeFailed: return "some_failed";
    case NovelOutcome::kFailed: return "failed";
    case NovelOutcome::kInterrupted: return "interrupted";
    case NovelOutcome::kNotRun: break;
  }
  return "not_run";
}

// Prints the summary when the update is over.
class QuietReporter : public LibraryListener {
 public:
  // Borrows the stream: it is neither opened nor closed here and must outlive the reporter.
  explicit QuietReporter(std::FILE* err) : err_(err) {}
  void Done(const LibraryUpdateResult& result) override {
    for (const std::string& line : SummaryLines(result)) PrintLine(err_, "%s\n", line.c_str());
    std::fflush(err_);
  }

 protected:
  std::FILE* err_;
  Clock::time_point started_ = Clock::now();
};

// Writes one line per event, for an `err` that is no terminal. Done is inherited, so the summary
// follows the last event line.
class LineReporter : public QuietReporter {
 public:
  using QuietReporter::QuietReporter;
  void ListRead(const NovelKey& novel, const std::string& listAddress, size_t listed,
                size_t toFetch) override {
    // Remembered because the chapter events carry only their place, not the total. The "[5/42]" of
    // later lines takes its 42 from here, and would show 0 for a novel whose list was never read.
    listed_[novel.name] = listed;
    PrintLine(err_, "%s: %zu chapters listed on %s, %zu to fetch\n", novel.name.c_str(),
                 listed, listAddress.c_str(), toFetch);
  }
  void ChapterStored(const NovelKey& novel, const ChapterEvent& chapter) override {
    PrintLine(err_, "%s: [%zu/%zu] %s\n", novel.name.c_str(), chapter.place,
                 listed_[novel.name], chapter.title.c_str());
  }
  void Retry(const NovelKey& novel, const ChapterEvent& chapter, const std::string& url,
             int attempt, milliseconds wait, const PageFailure& why) override {
    // The wait comes in milliseconds; dividing by 1000.0 keeps the fraction, so 1500 prints as
    // "1.5 s".
    PrintLine(err_, "%s: [%zu/%zu] try %d of %s failed (%s), again in %.1f s\n",
                 novel.name.c_str(), chapter.place, listed_[novel.name], attempt, url.c_str(),
                 PageFailureText(why).c_str(), wait.count() / 1000.0);
  }
  void ChapterFailed(const NovelKey& novel, const ChapterEvent& chapter) override {
    PrintLine(err_, "%s: [%zu/%zu] failed: %s: %s\n", novel.name.c_str(), chapter.place,
                 listed_[novel.name], chapter.address.c_str(),
                 ChapterFailureText(chapter.misfit, chapter.misfitPage, chapter.why,
                                    chapter.pageAddress)
                     .c_str());
  }
  // Says nothing for a novel that was not run, and only the reason for one that failed. In the
  // remaining cases the line gives the counts, with any shortfall added after "; ".
  void NovelDone(const NovelUpdate& update) override {
    const Novel& novel = update.novel;
    if (update.outcome == NovelOutcome::kNotRun) return;
    const std::string shortfall = NovelShortfallText(update);
    if (update.outcome == NovelOutcome::kFailed) {
      PrintLine(err_, "%s: failed: %s\n", novel.name.c_str(), shortfall.c_str());
      return;
    }
    PrintLine(err_, "%s: +%zu new, %zu of %zu chapters written to %s%s%s\n",
                 novel.name.c_str(), novel.newAtLastUpdate, update.result.written, update.result.listed,
                 novel.output.c_str(), shortfall.empty() ? "" : "; ", shortfall.c_str());
  }

 private:
  // Listed chapters by novel name. Keyed by name because events of different novels may alternate.
  std::map<std::string, size_t> listed_;
};

// A block of lines redrawn in place: one per site, then the total.
class ProgressReporter : public QuietReporter {
 public:
  using QuietReporter::QuietReporter;
  void Planned(const std::vector<SitePlan>& sites) override {
    for (const SitePlan& plan : sites) {
      // The index is taken before the push, so it is the place the new entry will have: the first
      // site gets 0.
      index_[plan.site] = sites_.size();
      Site site;
      site.site = plan.site;
      site.novels = plan.novels.size();
      sites_.push_back(std::move(site));
    }
    progress_.Planned(sites);
    Draw(true);
  }
  void NovelStarted(const NovelKey& novel) override {
    // Planned must have run first with this site in it. For an unknown site the map would insert
    // index 0 and the update would land on the wrong line, or outside an empty vector.
    Site& site = sites_[index_[novel.site]];
    site.current = novel.name;
    progress_.Started(novel.name);
    Draw(true);
  }
  void ListRead(const NovelKey& novel, const std::string&, size_t, size_t toFetch) override {
    progress_.ListRead(novel.name, toFetch);
    Draw(false);
  }
  void ChapterFailed(const NovelKey&, const ChapterEvent&) override {
    // No redraw here; the new count shows up with the next one.
    ++failures_;
  }
  void Progress(const NovelKey& novel, const UpdateProgress& progress) override {
    Site& site = sites_[index_[novel.site]];
    progress_.Chapters(novel.name, progress.chaptersDone, progress.chaptersToFetch);
    // The event gives the running page count of one novel, so only the growth since the previous
    // event is added to the total. If the site stood at 5 and the event says 8, `pages_` grows by
    // 3.
    pages_ += progress.pagesFetched - site.pages;
    site.pages = progress.pagesFetched;
    Draw(false);
  }
  void NovelDone(const NovelUpdate& update) override {
    Site& site = sites_[index_[update.novel.site]];
    ++site.novelsDone;
    progress_.Finished(update.novel.name);
    site.fresh += update.novel.newAtLastUpdate;
    // Clearing the name takes the novel's chapter count off the site's line until the next novel
    // starts.
    site.current.clear();
    // The page count begins again with the site's next novel. Keeping the old value would make the
    // first difference of that novel wrong.
    site.pages = 0;
    Draw(true);
  }
  void SiteDone(const SiteUpdate& update) override {
    Site& site = sites_[index_[update.site]];
    site.over = true;
    // Set before the redraw, as SiteLine looks for the error first.
    site.error = update.failed ? SiteFailureText(update.why) : "";
    Draw(true);
  }
  void Done(const LibraryUpdateResult& result) override {
    // A final redraw, so the block does not stay at a state that the rate limit left behind. If
    // nothing was ever drawn, as with a refused update, only the summary is printed.
    if (drawn_ > 0) Draw(true);
    QuietReporter::Done(result);
  }

 private:
  struct Site {
    std::string site;
    size_t novels = 0;
    size_t novelsDone = 0;
    std::string current;  // the novel being updated
    size_t pages = 0;     // its pages fetched
    size_t fresh = 0;     // new chapters of the site's finished novels
    bool over = false;
    std::string error;
  };

  // The first state that applies ends the line: an error, then a finished site, then the current
  // novel. With one of three novels done and chapter 4 of 10 reached, it reads "[1/3 novels] NAME
  // [4/10]"; between two novels only the count of novels is left.
  std::string SiteLine(const Site& site) const {
    std::string line = "  " + site.site + "  [" + std::to_string(site.novelsDone) + "/" +
                       std::to_string(site.novels) + " novels]";
    if (!site.error.empty()) return line + " failed: " + site.error;
    if (site.over) return line + " done, +" + std::to_string(site.fresh) + " new";
    if (!site.current.empty()) {
      line += " " + site.current + " [" + std::to_string(progress_.ChaptersDone(site.current)) +
              "/" + std::to_string(progress_.ChaptersToFetch(site.current)) + "]";
    }
    return line;
  }

  // At most ten redraws a second: a terminal that scrolls slower than the
  // chapters arrive would hold the update back.
  void Draw(bool force) {
    const auto now = Clock::now();
    // Forced draws pass the limit. They mark changes of state, such as a novel starting or a site
    // ending, while the frequent chapter and page events are the ones held back.
    if (!force && now - lastDraw_ < milliseconds(100)) return;
    lastDraw_ = now;
    std::vector<std::string> lines;
    for (size_t i = 0; i < sites_.size() && i < kSiteLinesShown; ++i) {
      lines.push_back(SiteLine(sites_[i]));
    }
    // With 15 sites, 12 lines are followed by "  and 3 more sites" and the total, 14 lines in all.
    if (sites_.size() > kSiteLinesShown) {
      lines.push_back("  and " + std::to_string(sites_.size() - kSiteLinesShown) + " more sites");
    }
    // Counted from the construction of the reporter, so the rate is an average over the whole run.
    // The test for 0 below avoids a division by zero in the first millisecond.
    const double seconds = Since(started_).count() / 1000.0;
    char total[160];
    std::snprintf(total, sizeof total,
                  "[%zu/%zu novels] %zu/%zu chapters, %.1f pages/s, failures %zu",
                  progress_.finished(), progress_.novels(), progress_.chaptersDone(),
                  progress_.chaptersToFetch(), seconds > 0 ? pages_ / seconds : 0.0,
                  failures_);
    lines.push_back(total);
    const size_t columns = TerminalColumns(err_);
    std::string text;
    // Moves the cursor up by the height of the previous block, which ended with a newline and so
    // left the cursor just below it. The first draw has no block to go back over.
    if (drawn_ > 0) text += "\033[" + std::to_string(drawn_) + "A";
    for (const std::string& line : lines) {
      // Each line is cleared before it is rewritten, since a shorter text would leave the end of
      // the old one standing. One column stays free: a line that wrapped would take two rows, and
      // the next move up would stop too low.
      text += "\r\033[K" + FitWidth(VisibleText(line), columns > 1 ? columns - 1 : columns) + "\n";
    }
    // Must be the number of lines just written, because the next draw moves up by it.
    drawn_ = lines.size();
    // The block goes out as one string with a single flush, which reduces flicker between the
    // lines.
    std::fputs(text.c_str(), err_);
    std::fflush(err_);
  }

  std::vector<Site> sites_;
  std::map<std::string, size_t> index_;
  UpdateProgressModel progress_;
  size_t pages_ = 0, failures_ = 0;
  size_t drawn_ = 0;  // lines of the block on screen
  // Starts at the clock's epoch; the first draw comes from Planned and is forced, so it does not
  // depend on this value.
  Clock::time_point lastDraw_{};
};

// Writes each event as an object on a line of its own to `out`. The field names are an interface
// for scripts. The object type sorts its keys, so the order of the assignments below has no effect
// on the output.
class JsonReporter : public LibraryListener {
 public:
  explicit JsonReporter(std::FILE* out) : out_(out) {}
  void Planned(const std::vector<SitePlan>& sites) override {
    nlohmann::json list = nlohmann::json::array();
    for (const SitePlan& plan : sites) {
      list.push_back({{"site", plan.site},
                      {"parallel", plan.pacing.parallel},
                      {"interval_ms", plan.pacing.interval.count()},
                      {"novels", plan.novels}});
    }
    Emit({{"event", "plan"}, {"sites", list}});
  }
  void NovelStarted(const NovelKey& novel) override { Emit(Event("novel_start", novel)); }
  void ListRead(const NovelKey& novel, const std::string& listAddress, size_t listed,
                size_t toFetch) override {
    // Named "start" because "novel_start" is already used for the moment before the list page has
    // been read.
    nlohmann::json event = Event("start", novel);
    event["list"] = listAddress;
    event["chapters"] = listed;
    event["to_fetch"] = toFetch;
    Emit(event);
  }
  void ChapterStored(const NovelKey& novel, const ChapterEvent& c) override {
    nlohmann::json event = Event("chapter", novel);
    event["number"] = c.place;
    event["url"] = c.address;
    event["title"] = c.title;
    Emit(event);
  }
  void Retry(const NovelKey& novel, const ChapterEvent& c, const std::string& url, int attempt,
             milliseconds wait, const PageFailure& why) override {
    nlohmann::json event = Event("retry", novel);
    event["number"] = c.place;
    // This is the address of the page being tried again, not the chapter's own address, which the
    // "failure" event gives under the same key.
    event["url"] = url;
    event["attempt"] = attempt;
    event["wait_ms"] = wait.count();
    event["reason"] = PageFailureText(why);
    event["kind"] = PageFailureKindName(why.kind);
    Emit(event);
  }
  void ChapterFailed(const NovelKey& novel, const ChapterEvent& c) override {
    nlohmann::json event = Event("failure", novel);
    event["number"] = c.place;
    event["url"] = c.address;
    event["reason"] = ChapterFailureText(c.misfit, c.misfitPage, c.why, c.pageAddress);
    event["kind"] = ChapterFailureKind(c.misfit, c.why);
    Emit(event);
  }
  void Note(const NovelKey& novel, const UpdateRemark& remark) override {
    nlohmann::json event = Event("note", novel);
    event["text"] = RemarkText(remark, WordingFor::kUpdate);
    Emit(event);
  }
  void NovelDone(const NovelUpdate& update) override {
    const Novel& novel = update.novel;
    // The placeholder events come before "novel_done", so a reader has them all by the time the
    // novel is closed.
    for (const PlaceholderChapter& p : update.result.placeholders) {
      nlohmann::json placeholder = Event("placeholder", {novel.name, novel.site});
      placeholder["number"] = p.place;
      placeholder["url"] = p.address;
      placeholder["title"] = p.title;
      Emit(placeholder);
    }
    nlohmann::json event = Event("novel_done", {novel.name, novel.site});
    event["outcome"] = OutcomeName(update.outcome);
    event["new"] = novel.newAtLastUpdate;
    event["fetched"] = update.result.fetched;
    event["listed"] = novel.listed;
    event["chapters"] = novel.chapters;
    event["written"] = update.result.written;
    event["failed"] = novel.failed;
    event["placeholders"] = novel.placeholders;
    event["output"] = novel.output;
    nlohmann::json changed = nlohmann::json::array();
    for (const ChangedChapter& chapter : update.result.changed) {
      changed.push_back({{"number", chapter.place}, {"title", chapter.title}});
    }
    event["changed"] = changed;
    // "moved_to", "moved", "error" and "kind" are left out when they do not apply, so readers must
    // test for the keys. "changed" is always there, as an empty array if need be.
    if (!update.result.movedTo.empty()) event["moved_to"] = update.result.movedTo;
    if (update.result.movedChapters > 0) event["moved"] = update.result.movedChapters;
    if (const std::string shortfall = NovelShortfallText(update); !shortfall.empty()) {
      event["error"] = shortfall;
      event["kind"] = ShortfallKindName(update.why.kind);
    }
    Emit(event);
  }
  void SiteDone(const SiteUpdate& site) override {
    nlohmann::json event = {{"event", "site_done"},
                            {"site", site.site},
                            {"novels", site.novels},
                            {"failed", site.failed}};
    if (site.failed) {
      event["error"] = SiteFailureText(site.why);
      event["kind"] = ShortfallKindName(site.why.kind);
    }
    // Comes second on purpose: when the rules file is at fault, its text, with file and line,
    // replaces the general reason set above, while "kind" stays as it was.
    if (site.fileFault.fault != SiteFileFault::kNone) {
      event["error"] = SiteFileFaultText(site.fileFault, site.file);
      event["file"] = site.file;
      if (site.fileFault.line > 0) event["line"] = site.fileFault.line;
    }
    Emit(event);
    // A separate event after "site_done", sent only when novels of the site no longer fit the
    // rules.
    if (!site.misfitNovels.empty()) {
      Emit({{"event", "site_changed"},
            {"site", site.site},
            {"novels", site.misfitNovels},
            {"text", SiteChangedLine(site.site, site.misfitNovels)}});
    }
  }
  void Done(const LibraryUpdateResult& result) override {
    nlohmann::json fresh = nlohmann::json::array();
    nlohmann::json failed = nlohmann::json::array();
    size_t withNew = 0;
    for (const NovelUpdate& update : result.novels) {
      // A novel that was not run is skipped, since its count was not found by this update.
      if (update.outcome != NovelOutcome::kNotRun && update.novel.newAtLastUpdate > 0) {
        ++withNew;
        fresh.push_back({{"novel", update.novel.name}, {"new", update.novel.newAtLastUpdate}});
      }
      // Includes novels with only some chapters missing, so a name can stand under "new" and
      // "failed" at the same time.
      if (update.outcome == NovelOutcome::kFailed || update.outcome == NovelOutcome::kSomeFailed) {
        failed.push_back({{"novel", update.novel.name},
                          {"site", update.novel.site},
                          {"reason", NovelShortfallText(update)}});
      }
    }
    nlohmann::json failedSites = nlohmann::json::array();
    for (const SiteUpdate& site : result.sites) {
      if (site.failed) {
        failedSites.push_back({{"site", site.site}, {"reason", SiteFailureText(site.why)}});
      }
    }
    // "novels" counts the novels of the result, and the ones skipped as finished are listed apart.
    // The exit code is the one ExitCodeFor gives for the same outcome.
    nlohmann::json done = {{"event", "done"},
                           {"novels", result.novels.size()},
                           {"with_new", withNew},
                           {"new", fresh},
                           {"failed", failed},
                           {"failed_sites", failedSites},
                           {"skipped_finished", result.skippedFinished},
                           {"interrupted", result.outcome == LibraryOutcome::kInterrupted},
                           {"summary", NewChaptersLine(result)},
                           {"exit_code", ExitCodeFor(result.outcome)},
                           {"elapsed_ms", Since(started_).count()}};
    const std::string refusal =
        LibraryRefusalText(result.outcome, result.unknownNames, result.detail);
    // Present only when the update has a refusal to explain.
    if (!refusal.empty()) done["error"] = refusal;
    Emit(done);
  }

 private:
  // Each pair starts with a string, so the nested braces become a JSON object rather than an
  // array.
  static nlohmann::json Event(const char* name, const NovelKey& novel) {
    return {{"event", name}, {"novel", novel.name}, {"site", novel.site}};
  }

  // Titles come from outside; invalid UTF-8 is replaced rather than thrown.
  void Emit(const nlohmann::json& event) {
    // Written without indentation, and line breaks inside strings are escaped, so one event is
    // exactly one line.
    const std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fprintf(out_, "%s\n", line.c_str());
    // Flushed per event, so a program reading a pipe sees it at once and not when the buffer
    // fills.
    std::fflush(out_);
  }

  std::FILE* out_;
  Clock::time_point started_ = Clock::now();
};

// The new site's name, "" for an address that names none.
std::string SiteOrEmpty(const std::string& address) {
  try {
    // SiteOf throws a Failure for an address without a site; here that only means one hint fewer,
    // so it becomes "".
    return SiteOf(address);
  } catch (const Failure&) {
    return "";
  }
}

// Proposes commands the user can paste, which is why the novel, the address and the sites pass
// through ShellWord. The command for the whole site is added only if the new address names a site.
std::string SiteMovedText(const UpdateSummary::Remark& remark) {
  std::string text = remark.novel + ": the site moved: its list page answers with a permanent "
                     "redirect to " + remark.text + "; `pagewick-cli move " +
                     ShellWord(remark.novel) + " " + ShellWord(remark.text) +
                     "` records it for this novel";
  const std::string site = SiteOrEmpty(remark.text);
  if (!site.empty()) {
    text += ", `pagewick-cli sites move " + ShellWord(remark.site) + " " + ShellWord(site) +
            "` for every novel of the site";
  }
  return text;
}

// Words the line for one or several novels: a count of 1 gives "novel" and "it", any other count
// "novels" and "them". The caller leaves the line out when nothing was skipped.
std::string SkippedFinishedLine(const UpdateSummary& summary) {
  const size_t count = summary.skippedFinished.size();
  return "skipped " + std::to_string(count) + " finished " + (count == 1 ? "novel" : "novels") +
         " that the last " + std::to_string(kQuietUpdatesBeforeSkip) +
         " updates found nothing new in (" + JoinNames(summary.skippedFinished) +
         "); `pagewick-cli update --all`, or naming " + (count == 1 ? "it" : "them") +
         ", updates " + (count == 1 ? "it" : "them") + " too";
}

}  // namespace

// A refusal leaves the switch and gets the usage code. A busy library has its own name but the
// same value, 2, so a script can tell the two apart only by the text.
int ExitCodeFor(LibraryOutcome outcome) {
  switch (outcome) {
    case LibraryOutcome::kComplete: return kExitOk;
    case LibraryOutcome::kSomeFailed: return kExitSomeFailed;
    case LibraryOutcome::kInterrupted: return kExitInterrupted;
    case LibraryOutcome::kBusy: return kExitBusy;
    case LibraryOutcome::kRefused: break;
  }
  return kExitUsage;
}

// With two of five novels having news this gives "2 of 5 novels have new chapters: A +3, B +1".
// With none it stops after "chapters", because the colon comes with the first name.
std::string NewChaptersLine(const LibraryUpdateResult& result) {
  const UpdateSummary summary = SummarizeUpdate(result);
  std::string names;
  for (const UpdateSummary::Fresh& fresh : summary.withNew) {
    names += (names.empty() ? ": " : ", ") + fresh.novel + " +" + std::to_string(fresh.chapters);
  }
  return std::to_string(summary.withNew.size()) + " of " + std::to_string(summary.novels) +
         " novels have new chapters" + names;
}

// Builds the closing report in a fixed order: the counts, the skipped novels, failed sites, sites
// that changed, remarks on single novels, and the interruption last.
std::vector<std::string> SummaryLines(const LibraryUpdateResult& result) {
  // Returns early, as an update that was refused or found the library busy has no results to sum
  // up.
  if (result.outcome == LibraryOutcome::kBusy || result.outcome == LibraryOutcome::kRefused) {
    return {"pagewick-cli: " + LibraryRefusalText(result.outcome, result.unknownNames,
                                                   result.detail)};
  }
  // Both lists have to be empty. If finished novels were skipped the library does hold something,
  // and the line about them follows below.
  if (result.novels.empty() && result.skippedFinished.empty()) {
    return {"The library is empty: pagewick-cli add puts a novel in it."};
  }
  const UpdateSummary summary = SummarizeUpdate(result);
  // An update that left out every novel has no "0 of 0" to tell.
  std::vector<std::string> lines;
  if (!result.novels.empty()) lines.push_back(NewChaptersLine(result));
  if (!summary.skippedFinished.empty()) lines.push_back(SkippedFinishedLine(summary));
  for (const UpdateSummary::FailedSite& site : summary.failedSites) {
    // A fault in the rules file is more precise than the general reason, so it is preferred, as in
    // the JSON event.
    const std::string why = site.fileFault.fault != SiteFileFault::kNone
                                ? SiteFileFaultText(site.fileFault, site.file)
                                : SiteFailureText(site.why);
    lines.push_back("site " + site.site + " failed (" + JoinNames(site.novels) + "): " + why);
  }
  for (const UpdateSummary::ChangedSite& site : summary.changedSites) {
    lines.push_back(SiteChangedLine(site.site, site.novels));
  }
  for (const UpdateSummary::Remark& remark : summary.remarks) {
    // There is no default, so a new kind of remark can draw a compiler warning; without a case it
    // would be dropped silently.
    switch (remark.kind) {
      case UpdateSummary::RemarkKind::kNote:
        lines.push_back(remark.novel + ": note: " + RemarkText(remark.note, WordingFor::kUpdate) +
                        RefetchCommandText(remark.note, remark.novel));
        break;
      case UpdateSummary::RemarkKind::kFailed:
      case UpdateSummary::RemarkKind::kSomeFailed:
        // A novel that failed outright reads "NAME failed: ...", one that lost some chapters just
        // "NAME: ...".
        lines.push_back(remark.novel +
                        (remark.kind == UpdateSummary::RemarkKind::kFailed ? " failed: " : ": ") +
                        NovelShortfallText(remark));
        break;
      case UpdateSummary::RemarkKind::kChanged:
        lines.push_back(remark.novel + ": the site changed chapter " +
                        std::to_string(remark.changed.place) + " " + remark.changed.title);
        break;
      case UpdateSummary::RemarkKind::kSiteMoved:
        lines.push_back(SiteMovedText(remark));
        break;
      case UpdateSummary::RemarkKind::kRemoved:
        lines.push_back(remark.novel + ": removed by the site: " + remark.text +
                        " (kept in the chapter store)");
        break;
      case UpdateSummary::RemarkKind::kChaptersMoved:
        lines.push_back(remark.novel + ": " + MovedChaptersText(remark.count));
        break;
      case UpdateSummary::RemarkKind::kTitlesMissing:
        lines.push_back(remark.novel + ": " + TitlesMissingText(remark.count));
        break;
      case UpdateSummary::RemarkKind::kPageBreaks:
        lines.push_back(remark.novel + ": " + PageBreaksText(remark.count, true));
        break;
      case UpdateSummary::RemarkKind::kPlaceholder:
        // For this kind `count` holds the chapter's place and `text` its title.
        lines.push_back(remark.novel + ": chapter " + std::to_string(remark.count) + " \"" +
                        remark.text +
                        "\" is a placeholder of the site, written as it is and fetched again at "
                        "the next update");
        break;
      case UpdateSummary::RemarkKind::kBookKept:
        lines.push_back(remark.novel + ": " + KeptBookText(remark.kept, true));
        break;
      case UpdateSummary::RemarkKind::kReread:
        lines.push_back(remark.novel + ": note: " + RereadText(remark.count));
        break;
    }
  }
  if (result.outcome == LibraryOutcome::kInterrupted) {
    std::string line = "interrupted";
    // Either part may be missing. With both it reads "interrupted: the books of A hold a beginning
    // of the novel; B were not updated"; with only the second, the colon takes the place of the
    // semicolon.
    if (!summary.cut.empty()) {
      line += ": the books of " + JoinNames(summary.cut) + " hold a beginning of the novel";
    }
    if (!summary.notRun.empty()) {
      line += std::string(summary.cut.empty() ? ": " : "; ") + JoinNames(summary.notRun) +
              " were not updated";
    }
    lines.push_back(line);
  }
  return lines;
}

// Only the JSON style writes to `out`; the others get `err`. Both streams remain the caller's and
// must stay open as long as the reporter is used.
std::unique_ptr<LibraryListener> MakeLibraryReporter(ReportStyle style, std::FILE* out,
                                                     std::FILE* err) {
  switch (style) {
    case ReportStyle::kProgressLine: return std::make_unique<ProgressReporter>(err);
    case ReportStyle::kLines: return std::make_unique<LineReporter>(err);
    case ReportStyle::kJson: return std::make_unique<JsonReporter>(out);
    // Leaves the switch for the return below, which also gives a valid reporter for a value
    // outside the enum.
    case ReportStyle::kQuiet: break;
  }
  return std::make_unique<QuietReporter>(err);
}

}  // namespace pagewick
