// Moving novels and sites against private nginx servers: every stored
// chapter follows the novel to its new address, so the update after a move
// asks the new host for the list and the new chapters only; a list page
// that moved for good is followed and named.
#include "library/move_novel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/text_codec.h"
#include "library/add_novel.h"
#include "library/library_update.h"
#include "library/update_lock.h"
#include "settings/ini_format.h"
#include "support/file_bytes.h"
#include "support/site_novels.h"
#include "support/site_setup.h"
#include "support/temp_folder.h"
#include "support/tls_nginx.h"

namespace pagewick {
namespace {

using std::chrono::milliseconds;

struct Followed {
  std::string name;
  std::string dir;
  NovelSite novel;
  int listed;
};

class MoveNovelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = MakeTempFolder();
    ::setenv("XDG_STATE_HOME", (work_ + "/state").c_str(), 1);
    for (int i = 0; i < 3; ++i) {
      roots_[i] = MakeTempFolder();
      servers_[i] = std::make_unique<TlsNginx>(roots_[i], i == 0 ? nullptr : servers_[0].get());
      sites_[i] = servers_[i]->HttpsUrl("").substr(std::string("https://").size());
    }
    fetch_.http.extraCaFile = servers_[0]->caFile();
    fetch_.policy.retries = 0;
    library_ = std::make_unique<Library>(LibraryPlaceIn(work_ + "/library"));
    novels_ = {{"甲", "a1", MakeNovelSite(14, 1), 10}, {"乙", "a2", MakeNovelSite(9, 2), 6}};
  }

  void Serve(int server, const Followed& f) { ServeSiteNovel(roots_[server], f.dir, f.novel, f.listed); }

  // Adds both novels on server 0 and updates them.
  void Follow() {
    for (const Followed& f : novels_) {
      Serve(0, f);
      AddRequest request;
      request.rulesFile = WriteSetupIni(
          MakeTempFolder(), SiteNovelRules(servers_[0]->HttpsUrl(""), f.dir, Utf8ToGbk(f.name)));
      request.bookFolder = work_ + "/books";
      request.parallel = 2;
      request.interval = milliseconds(0);
      const std::atomic<bool> cancel{false};
      ASSERT_EQ(AddNovel(*library_, request, fetch_, cancel).outcome, AddOutcome::kAdded);
    }
    ASSERT_EQ(Update({}).outcome, LibraryOutcome::kComplete);
    for (int i = 0; i < 3; ++i) Requests(i);
  }

  LibraryUpdateResult Update(const std::vector<std::string>& names) {
    LibraryListener listener;
    const std::atomic<bool> cancel{false};
    return UpdateLibrary(*library_, names, fetch_, listener, cancel);
  }

  // The paths server `i` was asked for since the last call, sorted.
  std::vector<std::string> Requests(int i) {
    const std::vector<TlsNginx::Request> all = servers_[i]->Requests();
    std::vector<std::string> uris;
    for (size_t k = seen_[i]; k < all.size(); ++k) uris.push_back(all[k].uri);
    seen_[i] = all.size();
    std::sort(uris.begin(), uris.end());
    return uris;
  }

  std::string Book(const std::string& name) { return ReadFileBytes(library_->Find(name)->output); }

  // The 章节补全地址 of a site's file.
  std::string PrefixOf(const std::string& site) {
    return IniReadValue(ReadFileBytes(library_->SiteFile(site)), Utf8ToGbk("配置文件"),
                        Utf8ToGbk("章节补全地址"))
        .value_or("(none)");
  }

  std::string work_;
  std::string roots_[3], sites_[3];
  std::unique_ptr<TlsNginx> servers_[3];
  size_t seen_[3] = {0, 0, 0};
  FetchSettings fetch_;
  std::unique_ptr<Library> library_;
  std::vector<Followed> novels_;
};

