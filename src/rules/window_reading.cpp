/*
 * Gives rules and marker cuts the window's reading of texts that may hold four-byte codes.
 * ForEachRuleText walks the texts of a rules struct; HoldsCode uses it to look for codes and
 * AsWindow to rewrite a copy, so both cover the same fields. The two marker functions go straight
 * to the plain search when no input holds a code, and otherwise convert the text and both markers
 * together.
 */
#include "rules/window_reading.h"

namespace pagewick {

namespace {

// Call f on every text of the rules (const or not), in one fixed order.
template <class R, class F>
auto ForEachRuleText(R& r, F f) -> decltype(r.bodyStart, void()) {
  for (auto* text : {&r.novelName, &r.chapterPrefix, &r.listAddress, &r.listStart,
                            &r.listEnd, &r.chapterStart, &r.chapterEnd, &r.titleStart,
                            &r.titleEnd, &r.bodyStart, &r.bodyEnd, &r.lineBreak}) {
    f(*text);
  }
}

// The trailing return type removes an overload for a struct without the named field, so the fields
// of R choose the overload. A new rules struct needs a field that only one of them names.
template <class R, class F>
auto ForEachRuleText(R& r, F f) -> decltype(r.dropLines, void()) {
  for (auto* list : {&r.dropLines, &r.dropText, &r.placeholders}) {
    for (auto& text : *list) f(text);
  }
}

template <class R, class F>
auto ForEachRuleText(R& r, F f) -> decltype(r.volume, void()) {
  ForEachRuleText(r.cleanup, f);
  for (auto* pair : {&r.volume, &r.author, &r.description, &r.cover}) {
    f(pair->start);
    f(pair->end);
  }
}

template <class Rules>
bool AnyCode(const Rules& rules) {
  bool coded = false;
  // Once a code is found, the remaining texts are still visited but no longer scanned.
  ForEachRuleText(rules, [&](const std::string& text) { coded = coded || HasLosslessCode(text); });
  return coded;
}

// The parameter is a copy, so the caller's rules keep their codes; switches and numbers pass
// through unchanged.
template <class Rules>
Rules Windowed(Rules rules) {
  ForEachRuleText(rules, [](std::string& text) { text = LosslessGbkToGbk(text); });
  return rules;
}

}  // namespace

bool HoldsCode(const SiteRules& rules) { return AnyCode(rules); }
bool HoldsCode(const CleanupRules& rules) { return AnyCode(rules); }
bool HoldsCode(const BookRules& rules) { return AnyCode(rules); }
bool HoldsCode(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    if (HasLosslessCode(text)) return true;
  }
  return false;
}

MarkerMiss FindPairAsWindow(std::string_view text, std::string_view start, std::string_view end) {
  if (!HasLosslessCode(text) && !HasLosslessCode(start) && !HasLosslessCode(end)) {
    return FindMarkerPair(text, start, end);
  }
  return FindMarkerPair(LosslessGbkToGbk(text), LosslessGbkToGbk(start), LosslessGbkToGbk(end));
}

std::string TextBetweenAsWindow(std::string_view text, std::string_view start,
                                std::string_view end) {
  if (!HasLosslessCode(text) && !HasLosslessCode(start) && !HasLosslessCode(end)) {
    return TextBetween(text, start, end);
  }
  // The cut's positions count window bytes, where a four-byte code is one "?". In "A", a code and
  // "B", the "B" stands at 2 in the window's bytes but at 5 in `text`, so the positions must be
  // mapped before they are used on `text`.
  const MarkerCut cut =
      TextBetweenCut(LosslessGbkToGbk(text), LosslessGbkToGbk(start), LosslessGbkToGbk(end));
  size_t begin = 0;
  size_t size = 0;
  if (LosslessPartOfWindowPart(text, cut.begin, cut.size, &begin, &size)) {
    return std::string(text.substr(begin, size));
  }
  return TextBetween(text, start, end);
}

SiteRules AsWindow(const SiteRules& rules) { return Windowed(rules); }
CleanupRules AsWindow(const CleanupRules& rules) { return Windowed(rules); }
BookRules AsWindow(const BookRules& rules) { return Windowed(rules); }
std::vector<std::string> AsWindow(const std::vector<std::string>& texts) {
  std::vector<std::string> window;
  window.reserve(texts.size());
  for (const std::string& text : texts) window.push_back(LosslessGbkToGbk(text));
  return window;
}

}  // namespace pagewick
