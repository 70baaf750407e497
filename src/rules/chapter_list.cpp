#include "rules/chapter_list.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "rules/chapter_cleanup.h"
#include "rules/chapter_link_scanner.h"
#include "rules/markers.h"
#include "rules/window_reading.h"

namespace pagewick {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The runs of ASCII digits of an address, leading zeros left out.
std::vector<std::string_view> NumbersOf(std::string_view address) {
  std::vector<std::string_view> numbers;
  size_t i = 0;
  while (i < address.size()) {
    if (!IsDigit(address[i])) {
      ++i;
      continue;
    }
    while (i + 1 < address.size() && address[i] == '0' && IsDigit(address[i + 1])) ++i;
    const size_t start = i;
    while (i < address.size() && IsDigit(address[i])) ++i;
    numbers.push_back(address.substr(start, i - start));
  }
  return numbers;
}

// -1 when `a` comes before `b` by the numbers in them, 1 after, 0 when
// they cannot tell (no numbers, or the same ones).
int CompareNumbers(const std::vector<std::string_view>& a,
                   const std::vector<std::string_view>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i].size() != b[i].size()) return a[i].size() < b[i].size() ? -1 : 1;
    const int order = a[i].compare(b[i]);
    if (order != 0) return order < 0 ? -1 : 1;
  }
  return 0;
}

// Volume names in the region: (offset of the start marker, raw name).
std::vector<std::pair<size_t, std::string>> RawVolumes(std::string_view region,
                                                       const MarkerPair& markers) {
  std::vector<std::pair<size_t, std::string>> volumes;
  if (!markers.enabled()) return volumes;
  size_t from = 0;
  while (from < region.size()) {
    const int32_t start = MarkerPos(markers.start, region.substr(from));
    if (start == 0) break;
    const size_t at = from + static_cast<size_t>(start) - 1;
    const size_t name = at + markers.start.size();
    // A marker is searched only up to its zero byte, so one holding a zero
    // byte may be found where all of it does not fit: nothing follows it
    // then, as a cut after it would find.
    if (name > region.size()) break;
    const int32_t end = MarkerPos(markers.end, region.substr(name));
    if (end == 0) break;
    volumes.emplace_back(at, std::string(region.substr(name, static_cast<size_t>(end) - 1)));
    from = name + static_cast<size_t>(end) - 1 + markers.end.size();
  }
  return volumes;
}

}  // namespace

std::vector<size_t> KeptPlaces(const std::vector<std::string>& addresses) {
  const size_t n = addresses.size();
  std::vector<size_t> kept(n);
  for (size_t i = 0; i < n; ++i) kept[i] = i;
  if (n < 2) return kept;

  // The runs without a repeat: for each end, the earliest start.
  std::unordered_map<std::string_view, size_t> last;
  last.reserve(n);
  std::vector<size_t> runStart(n);
  size_t start = 0;
  bool repeats = false;
  for (size_t i = 0; i < n; ++i) {
    auto [it, added] = last.try_emplace(addresses[i], i);
    if (!added) {
      repeats = true;
      if (it->second >= start) start = it->second + 1;
      it->second = i;
    }
    runStart[i] = start;
  }
  if (!repeats) return kept;

  // The trend: how neighbours compare, and how many follow the trend before
  // each place, so a run's count is one subtraction.
  std::vector<std::vector<std::string_view>> numbers(n);
  for (size_t i = 0; i < n; ++i) numbers[i] = NumbersOf(addresses[i]);
  std::vector<int> order(n, 0);  // order[i]: neighbours i - 1 and i
  size_t ascending = 0;
  size_t descending = 0;
  for (size_t i = 1; i < n; ++i) {
    order[i] = CompareNumbers(numbers[i - 1], numbers[i]);
    ascending += order[i] < 0;
    descending += order[i] > 0;
  }
  const int trend = descending > ascending ? 1 : -1;
  std::vector<size_t> following(n, 0);  // pairs up to place i that follow it
  for (size_t i = 1; i < n; ++i) following[i] = following[i - 1] + (order[i] == trend);

  // The trend first: a unique link just before a block of the newest
  // chapters would make the run "link, block, start of the full list" the
  // longest, and keep the block.
  size_t bestEnd = 0;
  for (size_t end = 1; end < n; ++end) {
    const size_t score = following[end] - following[runStart[end]];
    const size_t bestScore = following[bestEnd] - following[runStart[bestEnd]];
    if (score < bestScore) continue;
    const size_t length = end - runStart[end];
    const size_t bestLength = bestEnd - runStart[bestEnd];
    if (score > bestScore || length >= bestLength) bestEnd = end;
  }
  const size_t bestStart = runStart[bestEnd];

  // The occurrence in the main run, else the first one.
  std::unordered_map<std::string_view, size_t> keeper;
  keeper.reserve(n);
  for (size_t i = bestStart; i <= bestEnd; ++i) keeper.emplace(addresses[i], i);
  for (size_t i = 0; i < n; ++i) {
    auto [it, added] = keeper.try_emplace(addresses[i], i);
    kept[i] = it->second;
  }
  return kept;
}

