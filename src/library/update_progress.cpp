/*
 * Update events write one record per novel into a map, and the queries work their numbers out of
 * those records when asked. Planning starts the map afresh; an event for a novel outside the plan
 * adds it, so it then weighs in the overall mean. Queries look up without inserting.
 */
#include "library/update_progress.h"

namespace pagewick {

void UpdateProgressModel::Planned(const std::vector<SitePlan>& sites) {
  std::vector<std::string> novels;
  for (const SitePlan& site : sites) novels.insert(novels.end(), site.novels.begin(), site.novels.end());
  Planned(novels);
}

// A name listed twice gets one record, so it counts once.
void UpdateProgressModel::Planned(const std::vector<std::string>& novels) {
  novels_.clear();
  finished_ = 0;
  for (const std::string& novel : novels) novels_[novel] = Novel();
}

void UpdateProgressModel::Started(const std::string& novel) { novels_[novel] = Novel(); }

void UpdateProgressModel::ListRead(const std::string& novel, size_t toFetch) {
  Novel& n = novels_[novel];
  n.listRead = true;
  n.done = 0;
  n.toFetch = toFetch;
}

void UpdateProgressModel::Chapters(const std::string& novel, size_t done, size_t toFetch) {
  Novel& n = novels_[novel];
  n.listRead = true;
  n.done = done;
  n.toFetch = toFetch;
}

// The flag keeps a repeated call from counting the novel twice. The chapter counts stay as last
// reported.
void UpdateProgressModel::Finished(const std::string& novel) {
  Novel& n = novels_[novel];
  if (!n.over) ++finished_;
  n.over = true;
}

const UpdateProgressModel::Novel* UpdateProgressModel::Find(const std::string& novel) const {
  const auto found = novels_.find(novel);
  return found == novels_.end() ? nullptr : &found->second;
}

// A novel that ends before its list is read still gives 1. With 3 of 4 chapters done it gives
// 0.75; the zero test comes before the division.
double UpdateProgressModel::Fraction(const std::string& novel) const {
  const Novel* n = Find(novel);
  if (n == nullptr || !n->listRead) return n != nullptr && n->over ? 1.0 : 0.0;
  if (n->over || n->toFetch == 0) return 1.0;
  return n->done >= n->toFetch ? 1.0 : static_cast<double>(n->done) / n->toFetch;
}

// Novels weigh the same whatever their length: one at 1 and one at 0.25 give 0.625.
double UpdateProgressModel::Overall() const {
  if (novels_.empty()) return 0.0;
  double sum = 0;
  for (const auto& [name, novel] : novels_) sum += Fraction(name);
  return sum / novels_.size();
}

size_t UpdateProgressModel::chaptersDone() const {
  size_t done = 0;
  for (const auto& [name, novel] : novels_) done += novel.done;
  return done;
}

size_t UpdateProgressModel::chaptersToFetch() const {
  size_t toFetch = 0;
  for (const auto& [name, novel] : novels_) toFetch += novel.toFetch;
  return toFetch;
}

size_t UpdateProgressModel::ChaptersDone(const std::string& novel) const {
  const Novel* n = Find(novel);
  return n == nullptr ? 0 : n->done;
}

size_t UpdateProgressModel::ChaptersToFetch(const std::string& novel) const {
  const Novel* n = Find(novel);
  return n == nullptr ? 0 : n->toFetch;
}

}  // namespace pagewick
