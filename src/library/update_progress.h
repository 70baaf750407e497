// How far a library update has come, as numbers every front end shows its
// own way: each novel's fraction, the whole update's, the chapters done.
// Fed with the update's events (LibraryListener), in their order.
#ifndef PAGEWICK_LIBRARY_UPDATE_PROGRESS_H_
#define PAGEWICK_LIBRARY_UPDATE_PROGRESS_H_

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "library/library_update.h"

namespace pagewick {

class UpdateProgressModel {
 public:
  // Every novel of the update, none begun.
  void Planned(const std::vector<SitePlan>& sites);
  void Planned(const std::vector<std::string>& novels);
  void Started(const std::string& novel);
  // The novel's list was read: `toFetch` chapters to fetch (0: nothing left).
  void ListRead(const std::string& novel, size_t toFetch);
  void Chapters(const std::string& novel, size_t done, size_t toFetch);
  // The novel is over, whatever its outcome.
  void Finished(const std::string& novel);

  // 0 before the novel's list is read, done / toFetch while its chapters
  // come (1 when there are none), 1 when it is over.
  double Fraction(const std::string& novel) const;
  // The mean of the novels' fractions, 0 before the plan.
  double Overall() const;
  size_t novels() const { return novels_.size(); }
  size_t finished() const { return finished_; }
  // Over every novel so far: chapters done and to fetch.
  size_t chaptersDone() const;
  size_t chaptersToFetch() const;
  // The novel's chapters done and to fetch, 0 and 0 before its list.
  size_t ChaptersDone(const std::string& novel) const;
  size_t ChaptersToFetch(const std::string& novel) const;

 private:
  struct Novel {
    bool listRead = false;
    bool over = false;
    size_t done = 0, toFetch = 0;
  };
  const Novel* Find(const std::string& novel) const;

  std::map<std::string, Novel> novels_;
  size_t finished_ = 0;
};

}  // namespace pagewick

#endif  // PAGEWICK_LIBRARY_UPDATE_PROGRESS_H_
