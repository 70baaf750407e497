/*
 * Turns the events of a download run into output, as lines for a person or as one JSON object per
 * event. MakeRunReporter picks the listener; ListRead has to come before the chapter events, since
 * it supplies the totals they are shown against, and Done closes the run. The three text reporters
 * share a base that remembers whether the list was read and when the run started, and all of them
 * end in PrintSummary. The functions after the classes word single facts of a result and give ""
 * for most facts that do not apply, which the summary uses to skip a line.
 */
#include "cli/run_reporter.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "cli/cli_options.h"
#include "cli/refetch_advice.h"
#include "cli/outcome_words.h"
#include "cli/terminal_text.h"
#include "download/download_policy.h"

namespace pagewick {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Measured on the steady clock, so a change of the system time during a run does not distort it.
// Fractions of a millisecond are cut off.
milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

void PrintSummary(std::FILE* err, const UpdateResult& r, bool listRead, milliseconds elapsed) {
  // Without a list the counts would all describe nothing, so they are left out; the texts after
  // this block are tried either way, since they also explain why a run stopped early.
  if (listRead) {
    // One sentence is put together from up to four pieces and only the last ends the line: "12 of
    // 20 chapters written to a.txt in 3.5 s".
    PrintLine(err, "%zu of %zu chapters", r.written, r.listed);
    if (r.outcome == UpdateOutcome::kInterrupted) PrintLine(err, " (interrupted: incomplete)");
    if (!r.output.empty()) PrintLine(err, " written to %s", r.output.c_str());
    PrintLine(err, " in %.1f s\n", elapsed.count() / 1000.0);
    if (r.listed > 0) {
      PrintLine(err, "%zu new, %zu fetched, %zu from the chapter store\n", r.newChapters, r.fetched,
                   r.fromStore);
    }
    if (r.movedChapters > 0) {
      PrintLine(err, "%s\n", MovedChaptersText(r.movedChapters).c_str());
    }
    for (const PlaceholderChapter& removed : r.removed) {
      PrintLine(err, "removed by the site (kept in the chapter store): %zu %s\n", removed.place,
                   removed.title.c_str());
    }
    if (!r.failed.empty()) {
      PrintLine(err, "%zu chapters failed:\n", r.failed.size());
      for (const ChapterProblem& f : r.failed) {
        PrintLine(err, "  %zu %s: %s\n", f.place, f.address.c_str(),
                     ChapterFailureText(f.misfit, f.misfitPage, f.why, f.pageAddress).c_str());
      }
    }
    if (!r.placeholders.empty()) {
      PrintLine(err,
                   "%zu chapters are placeholders of the site, written as they are and fetched "
                   "again by the next run:\n",
                   r.placeholders.size());
      for (const PlaceholderChapter& p : r.placeholders) {
        PrintLine(err, "  %zu %s\n", p.place, p.title.c_str());
      }
    }
    // Said only when a book was written with a gap ahead of it. When the longer old book was kept
    // instead, KeptBookText below explains that, and this note would contradict it.
    if (!r.missing.empty() && !r.output.empty() && r.keptBook.chapters == 0) {
      PrintLine(err,
                   "the book ends before chapter %zu: chapters %s are not in the chapter store "
                   "yet; run again to fetch them\n",
                   r.missing.front(), PlaceRanges(r.missing).c_str());
    }
  }
  const std::string breaks = PageBreaksText(r.refetchedForPageBreaks, false);
  if (!breaks.empty()) PrintLine(err, "%s\n", breaks.c_str());
  const std::string kept = KeptBookText(r.keptBook, false);
  if (!kept.empty()) PrintLine(err, "%s\n", kept.c_str());
  const std::string titles = TitlesMissingText(r.titlesMissing);
  if (!titles.empty()) PrintLine(err, "%s\n", titles.c_str());
  if (RulesMisfit(r)) {
    PrintLine(err, "the site's pages no longer fit the rules: check them (pagewick-cli "
                      "check)\n");
  }
  // A list that does not fit the rules is explained here, and UpdateStopText further down is then
  // empty, so the same cause is not printed twice.
  const std::string list = ListMisfitText(r);
  if (!list.empty()) PrintLine(err, "pagewick-cli: %s\n", list.c_str());
  for (const UpdateRemark& remark : r.remarks) {
    PrintLine(err, "note: %s\n", RemarkText(remark, WordingFor::kDownload).c_str());
  }
  if (r.reread > 0) PrintLine(err, "note: %s\n", RereadText(r.reread).c_str());
  const std::string stop = UpdateStopText(r);
  if (!stop.empty()) PrintLine(err, "pagewick-cli: %s\n", stop.c_str());
  std::fflush(err);
}

// Says nothing until Done. The clock starts when the reporter is constructed, so the time in the
// summary includes fetching the list.
class QuietReporter : public UpdateListener {
 public:
  explicit QuietReporter(std::FILE* err) : err_(err) {}
  // Stays false when the list could not be had, which makes the summary leave out its counts.
  void ListRead(const std::string&, size_t, size_t) override { listRead_ = true; }
  void Done(const UpdateResult& result) override {
    PrintSummary(err_, result, listRead_, Since(started_));
  }

