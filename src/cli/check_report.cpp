/*
 * Turns the finished result of a rule check into a report for people, a JSON object for programs
 * and an exit code. The report follows the steps of the check, from list page to links to sample,
 * and the stop value decides how far it gets; book rules, markers, warnings and verdict come
 * after, whatever the stop was. Both forms share the helpers for failure reasons, encoding names
 * and body lines, so they say the same thing. Titles, bodies and chapter links are held as
 * lossless GBK and become UTF-8 only on their way out.
 */
#include "cli/check_report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

#include "base/lossless_gbk.h"
#include "cli/cli_options.h"
#include "cli/outcome_words.h"
#include "cli/run_reporter.h"
#include "cli/terminal_text.h"

namespace pagewick {

namespace {

// Of a longer body the report shows this many lines from its start and
// from its end: a start marker too early or an end marker too late shows
// at one end or the other.
constexpr size_t kHeadLines = 5;
constexpr size_t kTailLines = 3;

const char* EncodingName(SiteEncoding encoding) {
  return encoding == SiteEncoding::kUtf8 ? "UTF-8" : "GBK";
}

// An encoding fixed by the rules or by --encoding is named first, whatever the clue says. The clue
// matters only for kAuto, where the page's bytes are the answer left when neither header nor
// <meta> decided.
const char* ClueText(EncodingChoice choice, CharsetClue clue) {
  switch (choice) {
    case EncodingChoice::kRules: return "from the rules";
    case EncodingChoice::kUtf8:
    case EncodingChoice::kGbk: return "from --encoding";
    case EncodingChoice::kAuto: break;
  }
  switch (clue) {
    case CharsetClue::kHeader: return "from the response's charset";
    case CharsetClue::kMeta: return "from the page's <meta> charset";
    case CharsetClue::kContent: break;
  }
  return "from the page's bytes";
}

// These words end up inside sentences ("not found on the list page") and also as "where" in the
// JSON, so a change here shows in both.
const char* PageWords(CheckPage page) {
  switch (page) {
    case CheckPage::kList: return "list page";
    case CheckPage::kListRegion: return "list region";
    case CheckPage::kSample: break;
  }
  return "sample chapter";
}

// Fixed words for the "stop" value of the JSON. Programs may compare them, so they are kept apart
// from the sentences of CheckFailureText.
const char* StopName(CheckStop stop) {
  switch (stop) {
    case CheckStop::kNone: return "none";
    case CheckStop::kInterrupted: return "interrupted";
    case CheckStop::kListFailed: return "list_failed";
    case CheckStop::kPatternBroken: return "pattern_broken";
    case CheckStop::kNoSample: return "no_sample";
    case CheckStop::kSampleFailed: break;
  }
  return "sample_failed";
}

// Why the check's page could not be had: the list page's (or a further
// list page's) address and failure, the sample's failure, or the address
// and failure of a further page of the sample; with --cacert for a
// refused certificate.
std::string FailedPageText(const RuleCheck& c) {
  const std::string why = PageFailureText(c.failedPage);
  std::string text;
  if (c.stop == CheckStop::kListFailed) {
    text = (c.failedFurtherPage ? "a further list page " : "the list page ") + c.failedAddress +
           " could not be fetched: " + why;
  } else {
    // The sample's own address is left out, as the report and the JSON both give it beside the
    // sample; a further page's address appears here because it is a different one.
    text = c.failedFurtherPage ? c.failedAddress + ": " + why : why;
  }
  return ShownReason(text, c.failedPage);
}

// Why [净化] takes the sample for a placeholder.
std::string PlaceholderText(const RuleCheck& c) {
  // Meant for a result whose placeholderKind is not kNone: whatever is not kPhrase is described as
  // a text that is too short.
  if (c.placeholderKind == Placeholder::kPhrase) {
    return "it holds \"" + LosslessGbkToUtf8(c.placeholderPhrase) + "\" (占位文字)";
  }
  return "it has " + std::to_string(c.placeholderCharacters) + " characters, fewer than " +
         std::to_string(c.minimumCharacters) + " (最少字数)";
}

// The body's lines, cut at its LF CR breaks, as UTF-8: all of them, or the
// first kHeadLines and the last kTailLines with the count between.
struct BodyLines {
  size_t total = 0;
  std::vector<std::string> head, tail;  // tail empty when head holds them all
};

// Blank lines inside the body count as lines, but a break at the very end adds none, and an empty
// body gives a total of 0.
BodyLines LinesOf(const std::string& body) {
  std::vector<std::string> all;
  for (size_t start = 0; start < body.size();) {
    size_t end = body.find("\n\r", start);
    if (end == std::string::npos) end = body.size();
    std::string line = body.substr(start, end - start);
    // Stray CR and LF bytes that are not part of a break are dropped, so that each entry prints as
    // one row.
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
    all.push_back(LosslessGbkToUtf8(line));
    // Steps over the two bytes of the break. In "a\n\rb" the first break is at 1, so the next line
    // starts at 3; after the last line the start lies beyond the size and ends the loop.
    start = end + 2;
  }
  BodyLines lines;
  lines.total = all.size();
  // The 1 stands for the row that would tell the count left out: with 9 lines that row would hide
  // a single line, so all 9 go into head. With 10 lines head gets 5, tail gets 3 and 2 are left
  // out.
  if (all.size() <= kHeadLines + kTailLines + 1) {
    lines.head = std::move(all);
  } else {
    lines.head.assign(all.begin(), all.begin() + kHeadLines);
    lines.tail.assign(all.end() - kTailLines, all.end());
  }
  return lines;
}

// Both ends are included: from 4 with a count of 3 gives "4-6".
std::string Places(size_t from, size_t count) {
  return std::to_string(from) + "-" + std::to_string(from + count - 1);
}

// Takes the half-open range from `from` to `to`, counted from 0, but prints the numbers from 1.
// Only the first row bears the label; the others get blanks of the same width, so the columns line
// up.
void PrintAddresses(std::FILE* out, const char* label, const std::vector<std::string>& all,
                    size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    PrintLine(out, "  %-6s %zu %s\n", i == from ? label : "", i + 1,
                 LosslessGbkToUtf8(all[i]).c_str());
  }
}

// "<label>: N (<why the chain ended>)" and the pages' addresses.
void PrintFollowed(std::FILE* out, const char* label, const std::vector<std::string>& addresses,
                   ChainEnd end) {
  // The label brings its own indent, which lets the list and the sample share this function. The
  // addresses are printed without conversion, unlike the chapter links.
  PrintLine(out, "%s: %zu (%s)\n", label, addresses.size(), ChainEndText(end));
  for (size_t i = 0; i < addresses.size(); ++i) {
    PrintLine(out, "    page %zu %s\n", i + 1, addresses[i].c_str());
  }
}

// Steps 2 and 3: what the list region gave. False when the report ends here.
bool PrintLinks(const RuleCheck& c, std::FILE* out) {
  PrintLine(out, "List region: %zu bytes\n", c.regionBytes);
  // Without a working pattern there are no links to show, and the false return also makes the
  // caller skip the sample.
  if (c.stop == CheckStop::kPatternBroken) {
    PrintLine(out, "Chapter links: the pattern does not compile: %s\n", c.patternError.c_str());
    return false;
  }
  const std::vector<std::string>& links = c.links.addresses;
  const size_t count = links.size();
  if (c.addressGroup > 0) {
    PrintLine(out, "Chapter links: %zu (each address group %zu of the pattern, [净化] 地址分组)\n", count,
              c.addressGroup);
  } else {
    PrintLine(out, "Chapter links: %zu\n", count);
  }
  // The two ranges never overlap. With 3 links only "first" is printed; with 5, "last" starts at
  // max(3, 2) = 3 and shows links 4 and 5; with 10 it starts at 7 and shows 8, 9 and 10.
  PrintAddresses(out, "first", links, 0, std::min<size_t>(3, count));
  if (count > 3) PrintAddresses(out, "last", links, std::max<size_t>(3, count - 3), count);
  if (c.links.duplicates > 0) {
    // Counts on at least one example being there whenever `duplicates` is above 0, since front()
    // of an empty list is undefined.
    PrintLine(out, "  duplicates: %zu, e.g. %s\n", c.links.duplicates,
                 LosslessGbkToUtf8(c.links.duplicateExamples.front()).c_str());
  }
  // A block with first 1, again 11 and count 10 reads "links 1-10 stand again as links 11-20".
  for (const RepeatedBlock& block : c.links.repeatedBlocks) {
    PrintLine(out, "  repeated block: links %s stand again as links %s%s\n",
                 Places(block.first, block.count).c_str(), Places(block.again, block.count).c_str(),
                 block.reversed ? ", in reverse order" : "");
  }
  // The advice depends on whether anything was dropped. If nothing was, the user is told how to
  // narrow the region; otherwise the row points to the list that PrintBookRules prints further
  // down.
  if (!c.links.repeatedBlocks.empty() && c.dropped.empty()) {
    PrintLine(out,
                 "  the download takes each chapter once, at its first place: set 列表开始 and "
                 "列表结束 so that the region holds the list once\n");
  } else if (!c.links.repeatedBlocks.empty()) {
    PrintLine(out, "  去重 takes each chapter once, at the place shown under \"Duplicates left "
                   "out\"\n");
  }
  if (c.links.brokenAcrossLines > 0) {
    PrintLine(out, "  broken across lines (skipped by the download): %zu\n",
                 c.links.brokenAcrossLines);
  }
  return true;
}

// Step 4: the sample chapter.
void PrintSample(const RuleCheck& c, std::FILE* out) {
  // Comes before the address is printed, because a number outside the list has no address to show.
  if (c.stop == CheckStop::kNoSample) {
    PrintLine(out, "Sample chapter %zu: the list has no such chapter\n", c.sample);
    return;
  }
  PrintLine(out, "Sample chapter %zu: %s\n", c.sample, c.sampleAddress.c_str());
  // An interrupted check may know which chapter it wanted without having its text, so the address
  // is the last thing printed.
  if (c.stop == CheckStop::kInterrupted) return;
  // No bytes means that not even the first page was read, so a status and encoding row would say
  // nothing. A failure with bytes lies further on, and the rows below first show what did arrive.
  if (c.stop == CheckStop::kSampleFailed && c.sampleBytes == 0) {
    PrintLine(out, "  could not be fetched: %s\n", FailedPageText(c).c_str());
    return;
  }
  PrintLine(out, "  status %ld, %zu bytes, encoding %s\n", c.sampleStatus, c.sampleBytes,
               EncodingName(c.sampleEncoding));
  if (c.chapterPaged) PrintFollowed(out, "  chapter pages followed", c.chapterPages, c.chapterEnd);
  // The followed pages are printed before this, so the reader sees how far the chain came before
  // it failed.
  if (c.stop == CheckStop::kSampleFailed) {
    PrintLine(out, "  could not be fetched: %s\n", FailedPageText(c).c_str());
    return;
  }
  PrintLine(out, "  title: %s\n", LosslessGbkToUtf8(c.title).c_str());
  const BodyLines lines = LinesOf(c.body);
  PrintLine(out, "  body: %zu bytes, %zu lines\n", c.body.size(), lines.total);
  for (const std::string& line : lines.head) PrintLine(out, "    | %s\n", line.c_str());
  if (!lines.tail.empty()) {
    // The rows left out are the total less those shown: of 20 lines, 20 - 5 - 3 = 12.
    PrintLine(out, "    | ... (%zu lines)\n",
                 lines.total - lines.head.size() - lines.tail.size());
    for (const std::string& line : lines.tail) PrintLine(out, "    | %s\n", line.c_str());
  }
}

void PrintMarkers(const RuleCheck& c, std::FILE* out) {
  if (c.markers.empty()) return;
  PrintLine(out, "Markers:\n");
  for (const MarkerFinding& marker : c.markers) {
    // An optional marker that is missing gets a milder row than NOT FOUND, and the `continue`
    // keeps it from being printed twice. An empty lookedAt means that the list pages were
    // searched; otherwise it holds the numbers of the chapters searched.
    if (!marker.found && marker.optional) {
      PrintLine(out, "  %s: not found on the %s", marker.key.c_str(),
                   marker.lookedAt.empty() ? "list pages" : "sample chapters");
      for (size_t i = 0; i < marker.lookedAt.size(); ++i) {
        // Gives a space before the first number and a comma before the others, as in "sample
        // chapters 1, 5, 9".
        PrintLine(out, "%s%zu", i == 0 ? " " : ", ", marker.lookedAt[i]);
      }
      PrintLine(out, " (a warning: a %s of one page has no next link)\n",
                   marker.lookedAt.empty() ? "list" : "chapter");
      continue;
    }
    PrintLine(out, "  %s: %s on the %s\n", marker.key.c_str(),
                 marker.found ? "found" : "NOT FOUND", PageWords(marker.page));
  }
}

void PrintWarnings(const RuleCheck& c, std::FILE* out) {
  // These warnings stand before the warningsApply() test because they concern addresses, not the
  // sample's text, and so are printed even when the text warnings do not apply.
  for (const RuleCheck::OddAddress& odd : c.oddAddresses) {
    const char* what = "a chapter link";
    const char* keys = "章节开始 and 章节结束";
    // The chapter link's words are set beforehand, so its case has nothing to do; the other kinds
    // replace both the name and the keys to look at.
    switch (odd.kind) {
      case RuleCheck::AddressKind::kChapterLink: break;
      case RuleCheck::AddressKind::kCover: what = "the cover address"; keys = "封面开始 and 封面结束"; break;
      case RuleCheck::AddressKind::kListNextPage:
        what = "a list's next page";
        keys = "列表下页开始 and 列表下页结束";
        break;
      case RuleCheck::AddressKind::kChapterNextPage:
        what = "a chapter's next page";
        keys = "章节下页开始 and 章节下页结束";
        break;
    }
    PrintLine(out, "Warning: %s holds quotes, blanks or markup: %s (%s cut more than the "
                   "address; a marker that begins and ends with a quote loses both when "
                   "setup.ini is read: put it in one more pair of quotes)\n",
              what, odd.address.c_str(), keys);
  }
  // From here on the warnings speak of the chapter text and make sense only when the result says
  // that they apply.
  if (!c.warningsApply()) return;
  const TextWarnings& w = c.warnings;
  if (w.emptyTitle) PrintLine(out, "Warning: the title is empty\n");
  if (w.emptyBody) PrintLine(out, "Warning: the body is empty\n");
  if (c.chaptersLooked > 1 && c.titlesMissing > 0) {
    PrintLine(out, "Warning: the title markers were not found on %zu of the %zu chapters "
                      "looked at: their titles are empty\n",
                 c.titlesMissing, c.chaptersLooked);
  }
  if (w.tagsLeft > 0) PrintLine(out, "Warning: %zu tags left in the body\n", w.tagsLeft);
  if (w.entitiesLeft > 0) {
    PrintLine(out, "Warning: %zu entities left in the body\n", w.entitiesLeft);
  }
  // The number of question marks alone prints nothing; it is shown only along with the judgement
  // that the encoding is likely wrong.
  if (w.likelyWrongEncoding) {
    PrintLine(out, "Warning: %zu \"?\" in the text: the site encoding is likely wrong\n",
                 w.questionMarks);
  }
}

// "FAILED: <each reason>" or "OK".
void PrintVerdict(const RuleCheck& c, std::FILE* out) {
  if (c.passed()) {
    PrintLine(out, "OK\n");
    return;
  }
  std::string text;
  for (const CheckFailure& failure : c.failures()) {
    // The first reason is joined with a colon and later ones with a semicolon, as in "FAILED: the
    // title is empty; the body is empty". With no reasons the row is just "FAILED".
    text += (text.empty() ? ": " : "; ") + CheckFailureText(failure);
  }
  PrintLine(out, "FAILED%s\n", text.c_str());
}

nlohmann::json JsonOf(const std::vector<std::string>& lossless) {
  // Starting from array() makes an empty input come out as [], where a default-made json value
  // would be null.
  nlohmann::json list = nlohmann::json::array();
  for (const std::string& text : lossless) list.push_back(LosslessGbkToUtf8(text));
  return list;
}

// What the book's rules ([净化], [分卷], [书籍]) make of the list and the
// sample: the duplicates left out, the volumes, the book's information, and
// the sample before and after cleaning.
void PrintBookRules(const RuleCheck& c, std::FILE* out) {
  // Each part is printed only when it holds something, so rules that set none of this leave no
  // trace in the report.
  if (!c.dropped.empty()) {
    PrintLine(out, "Duplicates left out (去重): %zu\n", c.dropped.size());
    for (const RuleCheck::Dropped& d : c.dropped) {
      PrintLine(out, "    link %zu left out: its chapter is kept at place %zu\n", d.scanPlace,
              d.keptPlace);
    }
  }
  if (!c.volumes.empty()) {
    PrintLine(out, "Volumes: %zu\n", c.volumes.size());
    for (const std::string& name : c.volumes) {
      PrintLine(out, "    %s\n", LosslessGbkToUtf8(name).c_str());
    }
  }
  if (!c.author.empty()) PrintLine(out, "Author: %s\n", LosslessGbkToUtf8(c.author).c_str());
  if (!c.description.empty()) {
    PrintLine(out, "Description: %zu bytes\n", c.description.size());
  }
  if (!c.coverAddress.empty()) {
    PrintLine(out, "Cover: %s\n", LosslessGbkToUtf8(c.coverAddress).c_str());
  }
  if (!c.status.empty()) {
    PrintLine(out, "Status: %s (%s)\n", LosslessGbkToUtf8(c.status).c_str(),
              c.finished ? "finished" : "going on");
  }
  // What follows needs a whole sample, which only a check that ran to its end has. The book's
  // information above may come from the list alone and is shown even after an early stop.
  if (c.stop != CheckStop::kNone) return;
  if (c.cleanupSet) {
    // Cut in the same way as the body before cleaning, so the two excerpts can be compared row by
    // row.
    const BodyLines lines = LinesOf(c.cleanBody);
    PrintLine(out, "  after [净化]: title: %s\n", LosslessGbkToUtf8(c.cleanTitle).c_str());
    PrintLine(out, "  after [净化]: body: %zu bytes, %zu lines, %zu lines removed\n",
                 c.cleanBody.size(), lines.total, c.removedLines.size());
    // Removed lines are all listed, without the shortening the body gets, so that a rule that
    // takes too much can be seen.
    for (const std::string& line : c.removedLines) {
      PrintLine(out, "    - %s\n", LosslessGbkToUtf8(line).c_str());
    }
    for (const std::string& line : lines.head) PrintLine(out, "    | %s\n", line.c_str());
    if (!lines.tail.empty()) {
      PrintLine(out, "    | ... (%zu lines)\n",
                   lines.total - lines.head.size() - lines.tail.size());
      for (const std::string& line : lines.tail) PrintLine(out, "    | %s\n", line.c_str());
    }
  }
  if (c.placeholderKind != Placeholder::kNone) {
    PrintLine(out, "  the sample is a placeholder: %s\n", PlaceholderText(c).c_str());
  }
}

}  // namespace