namespace {

// What the markers and the link scan find in a region: the links and the
// volume names as they stand, the offsets in the region read.
struct FoundInRegion {
  std::vector<ListedChapter> links;
  std::vector<std::pair<size_t, std::string>> volumes;
};

FoundInRegion FindInRegion(std::string region, const SiteRules& rules, const MarkerPair& volume,
                           size_t addressGroup, Pump pump) {
  FoundInRegion found;
  found.volumes = RawVolumes(region, volume);
  ChapterLinkScanner scanner(std::move(region), rules.chapterStart, rules.chapterEnd,
                             std::move(pump), addressGroup);
  std::string matched;
  size_t offset = 0;
  while (scanner.NextMatch(&matched, &offset)) {
    ListedChapter link;
    link.address = scanner.LastAddress(rules.chapterPrefix);
    link.offset = offset;
    link.scanPlace = found.links.size() + 1;
    found.links.push_back(std::move(link));
  }
  return found;
}

}  // namespace

// The list as the region stands, before 倒序 turns it round.
static ChapterList ReadListInRegionOrder(std::string region, const SiteRules& rules,
                                         const BookRules& book, Pump pump) {
  const bool coded = HasLosslessCode(region) || HoldsCode(rules) ||
                     HasLosslessCode(book.volume.start) || HasLosslessCode(book.volume.end);
  // Offsets are compared only within one reading: both results keep their own.
  FoundInRegion found = ReadAsWindow(
      coded,
      [&](bool window) {
        const size_t group = book.cleanup.addressGroup;
        if (!window) return FindInRegion(region, rules, book.volume, group, pump);
        return FindInRegion(LosslessGbkToGbk(region), AsWindow(rules),
                            {LosslessGbkToGbk(book.volume.start),
                             LosslessGbkToGbk(book.volume.end)},
                            group, pump);
      },
      [](FoundInRegion& f, auto text) {
        for (ListedChapter& link : f.links) text(link.address);
        for (auto& volume : f.volumes) text(volume.second);
      },
      [](const FoundInRegion& a, const FoundInRegion& b) {
        if (a.links.size() != b.links.size() || a.volumes.size() != b.volumes.size()) {
          return false;
        }
        for (size_t i = 0; i < a.links.size(); ++i) {
          if (a.links[i].address != b.links[i].address) return false;
        }
        for (size_t i = 0; i < a.volumes.size(); ++i) {
          if (a.volumes[i].second != b.volumes[i].second) return false;
        }
        // Which volume a link falls in, as each reading orders them.
        size_t va = 0;
        size_t vb = 0;
        for (size_t i = 0; i < a.links.size(); ++i) {
          while (va < a.volumes.size() && a.volumes[va].first < a.links[i].offset) ++va;
          while (vb < b.volumes.size() && b.volumes[vb].first < b.links[i].offset) ++vb;
          if (va != vb) return false;
        }
        return true;
      });
  std::vector<ListedChapter>& links = found.links;
  std::vector<std::pair<size_t, std::string>>& rawVolumes = found.volumes;

  ChapterList list;
  std::vector<size_t> kept;
  if (book.cleanup.dedupe) {
    std::vector<std::string> addresses;
    addresses.reserve(links.size());
    for (const ListedChapter& link : links) addresses.push_back(link.address);
    kept = KeptPlaces(addresses);
  }
  std::vector<size_t> placeOf(links.size(), 0);  // 1-based place in the list
  for (size_t i = 0; i < links.size(); ++i) {
    if (!kept.empty() && kept[i] != i) continue;
    placeOf[i] = list.chapters.size() + 1;
    list.chapters.push_back(links[i]);
  }
  for (size_t i = 0; i < kept.size(); ++i) {
    if (kept[i] == i) continue;
    DroppedLink dropped;
    dropped.address = std::move(links[i].address);
    dropped.offset = links[i].offset;
    dropped.scanPlace = i + 1;
    dropped.keptScanPlace = kept[i] + 1;
    dropped.keptPlace = placeOf[kept[i]];
    list.dropped.push_back(std::move(dropped));
  }

  // Volumes: named ones only, kept when a chapter falls in them. The
  // chapters are in region order, so the volumes kept are too.
  std::vector<ListedVolume> named;
  for (auto& [at, raw] : rawVolumes) {
    std::string name = CleanLabel(raw, book.cleanup);
    if (!name.empty()) named.push_back({std::move(name), at});
  }
  if (named.empty()) return list;
  std::vector<int> newIndex(named.size(), -1);
  for (ListedChapter& chapter : list.chapters) {
    size_t low = 0;
    size_t high = named.size();  // volumes [0, low) start before the link
    while (low < high) {
      const size_t middle = (low + high) / 2;
      if (named[middle].offset < chapter.offset) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    if (low == 0) continue;
    chapter.volume = static_cast<int>(low - 1);
  }
  for (ListedChapter& chapter : list.chapters) {
    if (chapter.volume < 0) continue;
    int& index = newIndex[static_cast<size_t>(chapter.volume)];
    if (index < 0) {
      index = static_cast<int>(list.volumes.size());
      list.volumes.push_back(named[static_cast<size_t>(chapter.volume)]);
    }
    chapter.volume = index;
  }
  return list;
}

ChapterList ReadChapterList(std::string region, const SiteRules& rules, const BookRules& book,
                            Pump pump) {
  ChapterList list = ReadListInRegionOrder(std::move(region), rules, book, std::move(pump));
  if (!book.cleanup.newestFirst) return list;
  const size_t chapters = list.chapters.size();
  const int volumes = static_cast<int>(list.volumes.size());
  std::reverse(list.chapters.begin(), list.chapters.end());
  std::reverse(list.volumes.begin(), list.volumes.end());
  for (ListedChapter& chapter : list.chapters) {
    if (chapter.volume >= 0) chapter.volume = volumes - 1 - chapter.volume;
  }
  for (DroppedLink& dropped : list.dropped) dropped.keptPlace = chapters + 1 - dropped.keptPlace;
  return list;
}

}  // namespace pagewick
