/*
 * Builds three novels on two local servers and the steps that the shelf's tests share. SetUp goes
 * from folders and environment to servers, fetch settings and pages, because each stage uses paths
 * or addresses from the one before. Add turns a novel into a rules file and passes it to the
 * library, which Companion opens at its first use and so after the environment is set. Requests
 * keeps a mark for each server, and AddAll moves both marks past the traffic of adding, so a test
 * counts just what it caused itself.
 */
#include "shelf_fixture.h"

#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <cstdlib>

#include "base/text_codec.h"
#include "shelf/shelf_window.h"
#include "support/file_bytes.h"
#include "support/site_novels.h"
#include "support/site_setup.h"
#include "support/temp_folder.h"

namespace pagewick {

void ShelfFixture::SetUp() {
  work_ = MakeTempFolder();
  // The companion and the shelf find the library and the site files where
  // a desktop keeps them.
  ::setenv("XDG_DATA_HOME", (work_ + "/data").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (work_ + "/state").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (work_ + "/config").c_str(), 1);
  for (int i = 0; i < 2; ++i) {
    roots_[i] = MakeTempFolder();
    // The second server is given the first, whose CA it shares, so the first must exist already.
    servers_[i] = std::make_unique<TlsNginx>(roots_[i], i == 0 ? nullptr : servers_[0].get());
    bases_[i] = servers_[i]->HttpsUrl("");
    sites_[i] = bases_[i].substr(std::string("https://").size());
  }
  fetch_.http.extraCaFile = servers_[0]->caFile();
  fetch_.policy.retries = 1;
  fetch_.policy.backoff = std::chrono::milliseconds(20);
  // More chapters are made than listed, 14 against 10 for the first novel, so a test can raise
  // `listed` and serve again to publish new ones.
  novels_ = {{"甲", "a1", 0, MakeNovelSite(14, 1), 10},
             {"乙", "a2", 0, MakeNovelSite(9, 2), 6},
             {"丙", "b1", 1, MakeNovelSite(11, 3), 8}};
  for (const Followed& f : novels_) Serve(f);
}

// The callbacks hold `this`, so a shelf must not outlive the fixture. removeChoice_ is read when
// the question is asked, so a test can change the answer between two clicks.
ShelfOptions ShelfFixture::Options() {
  ShelfOptions options;
  options.place = DefaultLibraryPlace();
  options.fetch = fetch_;
  options.bookFolder = work_ + "/books";
  options.poll = std::chrono::milliseconds(100);
  options.openUrl = [this](const QUrl& url) {
    opened_.push_back(url);
    return true;
  };
  options.notify = [this](const QString& title, const QString& body) {
    notices_.emplace_back(title, body);
  };
  options.askRemove = [this](const QString& name, const QString&) {
    asked_.push_back(name);
    return removeChoice_;
  };
  return options;
}

void ShelfFixture::Serve(const Followed& f) {
  ServeSiteNovel(roots_[f.server], f.dir, f.novel, f.listed);
}

std::string ShelfFixture::SetupIni(const Followed& f,
                                   const std::function<void(SiteRules&)>& edit) {
  const std::string folder = MakeTempFolder();
  SiteRules rules = SiteNovelRules(bases_[f.server], f.dir, Utf8ToGbk(f.name));
  if (edit) edit(rules);
  return WriteSetupIni(folder, rules);
}

void ShelfFixture::Add(const Followed& f, const Pacing& pacing) {
  AddRequest request;
  request.rulesFile = SetupIni(f);
  request.bookFolder = work_ + "/books";
  request.parallel = pacing.parallel;
  request.interval = pacing.interval;
  const std::atomic<bool> cancel{false};
  const AddResult added = AddNovel(Companion(), request, fetch_, cancel);
  // A failed assertion leaves just this method; AddAll goes on with the next novel.
  ASSERT_EQ(added.outcome, AddOutcome::kAdded) << f.name << ": " << added.error;
}

void ShelfFixture::AddAll(const Pacing& pacing) {
  for (const Followed& f : novels_) Add(f, pacing);
  Requests(0);
  Requests(1);
}

std::vector<TlsNginx::Request> ShelfFixture::Requests(int i) {
  if (!servers_[i]) return {};
  std::vector<TlsNginx::Request> all = servers_[i]->Requests();
  // With 8 seen and 11 received, the last 3 are returned and the mark becomes 11. The minimum
  // keeps the start within the list.
  std::vector<TlsNginx::Request> fresh(all.begin() + std::min(seen_[i], all.size()), all.end());
  seen_[i] = all.size();
  return fresh;
}

int ShelfFixture::Count(const std::vector<TlsNginx::Request>& requests,
                        const std::string& prefix) {
  return static_cast<int>(std::count_if(requests.begin(), requests.end(), [&](const auto& r) {
    // Matches at position 0 only. "/a1/1" would count "/a1/10.html" too, so a prefix for one page
    // needs its full name.
    return r.uri.rfind(prefix, 0) == 0;
  }));
}

Library& ShelfFixture::Companion() {
  if (!companion_) companion_ = std::make_unique<Library>(DefaultLibraryPlace());
  return *companion_;
}

std::string ShelfFixture::Book(const std::string& name) {
  return ReadFileBytes(Companion().Find(name)->output);
}

bool ShelfFixture::WaitFor(const std::function<bool()>& done, int seconds) {
  return QTest::qWaitFor(done, seconds * 1000);
}

bool ShelfFixture::WaitForUpdate(ShelfWindow& shelf, int seconds) {
  return WaitFor([&] { return !shelf.updating(); }, seconds);
}

}  // namespace pagewick
