#include "rules/moved_chapters.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "rules/chapter_cleanup.h"

namespace pagewick {

namespace {

constexpr size_t kMaxLinkText = 1024;

bool StartsWithCaseless(std::string_view text, size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char c = text[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// The title with the title before it (`side` -1) or after it (+1): what a
// chapter is known by besides its place, so that one chapter put in
// beside it leaves the other side to know it by.
std::string NeighbourKey(const std::vector<ListEntry>& list, size_t i, int side) {
  const bool none = side < 0 ? i == 0 : i + 1 >= list.size();
  const std::string neighbour = none ? std::string("\x01") : list[side < 0 ? i - 1 : i + 1].title;
  return list[i].title + (side < 0 ? "\n<" : "\n>") + neighbour;
}

}  // namespace

std::string LinkTitle(std::string_view region, size_t offset, const CleanupRules& rules) {
  if (offset >= region.size()) return "";
  const size_t open = region.find('>', offset);
  if (open == std::string_view::npos) return "";
  const size_t limit = std::min(region.size(), open + 1 + kMaxLinkText);
  size_t end = open + 1;
  while (end < limit && !(region[end] == '<' && StartsWithCaseless(region, end, "</a"))) ++end;
  if (end >= limit) return "";
  return CleanLabel(region.substr(open + 1, end - open - 1), rules);
}

std::string ListEntriesText(const std::vector<ListEntry>& entries) {
  std::string text;
  for (const ListEntry& entry : entries) {
    text += entry.address;
    text += '\t';
    text += entry.title;
    text += '\n';
  }
  return text;
}

std::vector<ListEntry> ParseListEntries(std::string_view text) {
  std::vector<ListEntry> entries;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) break;
    const std::string_view line = text.substr(start, end - start);
    const size_t tab = line.find('\t');
    if (tab != std::string_view::npos) {
      entries.push_back({std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
    }
    start = end + 1;
  }
  return entries;
}

std::vector<std::pair<std::string, std::string>> MovedChapters(
    const std::vector<ListEntry>& before, const std::vector<ListEntry>& now,
    const std::function<bool(const std::string& address)>& isNew) {
  std::vector<std::pair<std::string, std::string>> moved;
  std::unordered_set<std::string> listed;
  for (const ListEntry& entry : now) listed.insert(entry.address);
  constexpr size_t kShared = static_cast<size_t>(-1);
  std::vector<bool> gone(before.size(), false);
  size_t open = 0;  // gone and not yet taken
  for (size_t i = 0; i < before.size(); ++i) {
    gone[i] = !before[i].title.empty() && listed.count(before[i].address) == 0;
    open += gone[i];
  }
  // The old entries that left the list, by what they are known by; one
  // key shared by two of them names neither. Made only when a chapter is
  // not found at its place: a renumbered list, the common case, needs no
  // key at all, nor a list grown once every chapter that left it is found.
  std::unordered_map<std::string, size_t> byNeighbour;
  bool keyed = false;
  const auto keyGone = [&] {
    for (size_t i = 0; i < before.size(); ++i) {
      if (!gone[i]) continue;
      for (int side : {-1, 1}) {
        const auto [at, added] = byNeighbour.emplace(NeighbourKey(before, i, side), i);
        if (!added) at->second = kShared;
      }
    }
    keyed = true;
  };
  std::vector<bool> taken(before.size(), false);
  for (size_t j = 0; j < now.size(); ++j) {
    if (now[j].title.empty() || !isNew(now[j].address)) continue;
    size_t match = kShared;
    if (j < before.size() && gone[j] && !taken[j] && before[j].title == now[j].title) match = j;
    if (match == kShared && open == 0) break;  // nothing left to be found
    if (match == kShared && !keyed) keyGone();
    for (int side : {-1, 1}) {
      if (match != kShared) break;
      const auto found = byNeighbour.find(NeighbourKey(now, j, side));
      if (found != byNeighbour.end() && found->second != kShared && !taken[found->second]) {
        match = found->second;
      }
    }
    if (match == kShared) continue;
    taken[match] = true;
    --open;
    moved.emplace_back(before[match].address, now[j].address);
  }
  return moved;
}

}  // namespace pagewick
