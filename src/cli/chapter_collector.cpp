/*
 * Decodes downloaded pages, cuts them into chapters and stores each chapter once its last page is
 * there. A first page either completes its chapter or leaves a chain in pending_, which
 * FollowPending works off wave by wave through a nested listener. Each success or failure becomes
 * an outcome that waits in outcomes_ until those before it are told, which is how the user hears
 * of them in list order although pages arrive in any.
 */
#include "cli/chapter_collector.h"

#include <ctime>
#include <utility>

#include "cli/novel_text.h"
#include "cli/site_session.h"
#include "rules/paged_chapter.h"

namespace pagewick {

ChapterText CutPages(const std::vector<std::string>& pages, const SiteRules& rules) {
  // `pages` must hold at least one page. With several, the body cut from the first one alone is
  // replaced by the joined body.
  ChapterText text = CutChapter(pages.front(), rules);
  if (pages.size() > 1) {
    text.body = JoinedChapterBody(pages, rules.bodyStart, rules.bodyEnd, rules.lineBreak);
  }
  return text;
}

// One further page of each unfinished chapter.
class ChapterCollector::Wave : public DownloadListener {
 public:
  explicit Wave(ChapterCollector& owner) : owner_(owner) {}
  void OnPage(size_t k, PageResult result) override {
    // k counts within this wave; indexes turns it into the index in urls_ by which pending_,
    // outcomes_ and places_ are looked up.
    const size_t index = indexes[k];
    auto pending = owner_.pending_.find(index);
    if (!result.ok) {
      owner_.Fail(index, Shown(urls[k]) + ": " + result.failure);
      owner_.pending_.erase(pending);
      return;
    }
    pending->second.pages.push_back(owner_.ReadPage(result));
    // A chain that goes on keeps its entry in pending_, and the next wave asks for its new
    // wanted() address.
    if (owner_.Follow(pending->second)) {
      owner_.Store(index, std::move(pending->second.pages));
      owner_.pending_.erase(pending);
    }
  }
  void OnRetry(size_t k, int attempt, std::chrono::milliseconds wait,
               const std::string& reason) override {
    owner_.reporter_.Retry(owner_.places_[indexes[k]], Shown(urls[k]), attempt, wait, reason);
  }
  std::vector<size_t> indexes;
  std::vector<std::string> urls;

 private:
  ChapterCollector& owner_;
};

ChapterCollector::ChapterCollector(const CliOptions& options, const SiteRules& rules,
                                   const PagingRules& paging, const std::vector<std::string>& list,
                                   const std::vector<std::string>& urls,
                                   const std::vector<size_t>& places, ChapterStore& store,
                                   RunReporter& reporter, RunSummary& summary)
    : options_(options), rules_(rules), paging_(paging), list_(list), urls_(urls),
      places_(places), store_(store), reporter_(reporter), summary_(summary) {}

void ChapterCollector::OnPage(size_t index, PageResult result) {
  if (!result.ok) {
    Fail(index, result.failure);
    return;
  }
  std::vector<std::string> pages = {ReadPage(result)};
  // Lets go of the raw page once its text is made, so the two are not both held while the chapter
  // is cut and stored.
  result = PageResult();
  if (!paging_.chapter.enabled()) {
    Store(index, std::move(pages));
    return;
  }
  std::vector<std::string> stops = {rules_.listAddress};
  // Places count from 1, so list_[place] is the chapter after this one: place 3 reads list_[3],
  // the fourth. The last chapter has no successor, and only the list's address is added as a stop.
  if (places_[index] < list_.size()) stops.push_back(list_[places_[index]]);
  Pending pending{PageChain(urls_[index], std::move(stops)), std::move(pages)};
  if (Follow(pending)) {
    Store(index, std::move(pending.pages));
  } else {
    pending_.emplace(index, std::move(pending));
  }
}

void ChapterCollector::OnRetry(size_t index, int attempt, std::chrono::milliseconds wait,
                               const std::string& reason) {
  reporter_.Retry(places_[index], Shown(urls_[index]), attempt, wait, reason);
}

bool ChapterCollector::FollowPending(CurlClient& client, const std::atomic<bool>& cancel) {
  while (!pending_.empty()) {
    Wave wave(*this);
    // The wave takes its own copies of indexes and addresses, because its OnPage erases entries of
    // pending_ while the download runs.
    for (const auto& [index, pending] : pending_) {
      wave.indexes.push_back(index);
      wave.urls.push_back(pending.chain.wanted());
    }
    DownloadPolicy policy = options_.policy;
    // Pages of a wave may come in any order, since Report puts the outcomes back in sequence.
    policy.inListOrder = false;
    if (!DownloadPages(wave.urls, policy, client, wave, cancel)) return false;
  }
  return true;
}

std::string ChapterCollector::ReadPage(const PageResult& result) const {
  return PageText(result.body, EncodingFor(options_.encoding, rules_.utf8, result),
                  options_.format);
}

bool ChapterCollector::Follow(Pending& pending) const {
  return pending.chain
      .Follow(pending.pages.back(), rules_.chapterPrefix, paging_.chapter.start,
              paging_.chapter.end)
      .empty();
}

void ChapterCollector::Fail(size_t index, const std::string& reason) {
  outcomes_[index] = Outcome{false, reason};
  Report(false);
}

void ChapterCollector::Report(bool all) {
  // The map is sorted, so begin() is the earliest outcome held. With nextTold_ at 1 and outcomes 2
  // and 3 waiting, nothing is told; once 1 arrives, all three go out in one call. With `all` the
  // gaps are stepped over.
  for (auto it = outcomes_.begin(); it != outcomes_.end() && (all || it->first == nextTold_);
       it = outcomes_.erase(it)) {
    nextTold_ = it->first + 1;
    const size_t place = places_[it->first];
    const std::string url = Shown(urls_[it->first]);
    if (it->second.ok) {
      reporter_.Chapter(place, url, it->second.text);
    } else {
      summary_.failed.push_back({place, url, it->second.text});
      reporter_.Failure(place, url, it->second.text);
    }
  }
}

void ChapterCollector::Store(size_t index, std::vector<std::string> pages) {
  StoredChapter chapter;
  chapter.place = static_cast<int64_t>(places_[index]);
  chapter.address = urls_[index];
  ChapterText text = CutPages(pages, rules_);
  chapter.title = std::move(text.title);
  chapter.body = std::move(text.body);
  chapter.fetchedAt = static_cast<int64_t>(std::time(nullptr));
  if (options_.keepPages) chapter.pages = std::move(pages);
  // Put comes before the bookkeeping, so a chapter whose storing throws is neither in fetched_ nor
  // counted nor reported. The pages are moved away above only after CutPages has read them.
  store_.Put(chapter);
  fetched_.insert(chapter.address);
  ++summary_.fetched;
  outcomes_[index] = Outcome{true, TextToUtf8(chapter.title, options_.format)};
  Report(false);
}

}  // namespace pagewick
