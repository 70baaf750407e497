/*
 * Gives a shelf test a world of its own. SetUp makes a temporary folder, points the XDG variables
 * into it and starts the sites; Options() and Companion() then both ask DefaultLibraryPlace(), so
 * the shelf and the companion meet in one private library. Add and AddAll fill it through the
 * engine, the vectors record what the shelf hands to its callbacks, and the waiting methods run
 * Qt's events until a condition holds.
 */
#include "shelf_fixture.h"

#include <QCoreApplication>
#include <QTest>

#include <cstdlib>

#include "shelf/shelf_window.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace pagewick {

void ShelfFixture::SetUp() {
  work_ = MakeTempFolder();
  // The companion and the shelf find the library and the site files where
  // a desktop keeps them.
  ::setenv("XDG_DATA_HOME", (work_ + "/data").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (work_ + "/state").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (work_ + "/config").c_str(), 1);
  StartSites();
}

ShelfOptions ShelfFixture::Options() {
  ShelfOptions options;
  options.place = DefaultLibraryPlace();
  options.fetch = fetch_;
  options.bookFolder = work_ + "/books";
  options.poll = std::chrono::milliseconds(100);
  // The callbacks capture the fixture, so a shelf made from these options must not outlive it.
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

void ShelfFixture::Add(const Followed& f, const Pacing& pacing) {
  AddRequest request;
  request.rulesFile = SetupIni(f);
  request.bookFolder = work_ + "/books";
  request.parallel = pacing.parallel;
  request.interval = pacing.interval;
  const std::atomic<bool> cancel{false};
  const AddResult added = AddNovel(Companion(), request, fetch_, cancel);
  ASSERT_EQ(added.outcome, AddOutcome::kAdded) << f.name << ": " << added.why.detail;
}

void ShelfFixture::AddAll(const Pacing& pacing) {
  for (const Followed& f : novels_) Add(f, pacing);
  // Reading a log also empties it: what adding asked of the sites is dropped here, and a test
  // counts its own requests alone.
  Requests(0);
  Requests(1);
}

Library& ShelfFixture::Companion() {
  // Made on first use, after SetUp has set the XDG folders.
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
