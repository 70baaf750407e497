// Fuzz target: the link analysis and the chapter warnings of the rule check.
//
// The only failure allowed is a pattern that does not compile. Every address
// begins with the prefix; duplicates count the addresses seen before, with
// at most three examples, each of them one of the addresses; the warnings
// count no more than the text holds.
//
// Input: chapter start marker, chapter end marker, prefix, then the list
// region; the region is also taken as a cleaned body with the prefix as title.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "base/failure.h"
#include "rules/chapter_link_report.h"
#include "fuzz_input.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pagewick::FuzzInput input(data, size);
  pagewick::SiteRules rules;
  rules.chapterStart = input.Field();
  rules.chapterEnd = input.Field();
  rules.chapterPrefix = input.Field();
  const std::string region = input.Rest();

  try {
    const pagewick::LinkAnalysis analysis = pagewick::AnalyzeChapterLinks(region, rules);
    const std::set<std::string> unique(analysis.addresses.begin(), analysis.addresses.end());
    Check(unique.size() + analysis.duplicates == analysis.addresses.size());
    Check(analysis.duplicateExamples.size() == std::min<size_t>(3, analysis.duplicates));
    for (const std::string& example : analysis.duplicateExamples) Check(unique.count(example) == 1);
    for (const std::string& address : analysis.addresses) {
      Check(address.compare(0, rules.chapterPrefix.size(), rules.chapterPrefix) == 0);
    }
    Check(analysis.brokenAcrossLines <= region.size());
  } catch (const pagewick::Failure&) {
  }

  const pagewick::TextWarnings warnings = pagewick::WarnAboutChapter(rules.chapterPrefix, region);
  Check(warnings.emptyTitle == rules.chapterPrefix.empty());
  Check(warnings.emptyBody == region.empty());
  Check(warnings.questionMarks <= rules.chapterPrefix.size() + region.size());
  Check(warnings.tagsLeft + warnings.entitiesLeft <= region.size());
  if (warnings.likelyWrongEncoding) Check(warnings.questionMarks >= 8);
  return 0;
}
