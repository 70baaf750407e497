// Fuzz target for following "next page" links: a chain over pages the
// input provides, checked against the marker reference the tests use. The
// chain must take each page's link exactly as the rules cut it, never fetch
// a page twice or a stop address, stop for the reason it gives and never
// exceed its page limit; the joined list regions must equal the regions cut
// one by one.
//
// Input: choice byte, then the fields start marker, end marker, prefix,
// stop address, and the pages (one field each, the last one the rest).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/lossless_gbk.h"
#include "fuzz_input.h"
#include "rules/page_chain.h"
#include "support/reference_markers.h"

namespace {

std::string ReferenceNext(const std::string& page, const std::string& prefix,
                          const std::string& start, const std::string& end) {
  if (start.empty() || end.empty()) return "";
  if (pagewick::reference::MarkerPos(start, page) == 0) return "";
  const std::string link = pagewick::reference::TextBetween(page, start, end);
  return link.empty() ? "" : prefix + link;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using pagewick::ChainEnd;
  using pagewick::Escaped;
  pagewick::FuzzInput input(data, size);
  const uint8_t choice = input.Byte();
  const std::string start = input.Field();
  const std::string end = input.Field();
  const std::string prefix = input.Field();
  const std::string stop = input.Field();
  std::vector<std::string> pages;
  for (int i = 0; i < 8; ++i) pages.push_back(input.Field());
  pages.push_back(input.Rest());
  // The reference reads bytes as the window does; a four-byte code is read
  // as its character, which the differential target covers.
  for (const std::string* text : {&start, &end, &prefix, &stop}) {
    if (pagewick::HasLosslessCode(*text)) return 0;
  }
  for (const std::string& page : pages) {
    if (pagewick::HasLosslessCode(page)) return 0;
  }

  const size_t limits[] = {pagewick::kMaxChainPages, 1, 2, 5};
  const size_t limit = limits[choice & 3];
  std::vector<std::string> stops = {stop};
  if (choice & 4) stops.push_back(prefix + "x");
  // Linking pages by address makes loops and revisits likely: the page of
  // an address is chosen by the address's length.
  const std::string first = (choice & 8) ? "" : prefix + "first";

  std::vector<std::string> fetched;
  const pagewick::FollowedPages followed = pagewick::FollowPages(
      first, stops, prefix, start, end,
      [&](const std::string& address) {
        fetched.push_back(address);
        return pages[(address.size() + fetched.size() * (choice >> 4)) % pages.size()];
      },
      limit);

  FUZZ_CHECK(followed.addresses == fetched, "the chain took other pages than it fetched");
  FUZZ_CHECK(followed.pages.size() == fetched.size(), "%zu pages for %zu fetches",
             followed.pages.size(), fetched.size());
  FUZZ_CHECK(fetched.size() <= limit, "%zu pages over the limit %zu", fetched.size(), limit);
  if (first.empty()) {
    FUZZ_CHECK(fetched.empty() && followed.end == ChainEnd::kNoNextLink,
               "an empty first address fetched something");
    return 0;
  }
  FUZZ_CHECK(!fetched.empty() && fetched[0] == first, "the first page is not the first address");
  for (size_t i = 1; i < fetched.size(); ++i) {
    const std::string expected = ReferenceNext(followed.pages[i - 1], prefix, start, end);
    FUZZ_CHECK(fetched[i] == expected, "page %zu: \"%s\", reference \"%s\"", i,
               Escaped(fetched[i]).c_str(), Escaped(expected).c_str());
    FUZZ_CHECK(std::find(fetched.begin(), fetched.begin() + i, fetched[i]) ==
                   fetched.begin() + i,
               "\"%s\" fetched twice", Escaped(fetched[i]).c_str());
    FUZZ_CHECK(std::find(stops.begin(), stops.end(), fetched[i]) == stops.end(),
               "stop address \"%s\" fetched", Escaped(fetched[i]).c_str());
  }
  const std::string next = ReferenceNext(followed.pages.back(), prefix, start, end);
  ChainEnd expected_end = ChainEnd::kPageLimit;
  if (next.empty()) {
    expected_end = ChainEnd::kNoNextLink;
  } else if (std::find(stops.begin(), stops.end(), next) != stops.end()) {
    expected_end = ChainEnd::kStopAddress;
  } else if (std::find(fetched.begin(), fetched.end(), next) != fetched.end()) {
    expected_end = ChainEnd::kSeenBefore;
  }
  FUZZ_CHECK(followed.end == expected_end, "ended for %d, reference %d after \"%s\"",
             static_cast<int>(followed.end), static_cast<int>(expected_end),
             Escaped(next).c_str());
  FUZZ_CHECK(expected_end != ChainEnd::kPageLimit || fetched.size() == limit,
             "ended at the limit with %zu pages", fetched.size());

  std::string joined;
  for (const std::string& page : followed.pages) {
    joined += pagewick::reference::TextBetween(page, start, end);
  }
  // The regions are the engine's text: their window bytes are the cuts.
  const std::string regions =
      pagewick::LosslessGbkToGbk(pagewick::JoinListRegions(followed.pages, start, end));
  FUZZ_CHECK(regions == joined, "joined list regions \"%s\", reference \"%s\"",
             Escaped(regions).c_str(), Escaped(joined).c_str());
  return 0;
}