std::string CheckFailureText(const CheckFailure& failure) {
  // The kind is looked at first. Only kStopped goes on to the second switch, where the stop value
  // supplies the words; a kStopped failure with kNone yields an empty text.
  switch (failure.kind) {
    case CheckFailure::Kind::kMarkerMissing:
      return failure.key + " not found on the " + PageWords(failure.page);
    case CheckFailure::Kind::kEmptyTitle: return "the title is empty";
    case CheckFailure::Kind::kEmptyBody: return "the body is empty";
    case CheckFailure::Kind::kStopped: break;
  }
  switch (failure.stop) {
    case CheckStop::kNone: break;
    case CheckStop::kNoSample: return "no sample chapter";
    case CheckStop::kSampleFailed: return "the sample chapter could not be fetched";
    case CheckStop::kListFailed: return "the list could not be fetched";
    case CheckStop::kPatternBroken: return "the chapter link pattern does not compile";
    case CheckStop::kInterrupted: return "interrupted";
  }
  return "";
}

// Interruption, a failed list and a broken pattern have codes of their own and win over passed().
// The pattern is part of the rules, so it shares kExitUsage with rules that cannot be loaded.
// Other stops give kExitOk or kExitSomeFailed by the verdict.
int CheckExitCode(const RuleCheck& check) {
  switch (check.stop) {
    case CheckStop::kInterrupted: return kExitInterrupted;
    case CheckStop::kListFailed: return kExitListFailed;
    case CheckStop::kPatternBroken: return kExitUsage;
    case CheckStop::kNone:
    case CheckStop::kNoSample:
    case CheckStop::kSampleFailed: break;
  }
  return check.passed() ? kExitOk : kExitSomeFailed;
}

