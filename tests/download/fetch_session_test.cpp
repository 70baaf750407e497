// A fetch session's pace as the site sees it: every request of an update
// (the list page included) and of the next update through the same session
// starts at least the interval after the one before, counted at the server
// from when nginx began to read each request, over HTTPS, where the first
// request must first set up its connection.
#include "download/fetch_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include "download/serial_update.h"
#include "support/novel_site.h"
#include "support/site_novels.h"
#include "support/temp_folder.h"
#include "support/tls_nginx.h"

namespace pagewick {
namespace {

using std::chrono::milliseconds;

TEST(FetchSessionTest, EveryRequestOfEveryUpdateThroughASessionKeepsItsPace) {
  const std::string root = MakeTempFolder();
  const std::string work = MakeTempFolder();
  TlsNginx nginx(root);
  const NovelSite novel = MakeNovelSite(8, 4);
  SerialRules rules;
  rules.site = SiteNovelRules(nginx.HttpsUrl(""), "n", "n");
  FetchSettings settings;
  settings.http.extraCaFile = nginx.caFile();
  settings.policy.parallel = 3;
  settings.policy.delay = milliseconds(150);
  FetchSession session(settings);
  UpdateRequest request;
  request.storePath = work + "/store.sqlite";
  BookRequest book;
  book.path = work + "/n.txt";
  UpdateListener quiet;
  const std::atomic<bool> cancel{false};
  for (int listed : {6, 8}) {
    ServeSiteNovel(root, "n", novel, listed);
    ASSERT_EQ(UpdateSerial(rules, request, book, session, quiet, cancel).outcome,
              UpdateOutcome::kComplete);
  }
  std::vector<TlsNginx::Request> log = nginx.Requests();
  ASSERT_EQ(log.size(), 1u + 6 + 1 + 2);
  std::sort(log.begin(), log.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  EXPECT_EQ(log.front().uri, "/n/index.html");
  for (size_t k = 1; k < log.size(); ++k) {
    // A margin for the varying time a request takes to reach the server.
    EXPECT_GE(log[k].start - log[k - 1].start, 150 * 0.8) << log[k - 1].uri << " then " << log[k].uri;
  }
}

}  // namespace
}  // namespace pagewick
