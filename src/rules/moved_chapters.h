// Chapters known by more than their address: when a site renumbers its
// chapter addresses or moves them, a chapter of the list before that sits
// at the same place with the same title, or with the same title next to
// the same neighbour, is the same chapter at a new address.
#ifndef PAGEWICK_RULES_MOVED_CHAPTERS_H_
#define PAGEWICK_RULES_MOVED_CHAPTERS_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/book_rules.h"

namespace pagewick {

// A chapter as a list shows it. Lossless GBK.
struct ListEntry {
  std::string address;
  std::string title;  // the link's text, cleaned; "" when it has none
};

// The link text that follows the link found at `offset` of `region` (up to
// its "</a", at most 1,024 bytes on), cleaned by CleanLabel with `rules`;
// "" when there is none. Never fails.
std::string LinkTitle(std::string_view region, size_t offset, const CleanupRules& rules);

// A list as one text ("address TAB title LF" per entry), and back; a
// damaged text gives the entries it holds whole. Never fails.
std::string ListEntriesText(const std::vector<ListEntry>& entries);
std::vector<ListEntry> ParseListEntries(std::string_view text);

// The chapters of `before` that `now` lists at new addresses, as (old
// address, new address) pairs in the order of `now`. A new address (one
// `before` lacks, `isNew` true for it) takes the old address of the same
// place when that one left the list and its title is the same, else the
// one old address that left the list with the same title and the same
// title before it, else after it. Untitled entries, and a title that
// several old entries share with the same neighbour, are never matched;
// an old address is taken once. Never fails.
std::vector<std::pair<std::string, std::string>> MovedChapters(
    const std::vector<ListEntry>& before, const std::vector<ListEntry>& now,
    const std::function<bool(const std::string& address)>& isNew);

}  // namespace pagewick

#endif  // PAGEWICK_RULES_MOVED_CHAPTERS_H_