void PrintCheckReport(const RuleCheck& c, EncodingChoice encoding, bool quiet, std::FILE* out) {
  // Quiet leaves out the warnings too; only the OK or FAILED row remains.
  if (quiet) return PrintVerdict(c, out);
  if (c.encodingMisleads) {
    PrintLine(out, "Warning: %s\n", EncodingTextWarningText(c.encodingText).c_str());
  }
  if (!c.defaultedKeys.empty()) {
    std::string keys;
    for (const std::string& key : c.defaultedKeys) keys += (keys.empty() ? "" : ", ") + key;
    PrintLine(out, "Warning: the rules file has no %s: the window's defaults stand in\n",
                 keys.c_str());
  }
  // Step 1: the list page.
  PrintLine(out, "List page: %s\n", c.listAddress.c_str());
  // False when the list failed without any entry in listPages, or when the check was interrupted.
  // The test of listBytes below still lets the status row through if some of the page had arrived
  // by then.
  const bool listRead = !(c.stop == CheckStop::kListFailed && c.listPages.empty()) &&
                        c.stop != CheckStop::kInterrupted;
  if (listRead || c.listBytes > 0) {
    PrintLine(out, "  status %ld, %zu bytes, encoding %s (%s)\n", c.listStatus, c.listBytes,
                 EncodingName(c.listEncoding), ClueText(encoding, c.listClue));
    if (!c.finalListAddress.empty() && c.finalListAddress != c.listAddress) {
      PrintLine(out, "  redirected to %s\n", c.finalListAddress.c_str());
    }
    // Names the encoding that was not used, with the option value that would choose it: a page
    // read as GBK gets the hint "--encoding utf-8".
    if (c.otherEncodingReadsCleaner) {
      const SiteEncoding other =
          c.listEncoding == SiteEncoding::kUtf8 ? SiteEncoding::kGbk : SiteEncoding::kUtf8;
      PrintLine(out, "  hint: the page reads cleaner as %s (--encoding %s)\n",
                   EncodingName(other), other == SiteEncoding::kUtf8 ? "utf-8" : "gbk");
    }
    if (c.listPaged) PrintFollowed(out, "List pages followed", c.listPages, c.listEnd);
  }
  if (c.stop == CheckStop::kListFailed) {
    // After a failed list neither links nor sample are printed. An interrupted check still shows
    // its links if the region had been cut, which regionBytes above 0 tells.
    PrintLine(out, "  could not be fetched: %s\n", FailedPageText(c).c_str());
  } else if (c.stop != CheckStop::kInterrupted || c.regionBytes > 0) {
    if (PrintLinks(c, out)) PrintSample(c, out);
  }
  // These four run after every kind of stop; each decides for itself what there is to say, and the
  // verdict comes last.
  PrintBookRules(c, out);
  PrintMarkers(c, out);
  PrintWarnings(c, out);
  PrintVerdict(c, out);
}

