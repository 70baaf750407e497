// A library for the shelf's tests: two novel sites on loopback (private
// nginx servers over HTTPS with one throwaway CA), three novels, and the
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
#include "support/novel_site.h"
#include "support/tls_nginx.h"

namespace pagewick {

class ShelfWindow;

// A novel the tests follow: where it lives and how many chapters its list
// names now.
struct Followed {
  std::string name;  // UTF-8
  std::string dir;
  int server;  // 0: site A, 1: site B
  NovelSite novel;
  int listed;
};

class ShelfFixture : public ::testing::Test {
 protected:
  void SetUp() override;

  // The options of a shelf over this library; what the desktop seams see
  // is kept below.
  ShelfOptions Options();

  // Serves `f`'s list as it stands (its first f.listed chapters).
  void Serve(const Followed& f);
  // A setup.ini for `f` in a folder of its own; `edit` changes its rules.
  std::string SetupIni(const Followed& f, const std::function<void(SiteRules&)>& edit = {});
  // Adds `f` through the engine, at `pacing`.
  void Add(const Followed& f, const Pacing& pacing = Pacing{2, std::chrono::milliseconds(0)});
  void AddAll(const Pacing& pacing = Pacing{2, std::chrono::milliseconds(0)});

  // The requests server `i` received since the last call, by path.
  std::vector<TlsNginx::Request> Requests(int i);
  static int Count(const std::vector<TlsNginx::Request>& requests, const std::string& prefix);

  // The library as another program sees it.
  Library& Companion();
  std::string Book(const std::string& name);

  // Processes the window's events until `done` or `seconds` are over.
  static bool WaitFor(const std::function<bool()>& done, int seconds = 30);
  // A shelf's update to its end.
  static bool WaitForUpdate(ShelfWindow& shelf, int seconds = 60);

  std::string work_;
  std::string roots_[2], bases_[2], sites_[2];
  std::unique_ptr<TlsNginx> servers_[2];
  size_t seen_[2] = {0, 0};
  FetchSettings fetch_;
  std::vector<Followed> novels_;
  std::unique_ptr<Library> companion_;

  std::vector<QUrl> opened_;                            // by openUrl
  std::vector<std::pair<QString, QString>> notices_;    // by notify
  std::vector<QString> asked_;                          // by askRemove
  RemoveChoice removeChoice_ = RemoveChoice::kCancel;   // its answer
};

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SHELF_SHELF_FIXTURE_H_
