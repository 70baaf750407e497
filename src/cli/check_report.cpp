#include "cli/check_report.h"

#include <algorithm>

#include "base/lossless_gbk.h"
#include "cli/cli_options.h"

namespace pagewick {

namespace {

constexpr size_t kBodyLinesShown = 5;

const char* EncodingName(SiteEncoding encoding) {
  return encoding == SiteEncoding::kUtf8 ? "UTF-8" : "GBK";
}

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

void PrintAddresses(std::FILE* out, const char* label, const std::vector<std::string>& all,
                    size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    std::fprintf(out, "  %-6s %zu %s\n", i == from ? label : "", i + 1,
                 LosslessGbkToUtf8(all[i]).c_str());
  }
}

// The first `count` lines of a text cut at its LF CR breaks, as UTF-8.
std::vector<std::string> FirstLines(const std::string& text, size_t count, size_t* total) {
  std::vector<std::string> lines;
  size_t start = 0;
  *total = 0;
  while (start < text.size()) {
    size_t end = text.find("\n\r", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
    ++*total;
    if (lines.size() < count) lines.push_back(LosslessGbkToUtf8(line));
    start = end + 2;
  }
  return lines;
}

// "<label>: N (<why the chain ended>)" and the pages' addresses.
void PrintFollowed(std::FILE* out, const char* label, const std::vector<std::string>& addresses,
                   ChainEnd end) {
  std::fprintf(out, "%s: %zu (%s)\n", label, addresses.size(), ChainEndText(end));
  for (size_t i = 0; i < addresses.size(); ++i) {
    std::fprintf(out, "    page %zu %s\n", i + 1, addresses[i].c_str());
  }
}

// What the book's rules ([净化], [分卷], [书籍]) make of the list and the
// sample: the duplicates left out, the volumes, the book's information, and
// the sample before and after cleaning.
void PrintBookRules(const RuleCheck& c, std::FILE* out) {
  if (!c.dropped.empty()) {
    std::fprintf(out, "Duplicates left out (去重): %zu\n", c.dropped.size());
    for (const RuleCheck::Dropped& d : c.dropped) {
      std::fprintf(out, "    link %zu, kept at place %zu\n", d.scanPlace, d.keptPlace);
    }
  }
  if (!c.volumes.empty()) {
    std::fprintf(out, "Volumes: %zu\n", c.volumes.size());
    for (const std::string& name : c.volumes) {
      std::fprintf(out, "    %s\n", LosslessGbkToUtf8(name).c_str());
    }
  }
  if (!c.author.empty()) std::fprintf(out, "Author: %s\n", LosslessGbkToUtf8(c.author).c_str());
  if (!c.description.empty()) {
    std::fprintf(out, "Description: %zu bytes\n", c.description.size());
  }
  if (!c.coverAddress.empty()) {
    std::fprintf(out, "Cover: %s\n", LosslessGbkToUtf8(c.coverAddress).c_str());
  }
  if (c.stop != CheckStop::kNone) return;
  if (c.cleanupSet) {
    size_t totalLines = 0;
    const std::vector<std::string> lines = FirstLines(c.cleanBody, kBodyLinesShown, &totalLines);
    std::fprintf(out, "  after [净化]: title: %s\n", LosslessGbkToUtf8(c.cleanTitle).c_str());
    std::fprintf(out, "  after [净化]: body: %zu bytes, %zu lines, %zu lines removed\n",
                 c.cleanBody.size(), totalLines, c.removedLines.size());
    for (const std::string& line : c.removedLines) {
      std::fprintf(out, "    - %s\n", LosslessGbkToUtf8(line).c_str());
    }
    for (const std::string& line : lines) std::fprintf(out, "    | %s\n", line.c_str());
  }
  if (!c.placeholder.empty()) {
    std::fprintf(out, "  the sample is a placeholder: %s\n", c.placeholder.c_str());
  }
}

}  // namespace

int PrintCheckReport(const RuleCheck& c, EncodingChoice encoding, std::FILE* out) {
  // Step 1: the list page.
  std::fprintf(out, "List page: %s\n", c.listAddress.c_str());
  if (c.stop == CheckStop::kInterrupted) return kExitInterrupted;
  if (c.stop == CheckStop::kListFailed && c.listPages.empty()) {
    std::fprintf(out, "  could not be fetched: %s\n", c.failure.c_str());
    return kExitListFailed;
  }
  std::fprintf(out, "  status %ld, %zu bytes, encoding %s (%s)\n", c.listStatus, c.listBytes,
               EncodingName(c.listEncoding), ClueText(encoding, c.listClue));
  if (!c.finalListAddress.empty() && c.finalListAddress != c.listAddress) {
    std::fprintf(out, "  redirected to %s\n", c.finalListAddress.c_str());
  }
  if (c.otherEncodingReadsCleaner) {
    const SiteEncoding other =
        c.listEncoding == SiteEncoding::kUtf8 ? SiteEncoding::kGbk : SiteEncoding::kUtf8;
    std::fprintf(out, "  hint: the page reads cleaner as %s (--encoding %s)\n",
                 EncodingName(other), other == SiteEncoding::kUtf8 ? "utf-8" : "gbk");
  }
  if (c.listPaged) PrintFollowed(out, "List pages followed", c.listPages, c.listEnd);
  if (c.stop == CheckStop::kListFailed) {
    std::fprintf(out, "  could not be fetched: %s\n", c.failure.c_str());
    return kExitListFailed;
  }

  // Steps 2 and 3: the list region and its links.
  std::fprintf(out, "List region: %zu bytes\n", c.regionBytes);
  if (c.stop == CheckStop::kPatternBroken) {
    std::fprintf(out, "Chapter links: the pattern does not compile: %s\n", c.failure.c_str());
    return kExitUsage;
  }
  const std::vector<std::string>& links = c.links.addresses;
  const size_t count = links.size();
  std::fprintf(out, "Chapter links: %zu\n", count);
  PrintAddresses(out, "first", links, 0, std::min<size_t>(3, count));
  if (count > 3) PrintAddresses(out, "last", links, std::max<size_t>(3, count - 3), count);
  if (c.links.duplicates > 0) {
    std::fprintf(out, "  duplicates: %zu, e.g. %s\n", c.links.duplicates,
                 LosslessGbkToUtf8(c.links.duplicateExamples.front()).c_str());
  }
  if (c.links.brokenAcrossLines > 0) {
    std::fprintf(out, "  broken across lines (skipped by the download): %zu\n",
                 c.links.brokenAcrossLines);
  }

  // Step 4: one sample chapter.
  const bool ok = c.passed();
  if (c.stop == CheckStop::kNoSample) {
    std::fprintf(out, "Sample chapter %zu: the list has no such chapter\n", c.sample);
  } else {
    std::fprintf(out, "Sample chapter %zu: %s\n", c.sample, c.sampleAddress.c_str());
    if (c.stop == CheckStop::kInterrupted) return kExitInterrupted;
    if (c.stop == CheckStop::kSampleFailed && c.sampleBytes == 0) {
      std::fprintf(out, "  could not be fetched: %s\n", c.failure.c_str());
    } else {
      std::fprintf(out, "  status %ld, %zu bytes, encoding %s\n", c.sampleStatus, c.sampleBytes,
                   EncodingName(c.sampleEncoding));
      if (c.chapterPaged) {
        PrintFollowed(out, "  chapter pages followed", c.chapterPages, c.chapterEnd);
      }
      if (c.stop == CheckStop::kSampleFailed) {
        std::fprintf(out, "  could not be fetched: %s\n", c.failure.c_str());
      }
    }
  }
  if (c.stop == CheckStop::kNone) {
    std::fprintf(out, "  title: %s\n", LosslessGbkToUtf8(c.title).c_str());
    size_t totalLines = 0;
    const std::vector<std::string> lines = FirstLines(c.body, kBodyLinesShown, &totalLines);
    std::fprintf(out, "  body: %zu bytes, %zu lines\n", c.body.size(), totalLines);
    for (const std::string& line : lines) std::fprintf(out, "    | %s\n", line.c_str());
  }
  PrintBookRules(c, out);
  for (const MarkerFinding& marker : c.markers) {
    if (!marker.found) {
      std::fprintf(out, "Marker %s: not found on the %s\n", marker.key.c_str(),
                   marker.where.c_str());
    }
  }
  const TextWarnings& w = c.warnings;
  if (c.stop == CheckStop::kNone) {
    if (w.emptyTitle) std::fprintf(out, "Warning: the title is empty\n");
    if (w.emptyBody) std::fprintf(out, "Warning: the body is empty\n");
    if (w.tagsLeft > 0) std::fprintf(out, "Warning: %zu tags left in the body\n", w.tagsLeft);
    if (w.entitiesLeft > 0) {
      std::fprintf(out, "Warning: %zu entities left in the body\n", w.entitiesLeft);
    }
    if (w.likelyWrongEncoding) {
      std::fprintf(out, "Warning: %zu \"?\" in the text: the site encoding is likely wrong\n",
                   w.questionMarks);
    }
  }
  std::fprintf(out, ok ? "OK\n" : "FAILED\n");
  return ok ? kExitOk : kExitSomeFailed;
}

}  // namespace pagewick