 protected:
  std::FILE* err_;
  bool listRead_ = false;
  Clock::time_point started_ = Clock::now();
};

// The setup.ini a run reads, named before anything else.
void PrintRulesFile(std::FILE* err, const std::string& rulesFile) {
  // An empty name means there is no file to show. The flush brings the line out before the first
  // page is fetched, even if the stream is buffered.
  if (rulesFile.empty()) return;
  std::fprintf(err, "rules: %s\n", rulesFile.c_str());
  std::fflush(err);
}

// Prints a line for each event as it happens, and the base's summary at the end.
class LineReporter : public QuietReporter {
 public:
  LineReporter(std::FILE* err, const std::string& rulesFile) : QuietReporter(err) {
    PrintRulesFile(err, rulesFile);
  }
  void ListRead(const std::string& listUrl, size_t listed, size_t toFetch) override {
    // The base must hear of the list too: without this call listRead_ stays false and the summary
    // loses its counts.
    QuietReporter::ListRead(listUrl, listed, toFetch);
    // Places are numbered within the whole list, so the lines show "[place/listed]" rather than a
    // share of the chapters to fetch.
    total_ = listed;
    PrintLine(err_, "%zu chapters listed on %s, %zu to fetch\n", listed, listUrl.c_str(),
                 toFetch);
  }
  void ChapterStored(const ChapterEvent& chapter) override {
    PrintLine(err_, "[%zu/%zu] %s\n", chapter.place, total_, chapter.title.c_str());
  }
  void Retry(const ChapterEvent& chapter, const std::string& url, int attempt, milliseconds wait,
             const PageFailure& why) override {
    // PageFailureText gives the bare reason; the advice on --cacert is kept for a final failure. A
    // wait of 1500 ms is shown as 1.5 s.
    PrintLine(err_, "[%zu/%zu] try %d of %s failed (%s), again in %.1f s\n", chapter.place,
                 total_, attempt, url.c_str(), PageFailureText(why).c_str(),
                 wait.count() / 1000.0);
  }
  void ChapterFailed(const ChapterEvent& chapter) override {
    PrintLine(err_, "[%zu/%zu] failed: %s: %s\n", chapter.place, total_,
                 chapter.address.c_str(),
                 ChapterFailureText(chapter.misfit, chapter.misfitPage, chapter.why,
                                    chapter.pageAddress)
                     .c_str());
  }

 private:
  size_t total_ = 0;
};

// Keeps a single line up to date in place of a line per chapter. Failures are only counted while
// the run goes on; their addresses and reasons follow in the summary.
class ProgressLineReporter : public QuietReporter {
 public:
  ProgressLineReporter(std::FILE* err, const std::string& rulesFile) : QuietReporter(err) {
    PrintRulesFile(err, rulesFile);
  }
  void ListRead(const std::string& listUrl, size_t listed, size_t toFetch) override {
    QuietReporter::ListRead(listUrl, listed, toFetch);
    // Sets the total before the first Progress arrives, so the forced drawing already shows how
    // much there is to do.
    progress_.chaptersToFetch = toFetch;
    Draw(true);
  }
  void ChapterFailed(const ChapterEvent&) override { ++failures_; }
  void Progress(const UpdateProgress& progress) override {
    // Stored even when Draw skips this update, so that the next drawing, at the latest the forced
    // one in Done, has the newest figures.
    progress_ = progress;
    Draw(false);
  }
  void Done(const UpdateResult& result) override {
    // The last drawing may have been skipped by the time limit, so it is forced once more; the
    // line break then keeps the summary from being written onto the progress line.
    if (listRead_) {
      Draw(true);
      std::fputs("\n", err_);
    }
    QuietReporter::Done(result);
  }

