/*
 * Compares sampled chapters cut with the site's body markers and learns from the unusually short
 * ones how to recognise a placeholder. Each sample is cut by CutChapterPages and counted by
 * CleanUpChapter, then measured against the median. A short one yields a clause holding a cue word
 * that no full chapter contains, or, when nearly empty, a minimum length. Results go straight into
 * the cleanup rules of `finding`, whose body markers must already be set, or nothing changes.
 */
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/gbk.h"
#include "rules/chapter_cleanup.h"
#include "rules/marker_search.h"
#include "rules/markers.h"
#include "rules/paged_chapter.h"
#include "rules/rule_finder.h"

namespace pagewick {

namespace {

constexpr size_t kLargestCount = 1000000000;
constexpr size_t kMostPlaceholderCharacters = 200;
constexpr size_t kNearlyEmpty = 10;

// Words a site puts where a chapter's text will stand, GBK. Not 稍后 and
// the like: authors close real chapters with "稍后还有一更", and a phrase
// of 占位文字 makes every chapter holding it a placeholder.
constexpr const char* kPlaceholderWords[] = {
    "\xCA\xD6\xB4\xF2",                  // 手打
    "\xCB\xA2\xD0\xC2",                  // 刷新
    "\xB8\xFC\xD0\xC2\xD6\xD0",          // 更新中
    "\xD5\xFD\xD4\xDA\xB8\xFC\xD0\xC2",  // 正在更新
    "\xC9\xF3\xBA\xCB\xD6\xD0",          // 审核中
    "\xD4\xDD\xCE\xDE\xC4\xDA\xC8\xDD",  // 暂无内容
};

// Punctuation that ends a clause, GBK: ，。！？；：、
constexpr const char* kClauseEnds[] = {"\xA3\xAC", "\xA1\xA3", "\xA3\xA1", "\xA3\xBF",
                                       "\xA3\xBB", "\xA3\xBA", "\xA1\xA2"};

size_t CharacterAt(std::string_view text, size_t at) {
  // A lead byte that ends the text counts as one byte, so stepping by this length never passes the
  // end.
  return IsGbkLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

bool EndsClause(std::string_view text, size_t at, size_t length) {
  if (length == 1) return std::string_view(" \t\r\n,.!?;:|\"'").find(text[at]) != std::string_view::npos;
  const std::string_view pair = text.substr(at, 2);
  if (pair == "\xA1\xA1") return true;  // a full-width space
  return std::any_of(std::begin(kClauseEnds), std::end(kClauseEnds),
                     [&](const char* end) { return pair == end; });
}

// The clauses of `text`, character by character, each as it stands.
std::vector<std::string> ClausesOf(std::string_view text) {
  std::vector<std::string> clauses;
  size_t start = 0;
  size_t characters = 0;
  // Runs once more at i == text.size(), so a last clause without punctuation is still collected.
  // Whole characters are stepped over because the second byte of a GBK pair can equal "|".
  for (size_t i = 0; i <= text.size();) {
    const size_t length = i < text.size() ? CharacterAt(text, i) : 0;
    if (i == text.size() || EndsClause(text, i, length)) {
      // A one-character clause can be dropped: the cue words have two or more.
      if (characters >= 2) clauses.emplace_back(text.substr(start, i - start));
      if (i == text.size()) break;
      i += length;
      start = i;
      characters = 0;
      continue;
    }
    i += length;
    ++characters;
  }
  return clauses;
}

struct SampleText {
  std::string body;        // as the cut gives it, before 净化
  size_t characters = 0;   // as 最少字数 counts them
};

}  // namespace

void FindPlaceholderRules(const std::vector<SampledChapter>& chapters, ListFinding* finding) {
  const SiteRules& site = finding->rules.site;
  CleanupRules& cleanup = finding->rules.book.cleanup;
  if (site.bodyStart.empty() || site.bodyEnd.empty()) return;
  std::vector<SampleText> samples;
  // A copy, so the settings changed for counting do not reach the rules being found.
  CleanupRules counting = cleanup;
  counting.placeholders.clear();
  counting.minimumCharacters = kLargestCount;
  for (const SampledChapter& chapter : chapters) {
    // Without pages CutChapterPages reports no misfit and an empty body, which would pass for a
    // short sample.
    if (chapter.pages.empty()) continue;
    FittedChapter fitted = CutChapterPages(chapter.pages, site);
    if (fitted.misfit != BodyMisfit::kNone) continue;
    const CleanedChapter cleaned = CleanUpChapter(fitted.text.title, fitted.text.body, counting);
    // The huge minimum is there to make the cleaner report kTooShort with its count; any other
    // outcome is taken as a full chapter.
    const size_t count =
        cleaned.placeholder == Placeholder::kTooShort ? cleaned.characters : kLargestCount;
    samples.push_back({std::move(fitted.text.body), count});
  }
  if (samples.size() < 3) return;
  std::vector<size_t> counts;
  for (const SampleText& sample : samples) counts.push_back(sample.characters);
  std::sort(counts.begin(), counts.end());
  // Counts of 8, 2400 and 3000 give 2400: 8 * 5 = 40 is below it, so the first is short. With a
  // median of 3000, a chapter of 400 is under a fifth but stays full, being over the fixed limit.
  const size_t median = counts[counts.size() / 2];
  const auto isShort = [&](const SampleText& sample) {
    return sample.characters * 5 < median && sample.characters < kMostPlaceholderCharacters;
  };
  const size_t full = static_cast<size_t>(
      std::count_if(samples.begin(), samples.end(), [&](const SampleText& s) { return !isShort(s); }));
  if (full < 2) return;

  for (const SampleText& sample : samples) {
    if (!isShort(sample)) continue;
    std::string phrase;
    for (const std::string& clause : ClausesOf(sample.body)) {
      const bool cue = std::any_of(std::begin(kPlaceholderWords), std::end(kPlaceholderWords),
                                   [&](const char* word) { return MarkerPos(word, clause) != 0; });
      if (!cue) continue;
      // A phrase also found in a full chapter would turn that real chapter into a placeholder.
      const bool inStory = std::any_of(samples.begin(), samples.end(), [&](const SampleText& other) {
        return !isShort(other) && MarkerPos(clause, other.body) != 0;
      });
      if (inStory) continue;
      phrase = clause;
      break;
    }
    if (!phrase.empty()) {
      auto& phrases = cleanup.placeholders;
      // Several short samples often share one notice, and the phrase may be in the rules already.
      if (std::find(phrases.begin(), phrases.end(), phrase) == phrases.end()) phrases.push_back(phrase);
    } else if (sample.characters < kNearlyEmpty) {
      cleanup.minimumCharacters = kNearlyEmpty;
    }
  }
}

}  // namespace pagewick