void PrintCheckJson(const RuleCheck& c, EncodingChoice encoding, const std::string& rulesFile,
                    std::FILE* out) {
  // Built part by part and put together at the end. Keys that belong to paging, address groups or
  // optional markers are added only when they apply, so a reader of the JSON must expect them to
  // be absent.
  nlohmann::json list = {{"address", c.listAddress},
                         {"final_address", c.finalListAddress},
                         {"status", c.listStatus},
                         {"bytes", c.listBytes},
                         {"encoding", EncodingName(c.listEncoding)},
                         {"encoding_from", ClueText(encoding, c.listClue)},
                         {"other_encoding_reads_cleaner", c.otherEncodingReadsCleaner}};
  if (c.listPaged) {
    list["pages"] = c.listPages;
    list["chain_end"] = ChainEndText(c.listEnd);
  }
  // An explicit array, so that a list without repeated blocks gives [] and not null.
  nlohmann::json blocks = nlohmann::json::array();
  for (const RepeatedBlock& b : c.links.repeatedBlocks) {
    blocks.push_back(
        {{"first", b.first}, {"again", b.again}, {"count", b.count}, {"reversed", b.reversed}});
  }
  nlohmann::json links = {{"count", c.links.addresses.size()},
                                {"addresses", JsonOf(c.links.addresses)},
                                {"duplicates", c.links.duplicates},
                                {"duplicate_examples", JsonOf(c.links.duplicateExamples)},
                                {"repeated_blocks", blocks},
                                {"broken_across_lines", c.links.brokenAcrossLines}};
  if (c.addressGroup > 0) links["address_group"] = c.addressGroup;
  nlohmann::json sample = {{"number", c.sample},
                           {"address", c.sampleAddress},
                           {"status", c.sampleStatus},
                           {"bytes", c.sampleBytes},
                           {"encoding", EncodingName(c.sampleEncoding)}};
  if (c.chapterPaged) {
    sample["pages"] = c.chapterPages;
    sample["chain_end"] = ChainEndText(c.chapterEnd);
  }
  // Title and body are given only for a check that ran to its end; after an early stop their keys
  // are missing rather than empty.
  if (c.stop == CheckStop::kNone) {
    const BodyLines lines = LinesOf(c.body);
    sample["title"] = LosslessGbkToUtf8(c.title);
    sample["body_bytes"] = c.body.size();
    sample["body_lines"] = lines.total;
    // Up to 9 lines stand whole in first_lines and last_lines is []. Beyond that body_lines tells
    // how many there are in all.
    sample["first_lines"] = lines.head;
    sample["last_lines"] = lines.tail;
  }
  nlohmann::json markers = nlohmann::json::array();
  for (const MarkerFinding& m : c.markers) {
    nlohmann::json marker = {{"key", m.key}, {"where", PageWords(m.page)}, {"found", m.found}};
    if (m.optional) marker["optional"] = true;
    if (!m.lookedAt.empty()) marker["looked_at"] = m.lookedAt;
    markers.push_back(marker);
  }
  const TextWarnings& w = c.warnings;
  const nlohmann::json warnings = {{"empty_title", w.emptyTitle},
                                   {"empty_body", w.emptyBody},
                                   {"tags_left", w.tagsLeft},
                                   {"entities_left", w.entitiesLeft},
                                   {"question_marks", w.questionMarks},
                                   {"likely_wrong_encoding", w.likelyWrongEncoding}};
  nlohmann::json report = {{"rules", rulesFile},
                           {"list", list},
                           {"region_bytes", c.regionBytes},
                           {"links", links},
                           {"sample", sample},
                           {"markers", markers},
                           {"warnings", warnings},
                           {"stop", StopName(c.stop)},
                           {"passed", c.passed()},
                           {"exit_code", CheckExitCode(c)}};
  if (c.encodingMisleads) report["encoding_warning"] = EncodingTextWarningText(c.encodingText);
  if (!c.defaultedKeys.empty()) report["defaulted_keys"] = c.defaultedKeys;
  // "error" carries the reason for a page that could not be fetched or a pattern that does not
  // compile. For an interruption or a missing sample, "stop" has to suffice.
  if (c.stop == CheckStop::kListFailed || c.stop == CheckStop::kSampleFailed) {
    report["error"] = FailedPageText(c);
  } else if (c.stop == CheckStop::kPatternBroken) {
    report["error"] = c.patternError;
  }
  // Texts come from outside; invalid UTF-8 is replaced rather than thrown.
  const std::string line = report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // dump with an indent of -1 puts no line breaks in, so the whole report is one line; the flush
  // hands it on at once, even to a pipe.
  std::fprintf(out, "%s\n", line.c_str());
  std::fflush(out);
}

}  // namespace pagewick
