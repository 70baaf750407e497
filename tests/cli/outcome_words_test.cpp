// The companion's words for the engine's outcomes: every kind has its text,
// and each command's remedies name only options it takes, as its --help
// lists them.
#include "cli/outcome_words.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/check_report.h"
#include "cli/library_reporter.h"
#include "cli/refetch_advice.h"
#include "cli/run_reporter.h"
#include "cli_process.h"
#include "support/temp_folder.h"

namespace pagewick {
namespace {

// Feeds hand-built failures, remarks and refusals to the wording functions and checks the strings
// that come back. Some tests walk a list of kinds and ask for a non-empty text, others pin a full
// sentence. The last part collects the texts a command can print, picks out the options they name
// with a regular expression, and looks these up in the --help output of the real program, run as a
// child process. The lists of kinds are written by hand, so a new enum value is covered once it is
// added to them. Here that leaves out kChapterTooLarge, which needs a size and is tested apart.
const PageFailureKind kPageKinds[] = {
    PageFailureKind::kConnect,     PageFailureKind::kTimeout,
    PageFailureKind::kTls,         PageFailureKind::kRedirectRefused,
    PageFailureKind::kLimit,       PageFailureKind::kHttpStatus,
    PageFailureKind::kInterrupted, PageFailureKind::kOther,
};

// Fills the fields for all kinds alike, so that whichever ones a wording reads, it finds data
// there. Only `text` depends on the kind: an encoding's name for kEncodingText, an address for the
// rest. Both the wording test and the option test draw on this list, so a kind added here is
// checked by both.
std::vector<UpdateRemark> EveryRemark() {
  using Kind = UpdateRemark::Kind;
  std::vector<UpdateRemark> remarks;
  for (Kind kind : {Kind::kEncodingText, Kind::kRecut, Kind::kStale, Kind::kLossy,
                    Kind::kCoverAddress, Kind::kCoverFailed, Kind::kCoverNoImage, Kind::kRepost}) {
    UpdateRemark remark;
    remark.kind = kind;
    remark.count = 3;
    remark.places = {4, 5, 6, 9};
    remark.listed = 12;
    remark.text = kind == Kind::kEncodingText ? "gbk" : "http://127.0.0.1/c.jpg";
    remark.page = {PageFailureKind::kHttpStatus, 404, ""};
    remarks.push_back(remark);
  }
  return remarks;
}

TEST(OutcomeWordsTest, EveryPageFailureHasItsTextAndOnlyARefusedCertificateNamesCacert) {
  // The status 503 and the library's message go in with every kind, though a given text need not
  // use both.
  for (PageFailureKind kind : kPageKinds) {
    const PageFailure failure{kind, 503, "the library's words"};
    const std::string text = PageFailureText(failure);
    EXPECT_FALSE(text.empty()) << static_cast<int>(kind);
    const std::string shown = ShownReason("x: " + text, failure);
    // Comparing two booleans checks both directions: the TLS failure must carry the hint, and the
    // other kinds must not.
    EXPECT_EQ(shown.find("--cacert") != std::string::npos, kind == PageFailureKind::kTls)
        << shown;
  }
  EXPECT_EQ(PageFailureText({PageFailureKind::kHttpStatus, 404, ""}), "HTTP 404");
  EXPECT_EQ(ShownReason("TLS refused: SSL certificate problem",
                        {PageFailureKind::kTls, 0, "SSL certificate problem"}),
            "TLS refused: SSL certificate problem (if a CA of your own signed the site's "
            "certificate, give its PEM file with --cacert FILE)");
}

// The kinds walked here are not the whole enum: kSiteFile, kFetchSetup and kEarlier need data of
// their own and are pinned in the test of fetches and updates below.
TEST(OutcomeWordsTest, EveryShortfallTheLibraryKeepsHasItsText) {
  using Kind = NovelShortfall::Kind;
  for (Kind kind : {Kind::kChaptersFailed, Kind::kChaptersMissing, Kind::kList, Kind::kListMisfit,
                    Kind::kNoChapter, Kind::kSiteRules, Kind::kStoreBusy, Kind::kRefused,
                    Kind::kWriteFailed, Kind::kInterrupted, Kind::kNotRecorded}) {
    NovelShortfall why;
    why.kind = kind;
    // Places are set for every kind, since texts such as the one for failed chapters are built
    // from them.
    why.places = {4, 5, 9};
    EXPECT_FALSE(ShortfallText(why).empty()) << static_cast<int>(kind);
  }
  NovelShortfall failed;
  failed.kind = Kind::kChaptersFailed;
  // Neighbouring places fold into a range and the count is that of the places: 4, 5, 6 become 4-6,
  // 9 stands alone, and the text says 4 chapters.
  failed.places = {4, 5, 6, 9};
  EXPECT_EQ(ShortfallText(failed), "4 chapters failed (4-6, 9)");
  NovelShortfall tls;
  tls.kind = Kind::kList;
  tls.list.kind = ListFailure::Kind::kPage;
  tls.list.address = "https://127.0.0.1:8443/a1/index.html";
  tls.list.page = {PageFailureKind::kTls, 0, "SSL certificate problem"};
  // ShortfallText gives the bare reason, without the --cacert hint. NovelShortfallText and
  // SiteFailureText add that hint for the same failure, as the test of fetches and updates shows.
  EXPECT_EQ(ShortfallText(tls),
            "the list page https://127.0.0.1:8443/a1/index.html could not be fetched: TLS "
            "refused: SSL certificate problem");
  // A default-made shortfall means that nothing fell short, and its text is empty. The walks over
  // kinds must therefore set `kind` first, or they would test this case.
  EXPECT_EQ(ShortfallText(NovelShortfall{}), "");
}

TEST(OutcomeWordsTest, EveryNoteOfARemovalHasItsText) {
  // A kept store is reported by its reason alone, while a file that could not be deleted is named
  // by its path, which tells the user what is left on the disk.
  EXPECT_EQ(RemoveNoteText({RemoveNote::Kind::kStoreKept, "/s/甲.sqlite", "not a chapter store"}),
            "the chapter store was kept: not a chapter store");
  EXPECT_EQ(RemoveNoteText({RemoveNote::Kind::kFileNotDeleted, "/s/甲.sqlite-wal",
                            "Permission denied"}),
            "cannot delete /s/甲.sqlite-wal: Permission denied");
}

TEST(OutcomeWordsTest, EveryRemarkHasItsTextAndUpdateNamesNoOptionItRefuses) {
  for (const UpdateRemark& remark : EveryRemark()) {
    const std::string download = RemarkText(remark, WordingFor::kDownload);
    const std::string update = RemarkText(remark, WordingFor::kUpdate);
    EXPECT_FALSE(download.empty()) << static_cast<int>(remark.kind);
    EXPECT_FALSE(update.empty()) << static_cast<int>(remark.kind);
    // These options belong to the download wording. An update that suggested one would send the
    // user to an option the command refuses, so the same remark has two wordings, chosen by
    // WordingFor.
    for (const char* refused : {"--fresh", "--refresh", "--keep-pages"}) {
      EXPECT_EQ(update.find(refused), std::string::npos) << update;
    }
  }
  UpdateRemark stale;
  stale.kind = UpdateRemark::Kind::kStale;
  stale.places = {4, 5, 6, 9};
  // The number after --refresh counts chapters from the end of the list: with 12 listed and the
  // first stale place 4, it is 12 - 4 + 1 = 9, which covers places 4 to 12. That it equals the
  // last stale place, also 9, is chance.
  stale.listed = 12;
  EXPECT_EQ(RemarkText(stale, WordingFor::kDownload),
            "the rules that shape the text changed since 4 of the stored chapters were fetched, "
            "and their pages were not kept (--keep-pages): chapters 4-6, 9 still have the old "
            "text; run again with --fresh to fetch every chapter again, or --refresh 9 to fetch "
            "the chapters from 4 on");
  EXPECT_EQ(RemarkText(stale, WordingFor::kUpdate),
            "the rules that shape the text changed since 4 of the stored chapters were fetched, "
            "and their pages were not kept: chapters 4-6, 9 still have the old text, and an "
            "update fetches only what the chapter store lacks");
  UpdateRemark repost;
  repost.kind = UpdateRemark::Kind::kRepost;
  // The order matters: the first place is the chapter the book keeps, the second the one where it
  // was posted again.
  repost.places = {5, 12};
  repost.text = "第5章 山路";
  EXPECT_EQ(RemarkText(repost, WordingFor::kUpdate),
            "第5章 山路 at place 12 of the list is the chapter at place 5 posted again (去重): the "
            "book holds it once, at place 5");
}

TEST(OutcomeWordsTest, EveryReasonACheckFailsForHasItsText) {
  using Kind = CheckFailure::Kind;
  // The order of this list is relied on below, where failures[1] is the marker missing from the
  // list region. Insert new entries after it, or change that index too.
  std::vector<CheckFailure> failures = {
      {Kind::kMarkerMissing, "列表开始", CheckPage::kList, CheckStop::kNone},
      {Kind::kMarkerMissing, "章节开始", CheckPage::kListRegion, CheckStop::kNone},
      {Kind::kMarkerMissing, "标题开始", CheckPage::kSample, CheckStop::kNone},
      {Kind::kEmptyTitle, "", CheckPage::kSample, CheckStop::kNone},
      {Kind::kEmptyBody, "", CheckPage::kSample, CheckStop::kNone},
  };
  // Each way a check can stop is a failure of the one kind kStopped, told apart by `stop`. That is
  // why the message of the loop below prints the stop and not the kind.
  for (CheckStop stop : {CheckStop::kInterrupted, CheckStop::kListFailed,
                         CheckStop::kPatternBroken, CheckStop::kNoSample,
                         CheckStop::kSampleFailed}) {
    failures.push_back({Kind::kStopped, "", CheckPage::kList, stop});
  }
  for (const CheckFailure& failure : failures) {
    EXPECT_FALSE(CheckFailureText(failure).empty()) << static_cast<int>(failure.stop);
  }
  EXPECT_EQ(CheckFailureText(failures[1]), "章节开始 not found on the list region");
}

// Fetching, downloading and the library.

TEST(OutcomeWordsTest, EveryFailureOfAFetchOrAnUpdateHasItsTextAndTlsNamesCacert) {
  const PageFailure tls{PageFailureKind::kTls, 0, "SSL certificate problem"};
  const std::string hint =
      " (if a CA of your own signed the site's certificate, give its PEM file with --cacert FILE)";
  // The limit is given in bytes and shown in the largest unit that divides it evenly. 64 << 20
  // bytes are 64 MB; 1536 * 1024 bytes are one and a half MB, so they are shown as 1536 KB; 1000
  // is not a whole number of KB and stays in bytes.
  EXPECT_EQ(PageFailureText({PageFailureKind::kChapterTooLarge, 0, "", size_t{64} << 20}),
            "chapter larger than 64 MB over its pages");
  EXPECT_EQ(PageFailureText({PageFailureKind::kChapterTooLarge, 0, "", 1536 * 1024}),
            "chapter larger than 1536 KB over its pages");
  EXPECT_EQ(PageFailureText({PageFailureKind::kChapterTooLarge, 0, "", 1000}),
            "chapter larger than 1000 bytes over its pages");
  EXPECT_EQ(ShownPageFailure(tls), "TLS refused: SSL certificate problem" + hint);
  // With BodyMisfit::kNone the page failure is the reason, and the address goes in front of it.
  EXPECT_EQ(ChapterFailureText(BodyMisfit::kNone, 0, {PageFailureKind::kHttpStatus, 404, ""},
                               "http://127.0.0.1/1_2.html"),
            "http://127.0.0.1/1_2.html: HTTP 404");
  // With a misfit the page was fetched but its markers did not fit, so the text names the marker
  // and the page number, here 2, and leaves the empty page failure out.
  EXPECT_EQ(ChapterFailureText(BodyMisfit::kStartMissing, 2, {}, ""),
            "the body start marker (正文开始) is not on its page 2; nothing was stored");

  const std::string list = "https://127.0.0.1:8443/a1/index.html";
  // Outcomes that stop an update, with the text wanted for each. A complete or interrupted run
  // gives an empty text. For a busy store, a non-empty `detail` is shown as it is and an empty one
  // is replaced by a general sentence, so both cases are listed.
  struct {
    UpdateOutcome outcome;
    ListFailure listFailure;
    std::string detail;
    std::string text;
  } stops[] = {
      {UpdateOutcome::kComplete, {}, "", ""},
      {UpdateOutcome::kInterrupted, {}, "", ""},
      {UpdateOutcome::kListFailed, {ListFailure::Kind::kPage, list, tls, 0}, "",
       "the list page " + list + " could not be fetched: TLS refused: SSL certificate problem" +
           hint},
      {UpdateOutcome::kListFailed,
       {ListFailure::Kind::kFurtherPage, list + "?p=2", {PageFailureKind::kHttpStatus, 503, ""}, 0},
       "", "a further list page " + list + "?p=2 could not be fetched: HTTP 503"},
      {UpdateOutcome::kStoreBusy, {}, "The chapter store /s is busy",
       "The chapter store /s is busy"},
      {UpdateOutcome::kStoreBusy, {}, "", "another run is using the novel's chapter store"},
      {UpdateOutcome::kRefused, {}, "", "the rules or the chapter store could not be used"},
      {UpdateOutcome::kWriteFailed, {}, "cannot write /b.txt: Permission denied",
       "cannot write /b.txt: Permission denied"},
  };
  // A fresh result for each row keeps one row's detail or list failure from reaching the next.
  for (const auto& c : stops) {
    UpdateResult result;
    result.outcome = c.outcome;
    result.listFailure = c.listFailure;
    result.detail = c.detail;
    EXPECT_EQ(UpdateStopText(result), c.text) << static_cast<int>(c.outcome);
  }

  NovelUpdate down;
  down.why.kind = NovelShortfall::Kind::kList;
  down.why.list = {ListFailure::Kind::kPage, list, tls, 0};
  EXPECT_EQ(NovelShortfallText(down),
            "the list page " + list + " could not be fetched: TLS refused: SSL certificate problem" +
                hint);
  // A list page that could not be fetched reads the same whether it is reported for one novel or
  // for its whole site.
  EXPECT_EQ(SiteFailureText(down.why), NovelShortfallText(down));
  NovelUpdate kept;
  kept.why.kind = NovelShortfall::Kind::kChaptersMissing;
  kept.why.places = {5, 6};
  // A kept book with chapters in it takes the place of the shortfall's own text: the missing
  // chapters 5 and 6 are not mentioned, only that the book was left as it was.
  kept.result.keptBook.chapters = 6;
  EXPECT_EQ(NovelShortfallText(kept), "the book was left as it was");
  // With no chapters in the kept book the shortfall itself is told again. The text names the first
  // missing place, 5, as the point where the book ends, and the failure to record the update
  // follows after a semicolon.
  kept.result.keptBook.chapters = 0;
  kept.unrecorded = true;
  kept.unrecordedDetail = "no such table: novel";
  EXPECT_EQ(NovelShortfallText(kept),
            "the book ends before chapter 5: chapters 5-6 are not in the chapter store; the "
            "library could not record the update: no such table: novel");

  using Kind = NovelShortfall::Kind;
  NovelShortfall file;
  file.kind = Kind::kSiteFile;
  file.file = "/c/sites/a.example.ini";
  file.line = 3;
  // The line number is part of the text here, so that the user can find the entry in the site
  // file.
  EXPECT_EQ(ShortfallText(file),
            "the site file /c/sites/a.example.ini (line 3) cannot be used as the site's rules");
  NovelShortfall setup;
  setup.kind = Kind::kFetchSetup;
  setup.detail = "cannot read /ca.pem";
  EXPECT_EQ(ShortfallText(setup), "fetching from the site could not be set up: cannot read /ca.pem");
  NovelShortfall earlier;
  earlier.kind = Kind::kEarlier;
  earlier.detail = "1 chapter failed (40)";
  // An earlier run's shortfall is kept as finished text, so `detail` must come back unchanged with
  // nothing added around it.
  EXPECT_EQ(ShortfallText(earlier), "1 chapter failed (40)");
  NovelShortfall misfit;
  misfit.kind = Kind::kListMisfit;
  misfit.listMisfit = ListMisfit::kStartMissing;
  misfit.list.address = list;
  EXPECT_EQ(ShortfallText(misfit),
            "the list page " + list + " does not fit the list markers; the book was left as it is");

  EXPECT_EQ(LibraryRefusalText(LibraryOutcome::kBusy, {}, ""),
            "another update of the library is running; try again when it is over");
  // Unknown names are joined with a comma and a space. Without names the detail is the whole text,
  // as in the next check, and a completed run gives an empty one.
  EXPECT_EQ(LibraryRefusalText(LibraryOutcome::kRefused, {"丁", "戊"}, ""),
            "the library holds no novel named 丁, 戊");
  EXPECT_EQ(LibraryRefusalText(LibraryOutcome::kRefused, {}, "The library /l is damaged"),
            "The library /l is damaged");
  EXPECT_EQ(LibraryRefusalText(LibraryOutcome::kComplete, {}, ""), "");
}

// Each of `kinds` has a text: `words` of a refusal of that kind.
template <typename Why, typename Words>
void ExpectEveryKindWorded(std::initializer_list<typename Why::Kind> kinds, Words words) {
  // Why appears in the parameter list only as Why::Kind, from which the compiler cannot deduce it,
  // so callers must write it out, as in ExpectEveryKindWorded<AddRefusal>. The refusal's other
  // fields keep their defaults, which means a text must not come out empty merely because a name
  // or path is missing.
  for (typename Why::Kind kind : kinds) {
    Why why;
    why.kind = kind;
    EXPECT_FALSE(words(why).empty()) << static_cast<int>(kind);
  }
}

TEST(OutcomeWordsTest, EveryRefusalOfAddRemoveAndMoveHasItsText) {
  using Add = AddRefusal::Kind;
  ExpectEveryKindWorded<AddRefusal>(
      {Add::kCheckFailed, Add::kRulesFileMissing, Add::kRulesFileUnreadable, Add::kNoName,
       Add::kControlInName, Add::kNameTaken, Add::kListTaken, Add::kNoWorkingFolder,
       Add::kBookIsFolder, Add::kNoBookFolder, Add::kBookTaken, Add::kSiteRulesUnreadable,
       Add::kBookName, Add::kOther},
      AddRefusalText);
  // The refusals are filled by position: the second field is the novel's name, the third its list
  // address and the fifth the book's file. Reordering the struct's string fields would still
  // compile and put the wrong words into these sentences.
  EXPECT_EQ(AddRefusalText({Add::kNameTaken, "甲", "http://a.example/1/", "", "", ""}),
            "the library holds a novel named 甲 with another list address (http://a.example/1/); "
            "remove it first or give another --name");
  EXPECT_EQ(AddRefusalText({Add::kBookTaken, "甲", "", "", "/books/甲.txt", ""}),
            "the book /books/甲.txt is already written by 甲; give another file with -o");

  using Move = MoveRefusal::Kind;
  ExpectEveryKindWorded<MoveRefusal>(
      {Move::kUpdateRunning, Move::kStoreBusy, Move::kUnknownNovel, Move::kUnknownSite,
       Move::kNoSite, Move::kNotWebAddress, Move::kSameAddress, Move::kAddressTaken,
       Move::kNotAHost, Move::kSameSite, Move::kCannotRead, Move::kCannotWrite,
       Move::kCannotDelete, Move::kFailed},
      MoveRefusalText);
  EXPECT_EQ(MoveRefusalText({Move::kSameSite, "", "", "a.example", "a.example", "", ""}),
            "the site a.example is a.example already");

  // kBusy has two meanings, told apart by storeBusy: an update of the whole library is running, or
  // a run holds this novel's chapter store. Only the second row of the two carries a detail, which
  // is appended after a colon. A failed removal shows its detail alone.
  struct {
    RemoveOutcome outcome;
    bool storeBusy;
    std::string detail;
    std::string text;
  } removals[] = {
      {RemoveOutcome::kRemoved, false, "", ""},
      {RemoveOutcome::kUnknown, false, "", "the library holds no novel named 甲"},
      {RemoveOutcome::kBusy, false, "",
       "an update of the library is running; remove the novel when it is over"},
      {RemoveOutcome::kBusy, true, "The chapter store /s is busy",
       "a run is using the novel's chapter store; remove it when it is over: The chapter store "
       "/s is busy"},
      {RemoveOutcome::kFailed, false, "Cannot use the library /l", "Cannot use the library /l"},
  };
  for (const auto& c : removals) {
    RemoveResult result;
    result.outcome = c.outcome;
    result.storeBusy = c.storeBusy;
    result.detail = c.detail;
    EXPECT_EQ(RemoveRefusalText(result, "甲"), c.text);
  }
}

// The report of `check` as the companion prints it.
std::string Report(const RuleCheck& check, bool quiet = false) {
  // PrintCheckReport writes to a FILE, so the report is caught in memory. open_memstream allocates
  // the buffer and lets it grow as needed; the caller owns it and must release it with free.
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* memory = open_memstream(&buffer, &size);
  PrintCheckReport(check, EncodingChoice::kRules, quiet, memory);
  // The close must come before the buffer is read: buffer and size are brought up to date only by
  // a flush or a close.
  std::fclose(memory);
  // The string is made with the explicit size and copies the bytes, so the buffer can be freed
  // right after.
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

TEST(OutcomeWordsTest, ACheckStoppedOnAPageNamesThePageAndWhyItCouldNotBeHad) {
  // `further` says whether the page that failed was a follow-up page. For the list, both cases
  // name the address and differ in wording. For the sample, the address is named only when a
  // further page failed.
  struct {
    CheckStop stop;
    bool further;
    PageFailure why;
    const char* line;
  } cases[] = {
      {CheckStop::kListFailed, false, {PageFailureKind::kHttpStatus, 404, ""},
       "  could not be fetched: the list page http://127.0.0.1/p could not be fetched: HTTP 404\n"},
      {CheckStop::kListFailed, true, {PageFailureKind::kConnect, 0, "Couldn't connect"},
       "  could not be fetched: a further list page http://127.0.0.1/p could not be fetched: "
       "connection failed: Couldn't connect\n"},
      {CheckStop::kSampleFailed, false, {PageFailureKind::kHttpStatus, 503, ""},
       "  could not be fetched: HTTP 503\n"},
      {CheckStop::kSampleFailed, true, {PageFailureKind::kTls, 0, "bad certificate"},
       "  could not be fetched: http://127.0.0.1/p: TLS refused: bad certificate (if a CA of your "
       "own signed the site's certificate, give its PEM file with --cacert FILE)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    RuleCheck check;
    check.listAddress = "http://127.0.0.1/list";
    check.stop = c.stop;
    check.failedAddress = "http://127.0.0.1/p";
    check.failedFurtherPage = c.further;
    check.failedPage = c.why;
    // A check that stopped at the sample had already read the list, so the report is given a list
    // page, a chapter and the sample's address. The failed address differs from the sample's,
    // which shows which of the two the report prints.
    if (c.stop == CheckStop::kSampleFailed) {
      check.listPages = {check.listAddress};
      check.chapters = {"http://127.0.0.1/1"};
      check.sampleAddress = "http://127.0.0.1/1";
    }
    const std::string report = Report(check);
    EXPECT_NE(report.find(c.line), std::string::npos) << report;
  }
  RuleCheck broken;
  broken.listPages = {"http://127.0.0.1/list"};
  broken.stop = CheckStop::kPatternBroken;
  // The report must pass on the regex library's message word for word, offset included, so that
  // the user can find the place in the pattern.
  broken.patternError = "TPerlRegEx.Compile() - Error in regex at offset 3: missing )";
  EXPECT_NE(Report(broken).find("Chapter links: the pattern does not compile: TPerlRegEx.Compile() "
                                "- Error in regex at offset 3: missing )\n"),
            std::string::npos);
  // Quiet mode is compared as a whole, not searched: it must print this single line and nothing
  // before or after it, and it leaves out the library's message.
  EXPECT_EQ(Report(broken, true), "FAILED: the chapter link pattern does not compile\n");
}

TEST(OutcomeWordsTest, APlaceholderSampleAndAMisleadingEncodingAreSaidWithTheirData) {
  RuleCheck check;
  check.listPages = {"http://127.0.0.1/list"};
  check.encodingText = "gbk";
  check.encodingMisleads = true;
  check.placeholderKind = Placeholder::kPhrase;
  // These bytes are not valid UTF-8, while the report below must show the phrase as UTF-8. The
  // phrase is thus kept in the page's own encoding and has to be converted for printing.
  check.placeholderPhrase = "\xB4\xFD\xB8\xFC";  // 待更
  std::string report = Report(check);
  // rfind with position 0 can match only at the very start, so this checks that the warning opens
  // the report.
  EXPECT_EQ(report.rfind("Warning: 网站编码=gbk is read as UTF-8: only the exact text gb2312 reads "
                         "a site as GBK, so a GBK site wants 网站编码=gb2312\n", 0),
            0u)
      << report;
  EXPECT_NE(report.find("  the sample is a placeholder: it holds \"待更\" (占位文字)\n"),
            std::string::npos)
      << report;
  // The phrase set above stays in the check. The kind alone decides which reason is printed, here
  // the length: 12 characters against a minimum of 100.
  check.placeholderKind = Placeholder::kTooShort;
  check.placeholderCharacters = 12;
  check.minimumCharacters = 100;
  report = Report(check);
  EXPECT_NE(report.find("  the sample is a placeholder: it has 12 characters, fewer than 100 "
                        "(最少字数)\n"),
            std::string::npos)
      << report;
  // An encoding name that is not known gets a longer sentence than gbk, which is a known name that
  // merely does not have the effect one would expect.
  EXPECT_EQ(EncodingTextWarningText("big5"),
            "网站编码=big5 is no encoding the window knows: it is read as UTF-8: only the exact "
            "text gb2312 reads a site as GBK, so a GBK site wants 网站编码=gb2312");
}

TEST(OutcomeWordsTest, EveryChainEndAndEveryMissingRuleHasItsWords) {
  // The JSON report carries these texts as they are: scripts compare them.
  const std::pair<ChainEnd, std::string> ends[] = {
      {ChainEnd::kGoingOn, "not ended"},
      {ChainEnd::kNoNextLink, "no next link"},
      {ChainEnd::kStopAddress, "the next link leads to the next chapter or the list"},
      {ChainEnd::kSeenBefore, "the next link leads to a page already followed"},
      {ChainEnd::kPageLimit, "the page limit"},
  };
  // An exact comparison on purpose: rewording one of these texts changes the output that scripts
  // read.
  for (const auto& [end, text] : ends) EXPECT_EQ(ChainEndText(end), text);
  const std::pair<MissingRule, std::string> missing[] = {
      {MissingRule::kChapterList, "列表开始 to 章节结束"},
      {MissingRule::kListMarkers, "列表开始, 列表结束"},
      {MissingRule::kLinkMarkers, "章节开始, 章节结束"},
      {MissingRule::kChapterPages, "标题开始 to 正文结束"},
      {MissingRule::kTitle, "标题开始, 标题结束"},
      {MissingRule::kBody, "正文开始, 正文结束"},
      {MissingRule::kNovelName, "小说名称"},
  };
  for (const auto& [rule, keys] : missing) {
    EXPECT_EQ(MissingWords(rule).keys, keys);
    // `keys` names the rules to fill in and is compared in full; `part` says in words what they
    // are for and need only be present, apart from the one pinned below.
    EXPECT_NE(std::string(MissingWords(rule).part), "") << keys;
  }
  EXPECT_EQ(std::string(MissingWords(MissingRule::kLinkMarkers).part),
            "chapter link markers that find exactly the list's links");
}

// Every remedy the companion prints names only options of the command it
// names: its own command's, or those of the `pagewick-cli <command>` it
// quotes, as that command's --help lists them.


// The options `command` ("update", "sites move") takes, as its --help lists
// them: long ones and the short ones beside them.
const std::set<std::string>& Accepted(const std::string& command) {
  // Starting the program is slow next to a lookup, and the same command is asked for once per
  // option found, so its options are kept for the rest of the run. Returning a reference is sound
  // because std::map does not move its elements when others are added.
  static std::map<std::string, std::set<std::string>> known;
  auto found = known.find(command);
  if (found != known.end()) return found->second;
  std::vector<std::string> args;
  // A command of two words has to reach the program as two arguments: "sites move" becomes sites,
  // move, --help.
  std::istringstream words(command);
  for (std::string word; words >> word;) args.push_back(word);
  args.push_back("--help");
  const CliRun run = RunCli(args, MakeTempFolder());
  EXPECT_EQ(run.exitCode, 0) << command << ": " << run.err;
  std::set<std::string> options;
  // An option counts only at the start or after white space or a comma, so the hyphen inside a
  // word is not taken for one. In a line such as "-o, --output" both forms are found. The second
  // group holds the option without the separator before it.
  static const std::regex kOption(R"((^|[\s,])(--?[a-zA-Z][a-zA-Z-]*))");
  for (std::sregex_iterator it(run.out.begin(), run.out.end(), kOption), end; it != end; ++it) {
    options.insert((*it)[2].str());
  }
  return known[command] = options;
}

// An option together with the command whose --help must list it, which need not be the command
// that printed the text.
struct Named {
  std::string command;
  std::string option;
};

// The options `text`, printed by `command`, names, each with the command
// it belongs to: after "pagewick-cli <command>", up to the end of that
// quoted command line, they are that command's.
std::vector<Named> NamedOptions(const std::string& text, const std::string& command) {
  std::vector<Named> named;
  // The order of the alternatives matters: "sites move" stands before the general word, or the
  // match would end at "sites". A backtick, semicolon or comma ends a quoted command line. Options
  // must follow white space, an opening bracket or the start of the text, so "4-6" and
  // "a-b.example" yield nothing.
  static const std::regex kToken(R"(pagewick-cli (sites move|[a-z]+)|`|[;,]|(?:^|[\s(])(--?[a-zA-Z][a-zA-Z-]*))");
  // The command that options found from here on belong to. In "pagewick-cli check --site
  // a.example, or run again with --fresh", printed by update, it turns to check, so --site is
  // check's; the comma turns it back, and --fresh is update's.
  std::string owner = command;
  for (std::sregex_iterator it(text.begin(), text.end(), kToken), end; it != end; ++it) {
    const std::smatch& m = *it;
    if (m[1].matched) {
      owner = m[1].str();
    } else if (m[2].matched) {
      named.push_back({owner, m[2].str()});
    } else {
      owner = command;
    }
  }
  return named;
}

void ExpectAccepted(const std::string& command, const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    for (const Named& n : NamedOptions(text, command)) {
      // The set holds an option once or not at all, so the count is 1 or 0. EXPECT rather than
      // ASSERT lets one run list all the wrong remedies.
      EXPECT_EQ(Accepted(n.command).count(n.option), 1u)
          << command << " prints a remedy naming " << n.option << ", which `" << n.command
          << "` refuses: " << text;
    }
  }
}

// Uses ShownPageFailure and not PageFailureText, because the former adds the remedy, and remedies
// are what name options.
std::vector<std::string> PageFailureTexts() {
  std::vector<std::string> texts;
  for (PageFailureKind kind : kPageKinds) {
    texts.push_back(ShownPageFailure({kind, 503, "the library's words"}));
  }
  return texts;
}

// What the library's update and refetch print: the summary of a result
// with every kind of site failure, remark and shortfall.
std::vector<std::string> LibraryTexts() {
  std::vector<std::string> texts = PageFailureTexts();
  LibraryUpdateResult result;
  result.outcome = LibraryOutcome::kSomeFailed;
  const PageFailure tls{PageFailureKind::kTls, 0, "SSL certificate problem"};
  SiteUpdate down;
  down.site = "a.example";
  down.novels = 1;
  down.failedNovels = 1;
  down.failed = true;
  down.why.kind = NovelShortfall::Kind::kList;
  down.why.list = {ListFailure::Kind::kPage, "https://a.example/1/", tls, 0};
  result.sites.push_back(down);
  // A site file can be unusable for several reasons, and each fault gets a site of its own in the
  // result, with the line and the key that the summary may mention.
  for (SiteFileFault fault : {SiteFileFault::kNotText, SiteFileFault::kNoRulesSection,
                              SiteFileFault::kValueTooLong, SiteFileFault::kUnreadableValue}) {
    SiteUpdate broken;
    broken.site = "b.example";
    broken.failed = true;
    broken.why.kind = NovelShortfall::Kind::kSiteFile;
    broken.fileFault = {fault, 3, "列表开始"};
    broken.file = "/sites/b.example.ini";
    result.sites.push_back(broken);
  }
  SiteUpdate changed;
  changed.site = "c.example";
  changed.misfitNovels = {"丙"};
  result.sites.push_back(changed);
  using Kind = NovelShortfall::Kind;
  for (Kind kind : {Kind::kChaptersFailed, Kind::kChaptersMissing, Kind::kList, Kind::kListMisfit,
                    Kind::kNoChapter, Kind::kSiteRules, Kind::kFetchSetup, Kind::kStoreBusy,
                    Kind::kRefused, Kind::kWriteFailed, Kind::kInterrupted, Kind::kNotRecorded}) {
    // Each shortfall is worded three ways: for the novel, for its site, and later within the
    // summary of the whole result. The TLS list failure is set throughout, so that the wordings
    // which use it bring in the --cacert hint.
    NovelUpdate novel;
    novel.novel.name = "甲";
    novel.novel.site = "d.example";
    novel.outcome = NovelOutcome::kFailed;
    novel.why.kind = kind;
    novel.why.places = {4, 5, 9};
    novel.why.list = {ListFailure::Kind::kPage, "https://d.example/1/", tls, 0};
    texts.push_back(NovelShortfallText(novel));
    texts.push_back(SiteFailureText(novel.why));
    result.novels.push_back(novel);
  }
  // An updated novel carries all the remarks at once, together with refetched chapters and a kept
  // book holding 3 chapters where 2 were wanted, so that the summary has all these notes to word.
  NovelUpdate noted;
  noted.novel.name = "乙";
  noted.outcome = NovelOutcome::kUpdated;
  noted.result.remarks = EveryRemark();
  noted.result.refetchedForPageBreaks = 2;
  noted.result.keptBook.chapters = 3;
  noted.result.keptBook.wanted = 2;
  noted.result.keptBook.place = 3;
  result.novels.push_back(noted);
  result.skippedFinished = {"丁"};
  for (const std::string& line : SummaryLines(result)) texts.push_back(line);
  for (const UpdateRemark& remark : EveryRemark()) {
    // The refetch command is appended to the remark as one text, so the options in it are credited
    // to the command it quotes and the remark's own to the command that prints it.
    texts.push_back(RemarkText(remark, WordingFor::kUpdate) + RefetchCommandText(remark, "乙"));
  }
  texts.push_back(KeptBookText(noted.result.keptBook, true));
  for (LibraryOutcome outcome : {LibraryOutcome::kBusy, LibraryOutcome::kRefused}) {
    texts.push_back(LibraryRefusalText(outcome, {"戊"}, ""));
  }
  return texts;
}

TEST(OutcomeWordsTest, EveryRemedyOfEachCommandNamesOnlyOptionsItsCommandTakes) {
  const std::vector<std::string> library = LibraryTexts();
  // The same texts are checked for two commands. An option named outside a quoted command line
  // must therefore be taken by update and by refetch alike.
  ExpectAccepted("update", library);
  ExpectAccepted("refetch", library);

  std::vector<std::string> download = PageFailureTexts();
  // Here the remarks use the download wording, which may name --fresh, --refresh and --keep-pages.
  // The flag false passed below likewise asks for the texts outside the library, where
  // LibraryTexts passes true.
  for (const UpdateRemark& remark : EveryRemark()) {
    download.push_back(RemarkText(remark, WordingFor::kDownload));
  }
  KeptBook kept;
  kept.chapters = 3;
  kept.wanted = 2;
  kept.place = 3;
  download.push_back(KeptBookText(kept, false));
  download.push_back(PageBreaksText(2, false));
  ExpectAccepted("download", download);

  std::vector<std::string> add = PageFailureTexts();
  using Add = AddRefusal::Kind;
  for (Add kind : {Add::kCheckFailed, Add::kRulesFileMissing, Add::kRulesFileUnreadable,
                   Add::kNoName, Add::kControlInName, Add::kNameTaken, Add::kListTaken,
                   Add::kNoWorkingFolder, Add::kBookIsFolder, Add::kNoBookFolder,
                   Add::kBookTaken, Add::kSiteRulesUnreadable, Add::kBookName, Add::kOther}) {
    AddRefusal why;
    // Only the kind is set, so names and paths in these texts have their default values; the
    // options they name are what is checked.
    why.kind = kind;
    add.push_back(AddRefusalText(why));
  }
  ExpectAccepted("add", add);

  std::vector<std::string> move;
  using Move = MoveRefusal::Kind;
  for (Move kind : {Move::kUpdateRunning, Move::kStoreBusy, Move::kUnknownNovel,
                    Move::kUnknownSite, Move::kNoSite, Move::kNotWebAddress, Move::kSameAddress,
                    Move::kAddressTaken, Move::kNotAHost, Move::kSameSite, Move::kCannotRead,
                    Move::kCannotWrite, Move::kCannotDelete, Move::kFailed}) {
    MoveRefusal why;
    why.kind = kind;
    move.push_back(MoveRefusalText(why));
  }
  // Both commands share MoveRefusalText, so its remedies must hold for either of them.
  ExpectAccepted("move", move);
  ExpectAccepted("sites move", move);
}

// The test's own reading of texts, on the forms the words use.
TEST(OutcomeWordsTest, AnOptionBelongsToTheCommandItsTextQuotes) {
  // Guards the reader itself: if NamedOptions found nothing, the checks above would pass without
  // checking a thing. The rows cover an option without a quoted command, one on each side of a
  // comma, a command in backticks, short options, and hyphens that are no options.
  const struct {
    std::string text;
    std::vector<std::string> named;  // "command option"
  } cases[] = {
      {"give its PEM file with --cacert FILE)", {"update --cacert"}},
      {"check them with pagewick-cli check --site a.example, or run again with --fresh",
       {"check --site", "update --fresh"}},
      {"`pagewick-cli update --all`, or naming it, updates it too", {"update --all"}},
      {"give the file with -o; (-j 2)", {"update -o", "update -j"}},
      {"chapters 4-6, 9 of a-b.example", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> named;
    for (const Named& n : NamedOptions(c.text, "update")) named.push_back(n.command + " " + n.option);
    EXPECT_EQ(named, c.named) << c.text;
  }
}

}  // namespace
}  // namespace pagewick
