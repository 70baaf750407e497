// Every remedy the companion prints names only options of the command it
// names: its own command's, or those of the `pagewick-cli <command>` it
// quotes, as that command's --help lists them.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/library_reporter.h"
#include "cli/outcome_words.h"
#include "cli/refetch_advice.h"
#include "cli/run_reporter.h"
#include "cli_process.h"
#include "support/temp_folder.h"

namespace pagewick {
namespace {

// The options `command` ("update", "sites move") takes, as its --help lists
// them: long ones and the short ones beside them.
const std::set<std::string>& Accepted(const std::string& command) {
  // Kept for the whole process, so the program is started for --help once per command and not once
  // per option looked up.
  static std::map<std::string, std::set<std::string>> known;
  auto found = known.find(command);
  if (found != known.end()) return found->second;
  std::vector<std::string> args;
  // Splits "sites move" into two arguments, as a shell would.
  std::istringstream words(command);
  for (std::string word; words >> word;) args.push_back(word);
  args.push_back("--help");
  const CliRun run = RunCli(args, MakeTempFolder());
  EXPECT_EQ(run.exitCode, 0) << command << ": " << run.err;
  std::set<std::string> options;
  // An option has to stand at the start or behind white space or a comma, so the hyphen inside a
  // word is not taken for one. From "-j, --jobs" both forms are found; the second group leaves out
  // the character before them.
  static const std::regex kOption(R"((^|[\s,])(--?[a-zA-Z][a-zA-Z-]*))");
  for (std::sregex_iterator it(run.out.begin(), run.out.end(), kOption), end; it != end; ++it) {
    options.insert((*it)[2].str());
  }
  // The reference handed out stays valid when later commands are added, because a std::map does
  // not move its elements. A vector or a hash map with open addressing would not do here.
  return known[command] = options;
}

// The command is kept beside each option because one text can name options of several commands.
struct Named {
  std::string command;
  std::string option;
};

// The options `text`, printed by `command`, names, each with the command
// it belongs to: after "pagewick-cli <command>", up to the end of that
// quoted command line, they are that command's.
std::vector<Named> NamedOptions(const std::string& text, const std::string& command) {
  std::vector<Named> named;
  // Three kinds of token: a quoted command (first group), an end of a quoted command line (no
  // group), and an option (second group). "sites move" stands before the general word, or only
  // "sites" would be taken as the command.
  static const std::regex kToken(R"(pagewick-cli (sites move|[a-z]+)|`|[;,]|(?:^|[\s(])(--?[a-zA-Z][a-zA-Z-]*))");
  std::string owner = command;
  for (std::sregex_iterator it(text.begin(), text.end(), kToken), end; it != end; ++it) {
    const std::smatch& m = *it;
    if (m[1].matched) {
      owner = m[1].str();
    } else if (m[2].matched) {
      named.push_back({owner, m[2].str()});
    } else {
      // A backtick, semicolon or comma gives ownership back to the printing command. In
      // "pagewick-cli check --site a.example, or run again with --fresh" printed by update, --site
      // goes to check, the comma switches back, and --fresh goes to update. An opening backtick
      // does the same, harmlessly, as the command name follows it.
      owner = command;
    }
  }
  return named;
}

void ExpectAccepted(const std::string& command, const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    for (const Named& n : NamedOptions(text, command)) {
      // EXPECT and not ASSERT, so one run lists every wrong option in all the texts.
      EXPECT_EQ(Accepted(n.command).count(n.option), 1u)
          << command << " prints a remedy naming " << n.option << ", which `" << n.command
          << "` refuses: " << text;
    }
  }
}

std::vector<std::string> PageFailureTexts() {
  std::vector<std::string> texts;
  // The kinds are listed by hand here and in the other loops of this file. A new kind must be
  // added to its list, or its text goes unchecked.
  for (PageFailureKind kind :
       {PageFailureKind::kConnect, PageFailureKind::kTimeout, PageFailureKind::kTls,
        PageFailureKind::kRedirectRefused, PageFailureKind::kLimit, PageFailureKind::kHttpStatus,
        PageFailureKind::kInterrupted, PageFailureKind::kOther}) {
    // Each kind gets the same status and words, whether or not its text uses them.
    texts.push_back(ShownPageFailure({kind, 503, "the library's words"}));
  }
  return texts;
}

std::vector<UpdateRemark> EveryRemark() {
  using Kind = UpdateRemark::Kind;
  std::vector<UpdateRemark> remarks;
  for (Kind kind : {Kind::kEncodingText, Kind::kRecut, Kind::kStale, Kind::kLossy,
                    Kind::kCoverAddress, Kind::kCoverFailed, Kind::kCoverNoImage, Kind::kRepost}) {
    // All fields are filled whatever the kind, so no wording is cut short for want of data. The
    // places hold a run, 4 to 6, and a lone 9.
    UpdateRemark remark;
    remark.kind = kind;
    remark.count = 3;
    remark.places = {4, 5, 6, 9};
    remark.listed = 12;
    remark.text = "http://127.0.0.1/c.jpg";
    remark.page = {PageFailureKind::kTls, 0, "SSL certificate problem"};
    remarks.push_back(remark);
  }
  return remarks;
}

// What the library's update and refetch print: the summary of a result
// with every kind of site failure, remark and shortfall.
std::vector<std::string> LibraryTexts() {
  std::vector<std::string> texts = PageFailureTexts();
  LibraryUpdateResult result;
  result.outcome = LibraryOutcome::kSomeFailed;
  const PageFailure tls{PageFailureKind::kTls, 0, "SSL certificate problem"};
  // A site whose only novel failed because its list page could not be fetched, here for a TLS
  // error, so the advice on certificates comes into the summary.
  SiteUpdate down;
  down.site = "a.example";
  down.novels = 1;
  down.failedNovels = 1;
  down.failed = true;
  down.why.kind = NovelShortfall::Kind::kList;
  down.why.list = {ListFailure::Kind::kPage, "https://a.example/1/", tls, 0};
  result.sites.push_back(down);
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
  // This site has not failed as a whole; it only has a novel listed as a misfit.
  SiteUpdate changed;
  changed.site = "c.example";
  changed.misfitNovels = {"丙"};
  result.sites.push_back(changed);
  using Kind = NovelShortfall::Kind;
  for (Kind kind : {Kind::kChaptersFailed, Kind::kChaptersMissing, Kind::kList, Kind::kListMisfit,
                    Kind::kNoChapter, Kind::kSiteRules, Kind::kFetchSetup, Kind::kStoreBusy,
                    Kind::kRefused, Kind::kWriteFailed, Kind::kInterrupted, Kind::kNotRecorded}) {
    NovelUpdate novel;
    novel.novel.name = "甲";
    novel.novel.site = "d.example";
    novel.outcome = NovelOutcome::kFailed;
    novel.why.kind = kind;
    novel.why.places = {4, 5, 9};
    // Set for every kind, though it describes a failed list page, so the kinds that do read it
    // find a complete failure.
    novel.why.list = {ListFailure::Kind::kPage, "https://d.example/1/", tls, 0};
    // Both texts are also taken directly, so each kind is checked even where the summary groups or
    // leaves out novels.
    texts.push_back(NovelShortfallText(novel));
    texts.push_back(SiteFailureText(novel.why));
    result.novels.push_back(novel);
  }
  // An updated novel, in contrast to the failed ones above: it carries the remarks, the page break
  // count and the kept book, which are printed after a success.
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
  // The summary is made only now, when the result holds all its sites, novels and skipped names;
  // anything added later would not be in it.
  for (const std::string& line : SummaryLines(result)) texts.push_back(line);
  for (const UpdateRemark& remark : EveryRemark()) {
    // Remark and refetch command are joined into one text, so options in either part are read.
    texts.push_back(RemarkText(remark, WordingFor::kUpdate) + RefetchCommandText(remark, "乙"));
  }
  texts.push_back(KeptBookText(noted.result.keptBook, true));
  for (LibraryOutcome outcome : {LibraryOutcome::kBusy, LibraryOutcome::kRefused}) {
    texts.push_back(LibraryRefusalText(outcome, {"戊"}, ""));
  }
  return texts;
}

TEST(HintOptionsTest, EveryRemedyOfEachCommandNamesOnlyOptionsItsCommandTakes) {
  const std::vector<std::string> library = LibraryTexts();
  ExpectAccepted("update", library);
  // The same texts are checked for both commands, so an option named without a quoted command must
  // be one that update and refetch both take. An option of only one of them has to be quoted with
  // its command.
  ExpectAccepted("refetch", library);

  std::vector<std::string> download = PageFailureTexts();
  for (const UpdateRemark& remark : EveryRemark()) {
    // Download has its own wording of the remarks, and passes false below where the library's
    // texts pass true, so the library's list cannot stand in for this one.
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
    // Only the kind is set; the other fields keep their defaults, so the texts are made with empty
    // details.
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
  // Both commands share the refusal texts, so a bare option in them must be taken by each.
  ExpectAccepted("move", move);
  ExpectAccepted("sites move", move);
}

// The test's own reading of texts, on the forms the words use.
TEST(HintOptionsTest, AnOptionBelongsToTheCommandItsTextQuotes) {
  // These cases check the reader itself, without starting the program. If it missed options, the
  // test above would pass with nothing checked.
  const struct {
    std::string text;
    // In the order of the text. The last case expects none: the hyphens in "4-6" and "a-b.example"
    // follow a digit or a letter, not a space or bracket.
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
    // Comparing whole lists also catches an option found twice or in the wrong order.
    EXPECT_EQ(named, c.named) << c.text;
  }
}

}  // namespace
}  // namespace pagewick
