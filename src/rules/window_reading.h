// How every rule reads the engine's text: as the window reads its own.
//
// A rule (the cut, the cleaning, the link scan, the paging chain, the
// cleanup, the volumes, the book's information) is a function of the
// window's bytes. Lossless GBK (base/lossless_gbk.h) holds a four-byte code
// where the window holds one "?", so a rule given the codes could match,
// cut or clean otherwise: a pattern ".{3}" or "\?", a marker holding "?".
// So each rule's entry point runs through ReadAsWindow:
//   - the rule runs on the window's bytes (its texts and its rules through
//     LosslessGbkToGbk): that result is the window's, byte for byte;
//   - when any input holds a code, the rule runs on the lossless texts as
//     well, and that result (with the real characters) is kept only when
//     its window bytes are exactly the window's result; otherwise the
//     window's result is kept (through WindowBytesToLossless), and the
//     books show "?" there as the window does.
// So LosslessGbkToGbk of every rule's result is what the window's rule
// gives, always; the real characters are kept wherever that allows.
//
// A marker cut (the title, the body, the list region) is made on the
// window's bytes, markers and all, and the part of the lossless text that
// stands for the cut bytes is taken, unit for unit (TextBetweenAsWindow):
// a marker that only the window's "?" fits still keeps every real
// character inside the cut. Only when an end of the window's cut falls
// inside one unit's bytes (the second byte of a pair) is the cut made on
// the lossless text, and ReadAsWindow judges it as above.
#ifndef PAGEWICK_RULES_WINDOW_READING_H_
#define PAGEWICK_RULES_WINDOW_READING_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "base/lossless_gbk.h"
#include "rules/markers.h"
#include "settings/book_rules.h"
#include "settings/site_rules.h"

namespace pagewick {

// Whether a rule could read any of these otherwise than the window does.
bool HoldsCode(const SiteRules& rules);
bool HoldsCode(const CleanupRules& rules);
bool HoldsCode(const BookRules& rules);
bool HoldsCode(const std::vector<std::string>& texts);

// The rules as the window holds them: every text through LosslessGbkToGbk.
SiteRules AsWindow(const SiteRules& rules);
CleanupRules AsWindow(const CleanupRules& rules);
BookRules AsWindow(const BookRules& rules);
std::vector<std::string> AsWindow(const std::vector<std::string>& texts);

// FindMarkerPair (rules/markers.h) as the window finds the pair: on the
// window's bytes of the text and the markers.
MarkerMiss FindPairAsWindow(std::string_view text, std::string_view start, std::string_view end);

// TextBetween (rules/markers.h) as the window cuts, kept with the real
// characters as the file comment says.
std::string TextBetweenAsWindow(std::string_view text, std::string_view start,
                                std::string_view end);

// `run(true)` runs the rule on the window's inputs, `run(false)` on the
// lossless ones; `texts(result, f)` calls f(std::string&) on every text of
// a result; `same(a, b)` tells whether two results (both in window bytes)
// agree. Returns run(false) when `coded` is false (the two readings are
// the same bytes, held as WindowBytesToLossless holds them); else as the
// file comment says. A Failure of the
// window's run is thrown; one of the lossless run only keeps the window's
// result.
template <class Run, class Texts, class Same>
auto ReadAsWindow(bool coded, Run run, Texts texts, Same same) -> decltype(run(false)) {
  // Without a code the inputs are the window's bytes, and so is the
  // result: a cut inside a character or a deletion can leave a lead byte
  // and a digit, or bytes like a code, that are the window's bytes still.
  if (!coded) {
    auto result = run(false);
    texts(result, [](std::string& text) { EscapeWindowBytes(&text); });
    return result;
  }
  // With codes, a rule that deletes bytes can join a lead byte and a digit;
  // the codes themselves are the window's result's, as compared.
  const auto escaped = [&](auto result) {
    texts(result, [](std::string& text) { EscapeRawPairs(&text); });
    return result;
  };
  auto window = run(true);
  try {
    auto kept = run(false);
    auto seen = kept;
    texts(seen, [](std::string& text) { text = LosslessGbkToGbk(text); });
    if (same(seen, window)) return escaped(std::move(kept));
  } catch (const Failure&) {
  }
  texts(window, [](std::string& text) { EscapeWindowBytes(&text); });
  return window;
}

// ReadAsWindow for a rule whose result is one text.
template <class Run>
std::string ReadTextAsWindow(bool coded, Run run) {
  return ReadAsWindow(
      coded, run, [](std::string& text, auto f) { f(text); },
      [](const std::string& a, const std::string& b) { return a == b; });
}

}  // namespace pagewick

#endif  // PAGEWICK_RULES_WINDOW_READING_H_
