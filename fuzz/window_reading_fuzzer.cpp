// Differential fuzz target: a random site through the window's path and the
// engine's stored path (tests/support/window_differential.h). The novel file
// must be the window's byte for byte, the chapter addresses the window's
// requests, the cleanup the same on both texts, and the UTF-8 text the
// window's wherever the window holds its character.
//
// Input: every byte is one choice of the site's builder (a byte modulo the
// number of choices; 0 once the input is used up).
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "support/window_differential.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using pagewick::Escaped;
  size_t at = 0;
  auto pick = [&](size_t n) { return at < size ? data[at++] % n : 0; };
  const pagewick::differential::Site site = pagewick::differential::MakeSite(pick);
  const pagewick::differential::Made window = pagewick::differential::ThroughWindow(site);
  const pagewick::differential::Made engine = pagewick::differential::ThroughEngine(site);
  FUZZ_CHECK(engine.addresses == window.addresses, "other addresses on the list \"%s\"",
             Escaped(site.list).c_str());
  FUZZ_CHECK(engine.txt == window.txt, "txt \"%s\", window \"%s\"", Escaped(engine.txt).c_str(),
             Escaped(window.txt).c_str());
  FUZZ_CHECK(pagewick::differential::SameWhereTheWindowHoldsIt(window.utf8, engine.utf8),
             "UTF-8 \"%s\", window \"%s\"", Escaped(engine.utf8).c_str(),
             Escaped(window.utf8).c_str());
  FUZZ_CHECK(engine.cleaned == window.cleaned, "the cleanup differs on \"%s\"",
             Escaped(window.txt).c_str());
  return 0;
}
