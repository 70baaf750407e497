#include <algorithm>

#include "base/failure.h"
#include "cli/commands.h"
#include "rules/chapter_link_report.h"
#include "cli/page_follower.h"
#include "cli/site_session.h"
#include "rules/paged_chapter.h"
#include "rules/chapter.h"
#include "fetch/text_encoding.h"
#include "rules/markers.h"

namespace pagewick {

namespace {

constexpr size_t kBodyLinesShown = 5;

const char* EncodingName(SiteEncoding encoding) {
  return encoding == SiteEncoding::kUtf8 ? "UTF-8" : "GBK";
}

const char* ClueText(EncodingChoice choice, const PageResult& page) {
  switch (choice) {
    case EncodingChoice::kRules: return "from the rules";
    case EncodingChoice::kUtf8:
    case EncodingChoice::kGbk: return "from --encoding";
    case EncodingChoice::kAuto: break;
  }
  switch (SniffCharset(page.contentType, page.body).clue) {
    case CharsetClue::kHeader: return "from the response's charset";
    case CharsetClue::kMeta: return "from the page's <meta> charset";
    case CharsetClue::kContent: break;
  }
  return "from the page's bytes";
}

bool HasNonAscii(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Whether reading the page in the other encoding would give cleaner text:
// a UTF-8 reading that empties the page, or a GBK reading of text that is
// well-formed UTF-8 with characters beyond ASCII.
bool OtherEncodingReadsCleaner(SiteEncoding used, const std::string& body) {
  if (!HasNonAscii(body)) return false;
  if (used == SiteEncoding::kUtf8) return Utf8ToSystemText(body).empty();
  return IsWellFormedUtf8(body);
}

void PrintAddresses(std::FILE* out, const char* label, const std::vector<std::string>& all,
                    size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    std::fprintf(out, "  %-6s %zu %s\n", i == from ? label : "", i + 1, Shown(all[i]).c_str());
  }
}

// The first `count` lines of a GBK text cut at its LF CR breaks, as UTF-8.
std::vector<std::string> FirstLines(const std::string& gbk, size_t count, size_t* total) {
  std::vector<std::string> lines;
  size_t start = 0;
  *total = 0;
  while (start < gbk.size()) {
    size_t end = gbk.find(kNovelLineBreak, start);
    if (end == std::string::npos) end = gbk.size();
    std::string line = gbk.substr(start, end - start);
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
    ++*total;
    if (lines.size() < count) lines.push_back(Shown(line));
    start = end + 2;
  }
  return lines;
}

// "<label>: N (<why the chain ended>)" and the pages' addresses.
void PrintFollowed(std::FILE* out, const char* label, const PageChain& chain) {
  const std::vector<std::string>& addresses = chain.addresses();
  std::fprintf(out, "%s: %zu (%s)\n", label, addresses.size(), ChainEndText(chain.end()));
  for (size_t i = 0; i < addresses.size(); ++i) {
    std::fprintf(out, "    page %zu %s\n", i + 1, Shown(addresses[i]).c_str());
  }
}

}  // namespace

int RunCheck(const CliOptions& options, const std::atomic<bool>& interrupted, std::FILE* out,
             std::FILE* err) {
  SiteRules rules;
  PagingRules paging;
  std::unique_ptr<CurlClient> client;
  try {
    rules = LoadRules(options);
    paging = LoadPagingRules(options);
    client = std::make_unique<CurlClient>(options.http);
  } catch (const Failure& failure) {
    std::fprintf(err, "pagewick-cli: %s\n", failure.message().c_str());
    return kExitUsage;
  }

  // Step 1: the list page.
  std::fprintf(out, "List page: %s\n", Shown(rules.listAddress).c_str());
  const PageResult list = FetchOne(*client, rules.listAddress, options.policy, interrupted);
  if (interrupted.load()) return kExitInterrupted;
  if (!list.ok) {
    std::fprintf(out, "  could not be fetched: %s\n", list.failure.c_str());
    return kExitListFailed;
  }
  const SiteEncoding listEncoding = EncodingFor(options.encoding, rules.utf8, list);
  std::fprintf(out, "  status %ld, %zu bytes, encoding %s (%s)\n", list.status, list.body.size(),
               EncodingName(listEncoding), ClueText(options.encoding, list));
  if (OtherEncodingReadsCleaner(listEncoding, list.body)) {
    const SiteEncoding other =
        listEncoding == SiteEncoding::kUtf8 ? SiteEncoding::kGbk : SiteEncoding::kUtf8;
    std::fprintf(out, "  hint: the page reads cleaner as %s (--encoding %s)\n", EncodingName(other),
                 other == SiteEncoding::kUtf8 ? "utf-8" : "gbk");
  }

  std::vector<std::string> listPages = {PageToGbk(list, listEncoding)};
  if (paging.list.enabled()) {
    PageChain chain(rules.listAddress, {});
    const std::string failure = FollowChain(*client, options, rules, paging.list,
                                            OutputFormat::kTxt, &chain, &listPages, interrupted);
    if (interrupted.load()) return kExitInterrupted;
    PrintFollowed(out, "List pages followed", chain);
    if (!failure.empty()) {
      std::fprintf(out, "  could not be fetched: %s\n", failure.c_str());
      return kExitListFailed;
    }
  }

  // Step 2: the list region.
  const std::string region = JoinListRegions(listPages, rules.listStart, rules.listEnd);
  std::fprintf(out, "List region: %zu bytes\n", region.size());

  // Step 3: the chapter links.
  LinkAnalysis links;
  try {
    links = AnalyzeChapterLinks(region, rules);
  } catch (const Failure& failure) {
    std::fprintf(out, "Chapter links: the pattern does not compile: %s\n",
                 Shown(failure.message()).c_str());
    return kExitUsage;
  }
  const size_t count = links.addresses.size();
  std::fprintf(out, "Chapter links: %zu\n", count);
  PrintAddresses(out, "first", links.addresses, 0, std::min<size_t>(3, count));
  if (count > 3) PrintAddresses(out, "last", links.addresses, std::max<size_t>(3, count - 3), count);
  if (links.duplicates > 0) {
    std::fprintf(out, "  duplicates: %zu, e.g. %s\n", links.duplicates,
                 Shown(links.duplicateExamples.front()).c_str());
  }
  if (links.brokenAcrossLines > 0) {
    std::fprintf(out, "  broken across lines (skipped by the download): %zu\n",
                 links.brokenAcrossLines);
  }

  // Step 4: one sample chapter.
  const size_t sample = static_cast<size_t>(options.sample);
  if (sample > count) {
    std::fprintf(out, "Sample chapter %zu: the list has no such chapter\nFAILED\n", sample);
    return kExitSomeFailed;
  }
  const std::string& address = links.addresses[sample - 1];
  std::fprintf(out, "Sample chapter %zu: %s\n", sample, Shown(address).c_str());
  const PageResult page = FetchOne(*client, address, options.policy, interrupted);
  if (interrupted.load()) return kExitInterrupted;
  if (!page.ok) {
    std::fprintf(out, "  could not be fetched: %s\nFAILED\n", page.failure.c_str());
    return kExitSomeFailed;
  }
  const SiteEncoding pageEncoding = EncodingFor(options.encoding, rules.utf8, page);
  std::vector<std::string> pages = {PageToGbk(page, pageEncoding)};
  std::fprintf(out, "  status %ld, %zu bytes, encoding %s\n", page.status, page.body.size(),
               EncodingName(pageEncoding));
  if (paging.chapter.enabled()) {
    std::vector<std::string> stops = {rules.listAddress};
    if (sample < count) stops.push_back(links.addresses[sample]);
    PageChain chain(address, std::move(stops));
    const std::string failure = FollowChain(*client, options, rules, paging.chapter,
                                            OutputFormat::kTxt, &chain, &pages, interrupted);
    if (interrupted.load()) return kExitInterrupted;
    PrintFollowed(out, "  chapter pages followed", chain);
    if (!failure.empty()) {
      std::fprintf(out, "  could not be fetched: %s\nFAILED\n", failure.c_str());
      return kExitSomeFailed;
    }
  }
  ChapterText chapter = CutChapter(pages.front(), rules);
  if (pages.size() > 1) {
    chapter.body = JoinedChapterBody(pages, rules.bodyStart, rules.bodyEnd, rules.lineBreak);
  }
  std::fprintf(out, "  title: %s\n", Shown(chapter.title).c_str());
  size_t totalLines = 0;
  const std::vector<std::string> lines = FirstLines(chapter.body, kBodyLinesShown, &totalLines);
  std::fprintf(out, "  body: %zu bytes, %zu lines\n", chapter.body.size(), totalLines);
  for (const std::string& line : lines) std::fprintf(out, "    | %s\n", line.c_str());

  const TextWarnings warnings = WarnAboutChapter(chapter.title, chapter.body);
  if (warnings.emptyTitle) std::fprintf(out, "Warning: the title is empty\n");
  if (warnings.emptyBody) std::fprintf(out, "Warning: the body is empty\n");
  if (warnings.tagsLeft > 0) std::fprintf(out, "Warning: %zu tags left in the body\n", warnings.tagsLeft);
  if (warnings.entitiesLeft > 0) {
    std::fprintf(out, "Warning: %zu entities left in the body\n", warnings.entitiesLeft);
  }
  if (warnings.likelyWrongEncoding) {
    std::fprintf(out, "Warning: %zu \"?\" in the text: the site encoding is likely wrong\n",
                 warnings.questionMarks);
  }
  const bool ok = !warnings.emptyTitle && !warnings.emptyBody;
  std::fprintf(out, ok ? "OK\n" : "FAILED\n");
  return ok ? kExitOk : kExitSomeFailed;
}

}  // namespace pagewick