TEST_F(MoveNovelTest, AMovedSiteOrNovelFetchesOnlyItsListAndWhatIsNew) {
  Follow();
  const Novel jia = *library_->Find("甲");

  // The site moves to server 2 with one new chapter in each novel.
  for (Followed& f : novels_) {
    f.listed += 1;
    Serve(2, f);
  }
  const MoveResult site = MoveSite(*library_, sites_[0], sites_[2]);
  ASSERT_EQ(site.outcome, MoveOutcome::kMoved) << site.why.detail;
  ASSERT_EQ(site.novels.size(), 2u);
  EXPECT_FALSE(site.keptRules);
  EXPECT_EQ(library_->Find("甲")->listAddress, servers_[2]->HttpsUrl("/a1/index.html"));
  EXPECT_EQ(library_->Find("乙")->site, sites_[2]);
  EXPECT_EQ(library_->Find("甲")->store, jia.store);
  EXPECT_FALSE(std::ifstream(library_->SiteFile(sites_[0])).good());
  EXPECT_EQ(PrefixOf(sites_[2]), servers_[2]->HttpsUrl(""));
  ASSERT_EQ(Update({}).outcome, LibraryOutcome::kComplete);
  EXPECT_TRUE(Requests(0).empty());
  EXPECT_EQ(Requests(2), (std::vector<std::string>{"/a1/11.html", "/a1/index.html", "/a2/7.html",
                                                   "/a2/index.html"}));
  for (const Followed& f : novels_) EXPECT_EQ(Book(f.name), NovelBeginning(f.novel, f.listed));

  // One novel moves on to a host with rules of its own: it takes them.
  novels_[1].listed += 1;
  Serve(1, novels_[1]);
  WriteFileBytes(library_->SiteFile(sites_[1]),
                 IniWriteValue(ReadFileBytes(library_->SiteFile(sites_[2])), Utf8ToGbk("配置文件"),
                               Utf8ToGbk("章节补全地址"), servers_[1]->HttpsUrl("")));
  const MoveResult own = MoveNovel(*library_, "乙", servers_[1]->HttpsUrl("/a2/index.html"));
  ASSERT_EQ(own.outcome, MoveOutcome::kMoved) << own.why.detail;
  EXPECT_TRUE(own.keptRules);
  EXPECT_FALSE(own.rulesCopied);
  // The other back to a host without rules: a copy of its site's, the
  // chapter prefix following the host.
  Serve(0, novels_[0]);
  const MoveResult copied = MoveNovel(*library_, "甲", servers_[0]->HttpsUrl("/a1/index.html"));
  ASSERT_EQ(copied.outcome, MoveOutcome::kMoved) << copied.why.detail;
  EXPECT_TRUE(copied.rulesCopied);
  EXPECT_EQ(PrefixOf(sites_[0]), servers_[0]->HttpsUrl(""));
  EXPECT_EQ(PrefixOf(sites_[2]), servers_[2]->HttpsUrl(""));
  ASSERT_EQ(Update({}).outcome, LibraryOutcome::kComplete);
  EXPECT_EQ(Requests(0), (std::vector<std::string>{"/a1/index.html"}));
  EXPECT_EQ(Requests(1), (std::vector<std::string>{"/a2/8.html", "/a2/index.html"}));
  EXPECT_TRUE(Requests(2).empty());
  for (const Followed& f : novels_) EXPECT_EQ(Book(f.name), NovelBeginning(f.novel, f.listed));
}

// A novel that moves to another host and another folder keeps its chapters
// by their titles and places: the list it last saw moves with its store.
TEST_F(MoveNovelTest, ANovelMovedToANewHostAndFolderFetchesOnlyItsNewChapters) {
  Follow();
  Followed moved = novels_[1];
  moved.dir = "c9";
  moved.listed += 1;
  Serve(1, moved);
  const MoveResult result = MoveNovel(*library_, "乙", servers_[1]->HttpsUrl("/c9/index.html"));
  ASSERT_EQ(result.outcome, MoveOutcome::kMoved) << result.why.detail;
  const LibraryUpdateResult update = Update({"乙"});
  ASSERT_EQ(update.outcome, LibraryOutcome::kComplete) << StoredShortfall(update.novels[0].why);
  EXPECT_EQ(update.novels[0].result.movedChapters, 6u);
  EXPECT_EQ(Requests(1), (std::vector<std::string>{"/c9/7.html", "/c9/index.html"}));
  EXPECT_TRUE(Requests(0).empty());
  EXPECT_EQ(Book("乙"), NovelBeginning(moved.novel, moved.listed));
}