 private:
  // At most ten redraws a second: a terminal that scrolls slower than the
  // chapters arrive would hold the run back.
  void Draw(bool force) {
    const auto now = Clock::now();
    if (!force && now - lastDraw_ < milliseconds(100)) return;
    lastDraw_ = now;
    const std::string line = ProgressLine(progress_, failures_, Since(started_));
    // Returns to the first column and erases to the end of the line, so a shorter text leaves no
    // remains of a longer one.
    std::fprintf(err_, "\r\033[K%s", line.c_str());
    std::fflush(err_);
  }

  UpdateProgress progress_;
  size_t failures_ = 0;
  Clock::time_point lastDraw_{};
};

// Writes each event to `out` as one object on a line of its own. It does not build on
// QuietReporter, so no summary for people is mixed in; the "done" event carries those facts
// instead.
class JsonReporter : public UpdateListener {
 public:
  JsonReporter(std::FILE* out, const std::string& rulesFile) : out_(out), rules_(rulesFile) {}
  void ListRead(const std::string& listUrl, size_t listed, size_t toFetch) override {
    Emit({{"event", "start"}, {"rules", rules_}, {"list", listUrl}, {"chapters", listed},
          {"to_fetch", toFetch}});
  }
  void ChapterStored(const ChapterEvent& c) override {
    Emit({{"event", "chapter"}, {"number", c.place}, {"url", c.address}, {"title", c.title},
          {"placeholder", c.placeholder}});
  }
  void Retry(const ChapterEvent& c, const std::string& url, int attempt, milliseconds wait,
             const PageFailure& why) override {
    Emit({{"event", "retry"}, {"number", c.place}, {"url", url}, {"attempt", attempt},
          {"wait_ms", wait.count()}, {"reason", PageFailureText(why)},
          {"kind", PageFailureKindName(why.kind)}});
  }
  void ChapterFailed(const ChapterEvent& c) override {
    Emit({{"event", "failure"}, {"number", c.place}, {"url", c.address},
          {"reason", ChapterFailureText(c.misfit, c.misfitPage, c.why, c.pageAddress)},
          {"kind", ChapterFailureKind(c.misfit, c.why)}});
  }
  void Done(const UpdateResult& r) override {
    nlohmann::json placeholders = nlohmann::json::array();
    for (const PlaceholderChapter& p : r.placeholders) {
      // Each placeholder is told twice: as an event of its own before "done", and in the array
      // inside "done". The copy gets the "event" key, so the array's entries stay free of it.
      const nlohmann::json one = {{"number", p.place}, {"url", p.address}, {"title", p.title}};
      nlohmann::json event = one;
      event["event"] = "placeholder";
      Emit(event);
      placeholders.push_back(one);
    }
    nlohmann::json failed = nlohmann::json::array();
    for (const ChapterProblem& f : r.failed) {
      failed.push_back({{"number", f.place},
                        {"url", f.address},
                        {"reason", ChapterFailureText(f.misfit, f.misfitPage, f.why, f.pageAddress)},
                        {"kind", ChapterFailureKind(f.misfit, f.why)}});
    }
    // These keys are present in each "done" event, with empty arrays or zeros where nothing
    // happened. The ones added below appear only when they apply, so a reader must take an absent
    // key as "none" or "false".
    nlohmann::json done = {{"event", "done"},
                           {"chapters", r.listed},
                           {"written", r.written},
                           {"new", r.newChapters},
                           {"fetched", r.fetched},
                           {"from_store", r.fromStore},
                           {"failed", failed},
                           {"missing", r.missing},
                           {"placeholders", placeholders},
                           {"interrupted", r.outcome == UpdateOutcome::kInterrupted},
                           {"output", r.output},
                           {"exit_code", ExitCodeFor(r.outcome)},
                           {"elapsed_ms", Since(started_).count()}};
    if (!rules_.empty()) done["rules"] = rules_;
    if (const std::string stop = UpdateStopText(r); !stop.empty()) done["error"] = stop;
    // Assigned after the stop text and to the same key, so the misfit of the list wins if both
    // have something to say.
    if (r.listMisfit != ListMisfit::kNone) done["error"] = ListMisfitText(r);
    if (RulesMisfit(r)) done["site_changed"] = true;
    if (r.titlesMissing > 0) done["titles_missing"] = r.titlesMissing;
    if (r.movedChapters > 0) done["moved"] = r.movedChapters;
    if (!r.removed.empty()) {
      nlohmann::json removed = nlohmann::json::array();
      for (const PlaceholderChapter& p : r.removed) {
        removed.push_back({{"number", p.place}, {"url", p.address}, {"title", p.title}});
      }
      done["removed"] = removed;
    }
    if (r.refetchedForPageBreaks > 0) done["refetched_for_page_breaks"] = r.refetchedForPageBreaks;
    if (r.keptBook.chapters > 0) {
      done["book_kept"] = {{"chapters", r.keptBook.chapters},
                           {"would_write", r.keptBook.wanted},
                           {"number", r.keptBook.place},
                           {"title", r.keptBook.title},
                           {"text", KeptBookText(r.keptBook, false)}};
    }
    if (!r.remarks.empty()) {
      nlohmann::json notes = nlohmann::json::array();
      for (const UpdateRemark& remark : r.remarks) {
        notes.push_back(RemarkText(remark, WordingFor::kDownload));
      }
      done["notes"] = notes;
    }
    if (r.reread > 0) done["refetched_from_earlier_store"] = r.reread;
    Emit(done);
  }

