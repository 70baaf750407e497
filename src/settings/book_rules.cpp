/*
 * Reads the book's optional rules from an ini file and writes them back as a fixed text that can
 * be compared. ReadBookRules takes each value as a string, then SplitPhrases makes the phrase
 * lists and WholeNumber the switches and numbers. CleanupRulesText and BookRulesText go the other
 * way, through Joined and AddLine. Their key order and number forms are part of the result:
 * changing either makes unchanged rules look different from a text kept earlier.
 */
#include "settings/book_rules.h"

#include <optional>

#include "base/gbk.h"

namespace pagewick {
namespace {

constexpr size_t kLargestNumber = 1000000000;

// A whole number of ASCII digits, at most kLargestNumber; nullopt for
// anything else (a sign, a blank inside, no digit at all).
std::optional<size_t> WholeNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<size_t>(c - '0');
    // Checked after each digit, so a long value is refused as soon as it passes the limit:
    // "1000000000" is accepted, "1000000001" is not. Leading zeros do no harm: "007" gives 7.
    if (value > kLargestNumber) return std::nullopt;
  }
  return value;
}

std::string Joined(const std::vector<std::string>& phrases) {
  std::string text;
  for (const std::string& phrase : phrases) {
    // The bar goes in only once something stands before it, which relies on the phrases not being
    // empty, as SplitPhrases ensures.
    if (!text.empty()) text += '|';
    text += phrase;
  }
  return text;
}

void AddLine(std::string* text, std::string_view key, std::string_view value) {
  text->append(key).append("=").append(value).append("\n");
}

}  // namespace

bool CleanupRules::empty() const {
  return dropLines.empty() && dropText.empty() && !titlePageCounter && !dedupe &&
         placeholders.empty() && minimumCharacters == 0;
}

std::vector<std::string> SplitPhrases(std::string_view value) {
  std::vector<std::string> phrases;
  size_t start = 0;
  size_t i = 0;
  while (i < value.size()) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if (c == '|') {
      // Two bars in a row, or one at the start, leave nothing between `start` and `i`, so no empty
      // phrase is kept: "a||b|" gives "a" and "b".
      if (i > start) phrases.emplace_back(value.substr(start, i - start));
      start = ++i;
    } else {
      // "|" is 0x7C, which can also be a trail byte, so a lead byte skips the byte after it. With
      // a lead byte at the very end `i` passes the size by one; the loop then stops, and the last
      // phrase is taken from `start` alone.
      i += IsGbkLeadByte(c) ? 2 : 1;
    }
  }
  if (value.size() > start) phrases.emplace_back(value.substr(start));
  return phrases;
}

BookRules ReadBookRules(const IniFile& file) {
  auto read = [&file](const char* section, const char* key) {
    return file.ReadLosslessString(section, key, "");
  };
  // "1" and "2" switch a rule on; "0", "yes" and "-1" leave it off, the last two because
  // WholeNumber refuses them.
  auto on = [&read](const char* key, const char* section = kCleanupSection) {
    const std::optional<size_t> number = WholeNumber(read(section, key));
    return number.has_value() && *number != 0;
  };
  BookRules rules;
  CleanupRules& cleanup = rules.cleanup;
  cleanup.dropLines = SplitPhrases(read(kCleanupSection, kDropLinesKey));
  cleanup.dropText = SplitPhrases(read(kCleanupSection, kDropTextKey));
  cleanup.titlePageCounter = on(kTitlePageCounterKey);
  cleanup.dedupe = on(kDedupeKey);
  cleanup.newestFirst = on(kNewestFirstKey);
  const size_t group = WholeNumber(read(kCleanupSection, kAddressGroupKey)).value_or(0);
  // A group above the limit is dropped, not lowered to it: "99" stays 99, while "100" gives 0, the
  // same as no group.
  cleanup.addressGroup = group <= kMaxAddressGroup ? group : 0;
  cleanup.placeholders = SplitPhrases(read(kCleanupSection, kPlaceholderKey));
  cleanup.minimumCharacters =
      WholeNumber(read(kCleanupSection, kMinimumCharactersKey)).value_or(0);
  rules.volume = {read(kVolumeSection, kVolumeStartKey), read(kVolumeSection, kVolumeEndKey)};
  rules.author = {read(kBookSection, kAuthorStartKey), read(kBookSection, kAuthorEndKey)};
  rules.description = {read(kBookSection, kDescriptionStartKey),
                       read(kBookSection, kDescriptionEndKey)};
  rules.cover = {read(kBookSection, kCoverStartKey), read(kBookSection, kCoverEndKey)};
  rules.keepRemoved = on(kKeepRemovedKey, kBookSection);
  rules.status = {read(kBookSection, kStatusStartKey), read(kBookSection, kStatusEndKey)};
  return rules;
}

// Unset rules get their line too, so the text has the same keys in the same order whatever is set.
// Dropping the lines "a" and "b" gives "a|b" behind the first key, and an unset minimum is written
// as 0.
std::string CleanupRulesText(const CleanupRules& rules) {
  std::string text;
  AddLine(&text, kDropLinesKey, Joined(rules.dropLines));
  AddLine(&text, kDropTextKey, Joined(rules.dropText));
  AddLine(&text, kTitlePageCounterKey, rules.titlePageCounter ? "1" : "0");
  AddLine(&text, kDedupeKey, rules.dedupe ? "1" : "0");
  AddLine(&text, kPlaceholderKey, Joined(rules.placeholders));
  AddLine(&text, kMinimumCharactersKey, std::to_string(rules.minimumCharacters));
  return text;
}

std::string BookRulesText(const BookRules& rules) {
  std::string text = CleanupRulesText(rules.cleanup);
  // Each entry only refers to the markers inside `rules`, so no string is copied. The order of the
  // entries is the order of the lines in the result.
  const struct {
    const char* startKey;
    const char* endKey;
    const MarkerPair& markers;
  } pairs[] = {
      {kVolumeStartKey, kVolumeEndKey, rules.volume},
      {kAuthorStartKey, kAuthorEndKey, rules.author},
      {kDescriptionStartKey, kDescriptionEndKey, rules.description},
      {kCoverStartKey, kCoverEndKey, rules.cover},
  };
  for (const auto& pair : pairs) {
    AddLine(&text, pair.startKey, pair.markers.start);
    AddLine(&text, pair.endKey, pair.markers.end);
  }
  // These lines are added only when their rule is set, and they come last, so the part before them
  // does not shift when one is switched on.
  if (rules.cleanup.newestFirst) AddLine(&text, kNewestFirstKey, "1");
  if (rules.keepRemoved) AddLine(&text, kKeepRemovedKey, "1");
  if (rules.cleanup.addressGroup > 0) {
    AddLine(&text, kAddressGroupKey, std::to_string(rules.cleanup.addressGroup));
  }
  return text;
}

}  // namespace pagewick
