// A library for the shelf's tests: the two sites of TwoSites and the
// user's folders in a folder of the test's own, so the shelf and the
// companion's commands find the same library as they would on a desktop.
#ifndef PAGEWICK_TESTS_SHELF_SHELF_FIXTURE_H_
#define PAGEWICK_TESTS_SHELF_SHELF_FIXTURE_H_

#include <gtest/gtest.h>

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/add_novel.h"
#include "library/library.h"
#include "shelf/shelf_options.h"
#include "support/two_sites.h"

namespace pagewick {

class ShelfWindow;

class ShelfFixture : public ::testing::Test, protected TwoSites {
 protected:
  void SetUp() override;

  // The options of a shelf over this library; what the desktop seams see
  // is kept below.
  ShelfOptions Options();

  // Adds `f` through the engine, at `pacing`.
  void Add(const Followed& f, const Pacing& pacing = Pacing{2, std::chrono::milliseconds(0)});
  void AddAll(const Pacing& pacing = Pacing{2, std::chrono::milliseconds(0)});

  // The library as another program sees it.
  Library& Companion();
  std::string Book(const std::string& name);

  // Processes the window's events until `done` or `seconds` are over.
  static bool WaitFor(const std::function<bool()>& done, int seconds = 30);
  // A shelf's update to its end.
  static bool WaitForUpdate(ShelfWindow& shelf, int seconds = 60);

  std::string work_;
  std::unique_ptr<Library> companion_;

  std::vector<QUrl> opened_;                            // by openUrl
  std::vector<std::pair<QString, QString>> notices_;    // by notify
  std::vector<QString> asked_;                          // by askRemove
  RemoveChoice removeChoice_ = RemoveChoice::kCancel;   // its answer
};

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SHELF_SHELF_FIXTURE_H_