 private:
  // Titles come from outside; invalid UTF-8 is replaced rather than thrown.
  void Emit(const nlohmann::json& event) {
    // An indent of -1 keeps the object on one line, and line breaks inside strings are escaped, so
    // a reader can split the output at newlines. The flush after it lets a program on a pipe
    // follow the run live.
    const std::string line =
        event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
  }

  std::FILE* out_;
  std::string rules_;
  Clock::time_point started_ = Clock::now();
};

}  // namespace

int ExitCodeFor(UpdateOutcome outcome) {
  switch (outcome) {
    case UpdateOutcome::kComplete: return kExitOk;
    case UpdateOutcome::kSomeFailed: return kExitSomeFailed;
    case UpdateOutcome::kInterrupted: return kExitInterrupted;
    case UpdateOutcome::kListFailed: return kExitListFailed;
    // A run that was refused, found the store busy or could not write shares the exit code of
    // wrong usage. The switch has no default, so a compiler can point out a new outcome that is
    // not listed.
    case UpdateOutcome::kRefused:
    case UpdateOutcome::kStoreBusy:
    case UpdateOutcome::kWriteFailed: break;
  }
  return kExitUsage;
}

// The rate counts every page, while the pages per chapter leave out those of the list. With 25
// pages in 10 s, 5 of them list pages, and 10 of 30 chapters done, the rate is 2.5 and a chapter
// takes 2 pages; the 20 chapters left need 40 pages, 16 s, shown as "0:16".
std::string ProgressLine(const UpdateProgress& progress, size_t failures, milliseconds elapsed) {
  const size_t done = progress.chaptersDone;
  const size_t total = progress.chaptersToFetch;
  const double seconds = elapsed.count() / 1000.0;
  const double rate = seconds > 0 ? progress.pagesFetched / seconds : 0.0;
  // The smaller value is subtracted because these counts are unsigned: more list pages than pages
  // fetched would otherwise wrap to a huge number.
  const size_t chapterPages = progress.pagesFetched - std::min(progress.listPages,
                                                               progress.pagesFetched);
  char eta[32] = "--:--";
  // Each test guards the arithmetic below: no division by a zero rate or by zero chapters done,
  // and no wrapped difference when more is done than was to fetch. Otherwise "--:--" stays.
  if (rate > 0 && done > 0 && total >= done) {
    const double pagesLeft = static_cast<double>(total - done) * chapterPages / done;
    const long long left = static_cast<long long>(pagesLeft / rate + 0.5);
    // Minutes are not split into hours: 3725 s is shown as "62:05".
    std::snprintf(eta, sizeof eta, "%lld:%02lld", left / 60, left % 60);
  }
  char line[160];
  std::snprintf(line, sizeof line, "[%zu/%zu] %.1f pages/s, ETA %s, failures %zu", done, total,
                rate, eta, failures);
  return line;
}