TEST_F(MoveNovelTest, AListThatMovedForGoodIsFollowedAndNamedOnce) {
  Follow();
  // The novel's list address is on the http port, which answers every
  // request with a permanent redirect to the https one.
  const std::string http = servers_[0]->HttpUrl("/a1/index.html");
  ASSERT_EQ(MoveNovel(*library_, "甲", http).outcome, MoveOutcome::kMoved);
  novels_[0].listed += 1;
  Serve(0, novels_[0]);
  const LibraryUpdateResult result = Update({"甲"});
  ASSERT_EQ(result.outcome, LibraryOutcome::kComplete) << StoredShortfall(result.novels[0].why);
  EXPECT_EQ(result.novels[0].result.movedTo, servers_[0]->HttpsUrl("/a1/index.html"));
  // Once to the old port and once to the new for the list, the same for
  // the one new chapter: nothing stored is fetched again.
  EXPECT_EQ(Requests(0), (std::vector<std::string>{"/a1/11.html", "/a1/11.html", "/a1/index.html",
                                                   "/a1/index.html"}));
  EXPECT_EQ(Book("甲"), NovelBeginning(novels_[0].novel, novels_[0].listed));
  const UpdateSummary summary = SummarizeUpdate(result);
  ASSERT_EQ(summary.remarks.size(), 1u);
  EXPECT_EQ(summary.remarks[0].kind, UpdateSummary::RemarkKind::kSiteMoved);
  EXPECT_EQ(summary.remarks[0].text, servers_[0]->HttpsUrl("/a1/index.html"));
  EXPECT_EQ(summary.remarks[0].site, library_->Find("甲")->site);
}

TEST_F(MoveNovelTest, AMoveThatCannotBeMadeChangesNothing) {
  Follow();
  const std::string jia = servers_[0]->HttpsUrl("/a1/index.html");
  const std::string yi = servers_[0]->HttpsUrl("/a2/index.html");
  struct {
    const char* what;
    bool site;
    std::string a, b;
    MoveOutcome outcome;
    MoveRefusal::Kind why;
    std::string named;  // the name, address or host the refusal names
  } cases[] = {
      {"unknown novel", false, "丁", jia, MoveOutcome::kUnknown, MoveRefusal::Kind::kUnknownNovel,
       "丁"},
      {"its own address", false, "甲", jia, MoveOutcome::kRefused, MoveRefusal::Kind::kSameAddress,
       jia},
      {"another novel's", false, "甲", yi, MoveOutcome::kRefused, MoveRefusal::Kind::kAddressTaken,
       yi},
      {"no web address", false, "甲", "ftp://x.example/1/", MoveOutcome::kRefused,
       MoveRefusal::Kind::kNotWebAddress, "ftp://x.example/1/"},
      {"no site", false, "甲", "index.html", MoveOutcome::kRefused, MoveRefusal::Kind::kNoSite,
       "index.html"},
      {"unknown site", true, "nowhere.example", "x.example", MoveOutcome::kUnknown,
       MoveRefusal::Kind::kUnknownSite, "nowhere.example"},
      {"the same site", true, sites_[0], sites_[0], MoveOutcome::kRefused,
       MoveRefusal::Kind::kSameSite, sites_[0]},
      {"no host", true, sites_[0], "a b/c", MoveOutcome::kRefused, MoveRefusal::Kind::kNotAHost,
       "a b/c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const MoveResult result =
        c.site ? MoveSite(*library_, c.a, c.b) : MoveNovel(*library_, c.a, c.b);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.why.kind, c.why);
    const std::string named = c.why == MoveRefusal::Kind::kUnknownNovel   ? result.why.name
                              : c.why == MoveRefusal::Kind::kUnknownSite  ? result.why.site
                              : c.why == MoveRefusal::Kind::kSameSite     ? result.why.newSite
                              : c.why == MoveRefusal::Kind::kNotAHost     ? result.why.newSite
                                                                           : result.why.address;
    EXPECT_EQ(named, c.named);
  }
  // Another novel's address names that novel; an address without a site
  // carries the address layer's own text.
  EXPECT_EQ(MoveNovel(*library_, "甲", yi).why.name, "乙");
  EXPECT_EQ(MoveNovel(*library_, "甲", "index.html").why.detail,
            "the list address index.html names no site");
  {
    const UpdateLock held(library_->place().lockFile);
    ASSERT_TRUE(held.held());
    const MoveResult busy = MoveNovel(*library_, "甲", servers_[1]->HttpsUrl("/a1/index.html"));
    EXPECT_EQ(busy.outcome, MoveOutcome::kBusy);
    EXPECT_EQ(busy.why.kind, MoveRefusal::Kind::kUpdateRunning);
    EXPECT_EQ(MoveSite(*library_, sites_[0], sites_[1]).outcome, MoveOutcome::kBusy);
  }
  EXPECT_EQ(library_->Find("甲")->listAddress, jia);
  EXPECT_EQ(library_->Find("乙")->listAddress, yi);
  ASSERT_EQ(Update({}).outcome, LibraryOutcome::kComplete);
  EXPECT_EQ(Requests(0), (std::vector<std::string>{"/a1/index.html", "/a2/index.html"}));
}

}  // namespace
}  // namespace pagewick
