/*
 * Decides by trial which parts of the old rules to put back: the sampled pages are read with the
 * current rules and again with an old part swapped in. The reading functions turn each result into
 * a list of strings, and KeepWhenSame takes the old part when the two lists are equal.
 * KeepFittingRules runs these trials in a fixed order on finding->rules, so each one builds on the
 * parts kept before it. RestoreWhereMissing handles title and body markers that were not found,
 * where there is nothing to compare with and the old ones must cut every sampled chapter by
 * themselves.
 */
#include "rules/kept_rules.h"

#include <algorithm>

#include "base/failure.h"
#include "rules/book_info.h"
#include "rules/chapter_cleanup.h"
#include "rules/chapter_list.h"
#include "rules/page_chain.h"
#include "rules/paged_chapter.h"

namespace pagewick {

namespace {

// What the list pages read with `rules`: each chapter's address and
// volume, then the volumes' names; "" marks a list that cannot be read.
std::vector<std::string> ListReading(const SerialRules& rules, const std::vector<std::string>& pages) {
  std::vector<std::string> reading;
  try {
    // Only addresses, volume numbers and volume names enter the reading, so rules that differ in
    // anything else about the list count as reading alike.
    const ChapterList list = ReadChapterList(
        JoinListRegions(pages, rules.site.listStart, rules.site.listEnd), rules.site, rules.book);
    for (const ListedChapter& chapter : list.chapters) {
      reading.push_back(chapter.address + '\n' + std::to_string(chapter.volume));
    }
    for (const ListedVolume& volume : list.volumes) reading.push_back(volume.name);
  } catch (const Failure&) {
    // Replaces whatever was gathered, so a failed list differs from an empty one, which gives no
    // strings at all. Two lists that both fail compare equal.
    reading.assign(1, "");
  }
  return reading;
}

// What the chapters read with `rules`: each one's title and body as cut,
// or, with `cleaned`, after [净化].
std::vector<std::string> ChapterReading(const SerialRules& rules,
                                        const std::vector<SampledChapter>& chapters, bool cleaned) {
  std::vector<std::string> reading;
  for (const SampledChapter& chapter : chapters) {
    // Skipping depends on the sample and not on the rules, so two readings of the same chapters
    // still line up entry by entry.
    if (chapter.pages.empty()) continue;
    FittedChapter cut = CutChapterPages(chapter.pages, rules.site);
    if (cleaned) {
      CleanedChapter clean =
          CleanUpChapter(std::move(cut.text.title), std::move(cut.text.body), rules.book.cleanup);
      cut.text.title = std::move(clean.title);
      cut.text.body = std::move(clean.body);
    }
    // The misfit and the "t" are part of the reading, so a title that was cut but is empty does
    // not pass for one that is missing.
    reading.push_back(cut.text.title + '\n' + cut.text.body + '\n' +
                      std::to_string(static_cast<int>(cut.misfit)) + (cut.titleMissing ? "t" : ""));
  }
  return reading;
}

// The next page each page names with `markers`.
std::vector<std::string> NextReading(const NextPageMarkers& markers, const std::string& prefix,
                                     const std::vector<const std::string*>& pages) {
  std::vector<std::string> reading;
  for (const std::string* page : pages) {
    // One entry per page, in order, so a single page that names another address is enough to
    // refuse the old markers.
    reading.push_back(NextPageAddress(*page, prefix, markers.start, markers.end));
  }
  return reading;
}

std::vector<std::string> InfoReading(const BookRules& book, const std::vector<std::string>& pages) {
  // Without list pages every reading is the same empty list, and the old pairs are then taken
  // back.
  if (pages.empty()) return {};
  const BookInfo info = CutBookInfo(pages.front(), book);
  return {info.author, info.description, info.coverAddress};
}

// Puts `part` of `old` into *rules when `reads` gives the same with it.
template <typename Part, typename Reads>
void KeepWhenSame(SerialRules* rules, const SerialRules& old, Part part, Reads reads) {
  // The trial works on a copy, so *rules stays untouched when the readings differ. `part` copies
  // its fields from the first argument into the second and leaves the rest as currently kept.
  SerialRules tried = *rules;
  part(old, &tried);
  if (reads(tried) == reads(*rules)) *rules = std::move(tried);
}

// Puts back the old title or body markers the pages did not give, where
// they cut a title, or a body, from every chapter.
void RestoreWhereMissing(const SerialRules& old, const std::vector<SampledChapter>& chapters,
                         ListFinding* finding) {
  // A reference into `finding`, so what restore() erases below is gone from the caller's list as
  // well.
  std::vector<MissingRule>& missing = finding->missing;
  // A pair with one side empty is never put back.
  bool titles = !old.site.titleStart.empty() && !old.site.titleEnd.empty();
  bool bodies = !old.site.bodyStart.empty() && !old.site.bodyEnd.empty();
  size_t cut = 0;
  for (const SampledChapter& chapter : chapters) {
    if (chapter.pages.empty()) continue;
    // Counts the chapters that really were tried. With none, `titles` and `bodies` would still be
    // true without any proof, so a count of 0 restores nothing.
    ++cut;
    const FittedChapter fitted = CutChapterPages(chapter.pages, old.site);
    // One chapter that fails turns the flag off for good. Title and body are judged apart, so one
    // can come back without the other.
    titles = titles && !fitted.titleMissing && !fitted.text.title.empty();
    bodies = bodies && fitted.misfit == BodyMisfit::kNone && !fitted.text.body.empty();
  }
  const auto restore = [&](MissingRule rule, bool fits, std::string SiteRules::*start,
                           std::string SiteRules::*end) {
    const auto at = std::find(missing.begin(), missing.end(), rule);
    if (at == missing.end() || !fits || cut == 0) return;
    missing.erase(at);
    finding->rules.site.*start = old.site.*start;
    finding->rules.site.*end = old.site.*end;
  };
  restore(MissingRule::kTitle, titles, &SiteRules::titleStart, &SiteRules::titleEnd);
  // Has to stand before the restore() of the body, which erases kBody from `missing` and would
  // make this test fail.
  if (std::find(missing.begin(), missing.end(), MissingRule::kBody) != missing.end() && bodies && cut > 0) {
    // The pages gave nothing else of the body either: its line break and
    // its cleaning are the old ones too.
    finding->rules.site.lineBreak = old.site.lineBreak;
    finding->rules.book.cleanup.dropLines = old.book.cleanup.dropLines;
    finding->rules.book.cleanup.dropText = old.book.cleanup.dropText;
  }
  restore(MissingRule::kBody, bodies, &SiteRules::bodyStart, &SiteRules::bodyEnd);
}

}  // namespace

void KeepFittingRules(const SerialRules& old, const std::vector<std::string>& listPages,
                      const std::vector<SampledChapter>& chapters, ListFinding* finding) {
  // An alias of finding->rules, so the markers RestoreWhereMissing writes there are seen by the
  // tests that follow it.
  SerialRules& rules = finding->rules;
  const auto list = [&](const SerialRules& r) { return ListReading(r, listPages); };
  const auto cut = [&](const SerialRules& r) { return ChapterReading(r, chapters, false); };
  const auto clean = [&](const SerialRules& r) { return ChapterReading(r, chapters, true); };
  // Pointers spare a copy of the pages; they stay good because both samples outlive this call.
  std::vector<const std::string*> chapterPages;
  for (const SampledChapter& chapter : chapters) {
    for (const std::string& page : chapter.pages) chapterPages.push_back(&page);
  }
  std::vector<const std::string*> listPointers;
  for (const std::string& page : listPages) listPointers.push_back(&page);

  if (!rules.site.listStart.empty() && !rules.site.chapterStart.empty()) {
    // These fields go back together or not at all: they are judged by one reading of the list, so
    // a single one that does not fit keeps all the found ones.
    KeepWhenSame(&rules, old, [](const SerialRules& from, SerialRules* to) {
      to->site.listStart = from.site.listStart;
      to->site.listEnd = from.site.listEnd;
      to->site.chapterStart = from.site.chapterStart;
      to->site.chapterEnd = from.site.chapterEnd;
      to->site.chapterPrefix = from.site.chapterPrefix;
      to->book.cleanup.dedupe = from.book.cleanup.dedupe;
      to->book.cleanup.newestFirst = from.book.cleanup.newestFirst;
    }, list);
    // Comes after the list trial, so the old volume markers are judged with whichever list markers
    // were kept. When no volumes were found, the old markers are not tried.
    if (rules.book.volume.enabled()) {
      KeepWhenSame(&rules, old, [](const SerialRules& from, SerialRules* to) { to->book.volume = from.book.volume; },
                   list);
    }
  }
  // Must run before the title and body trials, which are skipped while their start marker is
  // empty.
  RestoreWhereMissing(old, chapters, finding);
  if (!rules.site.titleStart.empty()) {
    // Start and end are tried one at a time, so an old start can stay beside a found end. The
    // second trial already uses the outcome of the first.
    KeepWhenSame(&rules, old, [](const SerialRules& from, SerialRules* to) { to->site.titleStart = from.site.titleStart; },
                 cut);
    KeepWhenSame(&rules, old, [](const SerialRules& from, SerialRules* to) { to->site.titleEnd = from.site.titleEnd; },
                 cut);
  }
  if (!rules.site.bodyStart.empty()) {
    KeepWhenSame(&rules, old, [](const SerialRules& from, SerialRules* to) { to->site.bodyStart = from.site.bodyStart; },
                 cut);
    KeepWhenSame(&rules, old, [](const SerialRules& from, SerialRules* to) { to->site.bodyEnd = from.site.bodyEnd; },
                 cut);
    KeepWhenSame(&rules, old, [](const SerialRules& from, SerialRules* to) { to->site.lineBreak = from.site.lineBreak; },
                 cut);
  }
  // The reader's own 删除行 and 删除文字 stay even where they clean
  // otherwise than those found: the found ones are added to them.
  for (std::vector<std::string> CleanupRules::*phrases : {&CleanupRules::dropLines, &CleanupRules::dropText}) {
    // Tries the old phrases without the found ones first. With old {A, B} and found {B, C}, the
    // result is {A, B} when every chapter cleans up alike, and {A, B, C} otherwise. The pass for
    // dropText runs with dropLines already settled.
    SerialRules oldAlone = rules;
    oldAlone.book.cleanup.*phrases = old.book.cleanup.*phrases;
    if (clean(oldAlone) == clean(rules)) {
      rules = std::move(oldAlone);
      continue;
    }
    // The old phrases come first in their own order; a found one is added only when no equal
    // string is there yet.
    std::vector<std::string> joined = old.book.cleanup.*phrases;
    for (const std::string& phrase : rules.book.cleanup.*phrases) {
      if (std::find(joined.begin(), joined.end(), phrase) == joined.end()) joined.push_back(phrase);
    }
    rules.book.cleanup.*phrases = std::move(joined);
  }
  // Compared on cleaned text, since the text as cut would not show what this setting changes; the
  // drop phrases are settled by now.
  KeepWhenSame(&rules, old, [](const SerialRules& from, SerialRules* to) {
    to->book.cleanup.titlePageCounter = from.book.cleanup.titlePageCounter;
  }, clean);
  if (rules.paging.chapter.enabled()) {
    KeepWhenSame(&rules, old, [](const SerialRules& from, SerialRules* to) { to->paging.chapter = from.paging.chapter; },
                 [&](const SerialRules& r) {
                   // The prefix may be the old one put back above, but it is the same in both
                   // readings, so only the markers can make them differ.
                   return NextReading(r.paging.chapter, r.site.chapterPrefix, chapterPages);
                 });
  }
  if (rules.paging.list.enabled()) {
    KeepWhenSame(&rules, old, [](const SerialRules& from, SerialRules* to) { to->paging.list = from.paging.list; },
                 [&](const SerialRules& r) {
                   return NextReading(r.paging.list, r.site.chapterPrefix, listPointers);
                 });
  }
  for (MarkerPair BookRules::*pair : {&BookRules::author, &BookRules::description, &BookRules::cover}) {
    if (!(rules.book.*pair).enabled()) continue;
    // The reading holds author, description and cover together, but a trial swaps one pair only,
    // so a difference comes from that pair.
    KeepWhenSame(&rules, old, [pair](const SerialRules& from, SerialRules* to) { to->book.*pair = from.book.*pair; },
                 [&](const SerialRules& r) { return InfoReading(r.book, listPages); });
  }
  // No reading is compared for these two. An empty list and a minimum of 0 count as not found; a
  // found minimum of 20 stays even where the old one was 50.
  CleanupRules& cleanup = rules.book.cleanup;
  if (cleanup.placeholders.empty()) cleanup.placeholders = old.book.cleanup.placeholders;
  if (cleanup.minimumCharacters == 0) cleanup.minimumCharacters = old.book.cleanup.minimumCharacters;
}

}  // namespace pagewick