// Gives a sentence for 0 as well, unlike its neighbours, so the caller tests the count first.
std::string RereadText(size_t chapters) {
  return std::to_string(chapters) +
         " chapters stored by an earlier Pagewick may have been read otherwise than the window reads "
         "them; they are fetched again";
}

std::string ListMisfitText(const UpdateResult& result) {
  // A further page of the list is named by its number alone, as in "list page 3", because the
  // result's address is used for the first page; 0 and 1 both lead to the address.
  const std::string page = result.listMisfitPage > 1
                               ? "list page " + std::to_string(result.listMisfitPage)
                               : "the list page " + result.listAddress;
  switch (result.listMisfit) {
    case ListMisfit::kStartMissing:
      return "the list start marker (列表开始) is not on " + page +
             ": the site's pages no longer fit the rules; the book was left as it is";
    case ListMisfit::kEndMissing:
      return "the list end marker (列表结束) is not on " + page +
             " after the start marker: the site's pages no longer fit the rules; the book was "
             "left as it is";
    case ListMisfit::kNoChapterLink:
      return "the list page " + result.listAddress +
             " names no chapter, though the chapter store holds some: the chapter markers "
             "(章节开始, 章节结束) no longer fit the site's pages; the book was left as it is";
    case ListMisfit::kNone: break;
  }
  return "";
}

// Explains why a shorter book did not replace a longer one. With 120 chapters kept, 80 wanted and
// place 81, it says that the book stays at 120 rather than 80 because of chapter 81. `update`
// picks the closing advice, as only a download can be told to use --fresh or --chapters.
std::string KeptBookText(const KeptBook& kept, bool update) {
  if (kept.chapters == 0) return "";
  std::string why;
  // Place 0 marks that no failure was recorded; the chapter is then simply absent from the store.
  if (kept.failure.place != 0) {
    why = "failed: " + ChapterFailureText(kept.failure.misfit, kept.failure.misfitPage,
                                         kept.failure.why, kept.failure.pageAddress);
  } else {
    why = "is not in the chapter store";
  }
  std::string text = "the book was left as it was, with its " + std::to_string(kept.chapters) +
                     " chapters, rather than written with " + std::to_string(kept.wanted) +
                     ": chapter " + std::to_string(kept.place);
  if (!kept.title.empty()) text += " \"" + kept.title + "\"";
  text += " " + why;
  text += update ? "; the next update tries it again"
                 : "; run again to try it again, or ask for a shorter book with --fresh or "
                   "--chapters";
  return text;
}

// "" for 0 lets the caller skip the line. The hint at --keep-pages is left out for an update.
std::string PageBreaksText(size_t refetched, bool update) {
  if (refetched == 0) return "";
  return std::to_string(refetched) + (refetched == 1 ? " chapter was" : " chapters were") +
         " fetched again: stored by an earlier Pagewick, which ran the last paragraph of a "
         "chapter's page into the first of the next, without their pages" +
         std::string(update ? "" : " (--keep-pages)");
}

std::string TitlesMissingText(size_t titlesMissing) {
  if (titlesMissing == 0) return "";
  return "the title markers (标题开始, 标题结束) were not found on " +
         std::to_string(titlesMissing) +
         (titlesMissing == 1 ? " chapter: its title is empty" : " chapters: their titles are empty");
}

// The caller owns the reporter but not the streams, which it keeps as plain pointers, so both must
// stay open until Done has run. JSON goes to `out`, the other styles to `err`.
std::unique_ptr<UpdateListener> MakeRunReporter(ReportStyle style, std::FILE* out,
                                                std::FILE* err, const std::string& rulesFile) {
  switch (style) {
    case ReportStyle::kProgressLine:
      return std::make_unique<ProgressLineReporter>(err, rulesFile);
    case ReportStyle::kLines: return std::make_unique<LineReporter>(err, rulesFile);
    case ReportStyle::kJson: return std::make_unique<JsonReporter>(out, rulesFile);
    // Leaves the switch for the return below, which also serves any value not listed. The quiet
    // style does not get the rules file, so it never names it.
    case ReportStyle::kQuiet: break;
  }
  return std::make_unique<QuietReporter>(err);
}

}  // namespace pagewick
