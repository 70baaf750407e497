#include "rules/removed_chapters.h"

#include <algorithm>
#include <unordered_set>

namespace pagewick {

std::vector<size_t> OrderWithLeft(const std::vector<std::string>& list,
                                  const std::vector<StoodBetween>& left) {
  std::vector<size_t> order(list.size());
  for (size_t i = 0; i < list.size(); ++i) order[i] = i;
  if (left.empty()) return order;
  std::unordered_set<std::string> placed(list.begin(), list.end());
  auto addressAt = [&](size_t index) -> const std::string& {
    return index < list.size() ? list[index] : left[index - list.size()].address;
  };
  // Few chapters leave a list, so a search of the order for each one costs
  // less than keeping an index of positions that every insertion shifts.
  auto find = [&](const std::string& address) {
    if (address.empty() || placed.count(address) == 0) return order.end();
    return std::find_if(order.begin(), order.end(),
                        [&](size_t index) { return addressAt(index) == address; });
  };
  for (size_t j = 0; j < left.size(); ++j) {
    const StoodBetween& chapter = left[j];
    if (!placed.insert(chapter.address).second) continue;
    auto at = find(chapter.after);
    if (at != order.end()) {
      ++at;
    } else {
      at = find(chapter.before);
      if (at == order.end()) {
        // Neither neighbour is known: before the listed chapter of its old
        // place, as the listed chapters count.
        size_t listed = 0;
        at = order.begin();
        while (at != order.end() && (*at >= list.size() || ++listed < chapter.place)) ++at;
      }
    }
    order.insert(at, list.size() + j);
  }
  return order;
}

}  // namespace pagewick
