/*
 * Checks the download layer from its plain decisions up to whole runs. JudgeTry, FailureOf and
 * RetryWait are fed tables of values; DownloadPages and PageQueue drive a CurlClient against a
 * ScriptedServer that the test sets up. What a run delivers comes back through
 * PageListener::OnPage, in most tests into a Recorder whose order and bodies are compared after
 * the run. Where the server's handler notes paths or arrival times, it does so under a mutex, and
 * the test takes the same mutex before reading them. Tests that download build their own server,
 * client and cancel flag, so nothing carries over.
 */
#include "download/parallel_download.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "support/hostile_pages.h"
#include "support/scripted_server.h"

namespace pagewick {
namespace {

using std::chrono::milliseconds;

// One reply is read two ways: JudgeTry decides whether to try again, FailureOf what gets reported.
// A transfer error outranks the status, so kLimit with 200 fails as kLimit and its status is
// reported as 0. Without a transfer error the 2xx rows are done, 429, 500 and 503 are tried again,
// and 301, 403 and 404 fail at once.
TEST(ParallelDownloadTest, WhatIsTriedAgain) {
  struct {
    TransferError error;
    long status;
    TryVerdict verdict;
    PageFailureKind kind;
    long failedStatus;  // the failure's
  } cases[] = {
      {TransferError::kNone, 200, TryVerdict::kDone, PageFailureKind::kNone, 0},
      {TransferError::kNone, 204, TryVerdict::kDone, PageFailureKind::kNone, 0},
      {TransferError::kNone, 404, TryVerdict::kFail, PageFailureKind::kHttpStatus, 404},
      {TransferError::kNone, 403, TryVerdict::kFail, PageFailureKind::kHttpStatus, 403},
      {TransferError::kNone, 301, TryVerdict::kFail, PageFailureKind::kHttpStatus, 301},
      {TransferError::kNone, 429, TryVerdict::kRetry, PageFailureKind::kHttpStatus, 429},
      {TransferError::kNone, 500, TryVerdict::kRetry, PageFailureKind::kHttpStatus, 500},
      {TransferError::kNone, 503, TryVerdict::kRetry, PageFailureKind::kHttpStatus, 503},
      {TransferError::kConnect, 0, TryVerdict::kRetry, PageFailureKind::kConnect, 0},
      {TransferError::kTimeout, 0, TryVerdict::kRetry, PageFailureKind::kTimeout, 0},
      {TransferError::kTls, 0, TryVerdict::kFail, PageFailureKind::kTls, 0},
      {TransferError::kRedirectRefused, 0, TryVerdict::kFail, PageFailureKind::kRedirectRefused, 0},
      // A cut 200 is no page.
      {TransferError::kLimit, 200, TryVerdict::kFail, PageFailureKind::kLimit, 0},
      {TransferError::kOther, 0, TryVerdict::kFail, PageFailureKind::kOther, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.error)) + " " + std::to_string(c.status));
    HttpReply reply;
    reply.error = c.error;
    reply.status = c.status;
    // Set on the successful rows as well, so the detail is expected to be copied whatever the
    // kind.
    reply.errorText = "x";
    EXPECT_EQ(JudgeTry(reply), c.verdict);
    const PageFailure failure = FailureOf(reply);
    EXPECT_EQ(failure.kind, c.kind);
    EXPECT_EQ(failure.status, c.failedStatus);
    EXPECT_EQ(failure.detail, "x");  // the transfer library's text travels with the kind
  }
}

// The base wait is backoff doubled per attempt and held to backoffCap; half of it is fixed and the
// random number spreads the other half. Attempt 3: 400 * 4 = 1600, so 800 + 0.99 * 800 = 1592.
// Attempt 4 would be 3200, is capped to 3000 and gives 1500 at random 0. Attempt 30 gives the same
// 1500, so the doubling must not overflow on the way to the cap.
TEST(ParallelDownloadTest, WaitsDoubleWithJitterInTheUpperHalfAndRetryAfterIsCapped) {
  DownloadPolicy policy;
  policy.backoff = milliseconds(400);
  policy.backoffCap = milliseconds(3000);
  policy.retryAfterCap = milliseconds(5000);
  struct {
    int attempt;
    // In seconds; -1 stands for no Retry-After. A value of 0 is an answer in itself and gives a
    // wait of 0, not the backoff. A given value takes no jitter: 2 with random 0.7 is exactly 2000
    // ms, and 3600 is cut to retryAfterCap.
    long long retryAfter;
    double random;
    long long wait;
  } cases[] = {
      {1, -1, 0.0, 200}, {1, -1, 0.5, 300},  {2, -1, 0.0, 400},  {3, -1, 0.99, 1592},
      {4, -1, 0.0, 1500}, {30, -1, 0.0, 1500}, {1, 2, 0.7, 2000}, {1, 0, 0.7, 0},
      {1, 3600, 0.0, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.attempt) + " " + std::to_string(c.retryAfter));
    EXPECT_EQ(RetryWait(policy, c.attempt, c.retryAfter, c.random).count(), c.wait);
  }
}

// Kinds appear as their enum number, so an expected text has to build that number from the enum
// too, as the limit test below does.
std::string Described(const PageFailure& why) {
  if (why.kind == PageFailureKind::kHttpStatus) return "HTTP " + std::to_string(why.status);
  return "kind " + std::to_string(static_cast<int>(why.kind)) + " " + why.detail;
}

// The two vectors grow in step, one entry per call. A failed page takes its slot as a text, so
// bodies[i] belongs to order[i] whether the page came or not.
class Recorder : public PageListener {
 public:
  void OnPage(uint64_t index, PageResult result) override {
    order.push_back(index);
    bodies.push_back(result.ok ? result.body : "failed: " + Described(result.why));
  }
  std::vector<size_t> order;
  std::vector<std::string> bodies;
};

TEST(ParallelDownloadTest, PagesComeInListOrderWhateverOrderTheyArriveIn) {
  // The first pages answer last.
  std::map<std::string, Route> routes;
  for (int n = 0; n < 6; ++n) {
    // Page 0 answers after 360 ms and page 5 after 60 ms, so arrival runs against the list order.
    routes["/" + std::to_string(n)] = {HttpResponse("page " + std::to_string(n)),
                                       milliseconds(60 * (6 - n))};
  }
  ScriptedServer server(routes);
  std::vector<std::string> urls;
  for (int n = 0; n < 6; ++n) urls.push_back(server.Url("/" + std::to_string(n)));
  // No route has this path, so it is answered with 404, which is not tried again; it is still
  // reported last, in its place in the list.
  urls.push_back(server.Url("/missing"));
  CurlClient client(HttpOptions{});
  DownloadPolicy policy;
  // As many as there are addresses, so all can be under way together and the delays really turn
  // the arrivals round.
  policy.parallel = 7;
  Recorder recorder;
  std::atomic<bool> cancel{false};
  // True although one page failed: a failed page is reported to the listener and does not make the
  // run itself fail.
  ASSERT_TRUE(DownloadPages(urls, policy, client, recorder, cancel));
  EXPECT_EQ(recorder.order, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(recorder.bodies, (std::vector<std::string>{"page 0", "page 1", "page 2", "page 3",
                                                       "page 4", "page 5", "failed: HTTP 404"}));
}

// A page added while the queue runs takes its place by its order: a
// chapter's further page, given the chapter's order, goes before the
// chapters after it that still wait.
TEST(ParallelDownloadTest, APageAddedWithALowOrderGoesBeforeThoseWaiting) {
  std::mutex mutex;
  std::vector<std::string> asked;
  ScriptedServer server([&](const std::string& request) {
    std::lock_guard<std::mutex> lock(mutex);
    // Cuts the path out of the request line: "GET " is 4 characters, and for "GET /1b HTTP/1.1"
    // the next blank is at 7, so 7 - 4 = 3 characters give "/1b".
    asked.push_back(request.substr(4, request.find(' ', 4) - 4));
    return Script::Bytes(HttpResponse("p"));
  });
  CurlClient client(HttpOptions{});
  DownloadPolicy policy;
  // With one request at a time, the order in which the server is asked is the order in which the
  // queue picks.
  policy.parallel = 1;
  Pacer pacer;
  PageQueue queue(client, policy, pacer);
  class Follow : public PageListener {
   public:
    Follow(PageQueue& q, ScriptedServer& s) : queue(q), server(s) {}
    void OnPage(uint64_t tag, PageResult) override {
      // Add is called from inside Run, through the listener. The new page has a tag of its own,
      // 10, so its arrival adds nothing further, and shares order 1 with the page it follows.
      if (tag == 1) queue.Add(10, server.Url("/1b"), 1);
    }
    PageQueue& queue;
    ScriptedServer& server;
  } follow(queue, server);
  // Added before /1 on purpose: the order, the last argument, decides and not the time of adding.
  queue.Add(2, server.Url("/2"), 2);
  queue.Add(1, server.Url("/1"), 1);
  queue.Add(3, server.Url("/3"), 3);
  std::atomic<bool> cancel{false};
  ASSERT_TRUE(queue.Run(follow, cancel));
  EXPECT_EQ(queue.pending(), 0u);
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(asked, (std::vector<std::string>{"/1", "/1b", "/2", "/3"}));
}

// The flag is set before the run starts and the server would stall. The run must return false
// without a single OnPage, not even a failure, and leave no transfer running in the client.
TEST(ParallelDownloadTest, ACancelledRunReportsNothingMore) {
  ScriptedServer server(Script().Stall());
  CurlClient client(HttpOptions{});
  Recorder recorder;
  std::atomic<bool> cancel{true};
  EXPECT_FALSE(DownloadPages({server.Url("/a"), server.Url("/b")}, DownloadPolicy{}, client,
                             recorder, cancel));
  EXPECT_TRUE(recorder.order.empty());
  EXPECT_EQ(client.running(), 0u);
}

}  // namespace
}  // namespace pagewick

namespace pagewick {
namespace {

TEST(ParallelDownloadTest, DelaySpacesTheStartsOfRequestsToOneHost) {
  std::mutex mutex;
  std::vector<std::chrono::steady_clock::time_point> arrivals;
  ScriptedServer server([&](const std::string&) {
    std::lock_guard<std::mutex> lock(mutex);
    arrivals.push_back(std::chrono::steady_clock::now());
    return Script::Bytes(HttpResponse("p"));
  });
  CurlClient client(HttpOptions{});
  DownloadPolicy policy;
  // More than the two addresses of either call, so the parallel limit cannot be what spaces the
  // requests.
  policy.parallel = 4;
  policy.delay = milliseconds(200);
  Recorder recorder;
  std::atomic<bool> cancel{false};
  // Two downloads one after another through one pacer keep the pace
  // between them too, as a list page and the chapters after it do.
  Pacer pacer(policy.delay);
  ASSERT_TRUE(DownloadPages({server.Url("/1"), server.Url("/2")}, policy, client, recorder,
                            cancel, &pacer));
  ASSERT_TRUE(DownloadPages({server.Url("/3"), server.Url("/4")}, policy, client, recorder,
                            cancel, &pacer));
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(arrivals.size(), 4u);
  // Only a lower bound: a slow machine may space them further, never closer
  // (less a little for the way from the start to the server).
  for (size_t i = 1; i < arrivals.size(); ++i) {
    // The pacer is set to 200 ms, which leaves 50 ms for the way. With i = 2 the gap lies between
    // the two downloads, which only the shared pacer can keep.
    EXPECT_GE(arrivals[i] - arrivals[i - 1], milliseconds(150)) << i;
  }
}

}  // namespace
}  // namespace pagewick

namespace pagewick {
namespace {

// The route matches only the encoded form: the blank becomes %20, the bytes B5 DA become %B5%DA,
// the tab becomes %09, and "#part" is not sent. Any other spelling would miss the route and come
// back as a 404.
TEST(ParallelDownloadTest, BlanksAndGbkBytesInAnAddressArePercentEncoded) {
  std::map<std::string, Route> routes;
  routes["/a%20b/%B5%DA%091.html"] = {HttpResponse("found"), milliseconds(0)};
  ScriptedServer server(routes);
  CurlClient client(HttpOptions{});
  Recorder recorder;
  std::atomic<bool> cancel{false};
  ASSERT_TRUE(DownloadPages({server.Url("/a b/\xB5\xDA\t1.html#part")}, DownloadPolicy{}, client,
                            recorder, cancel));
  EXPECT_EQ(recorder.bodies, std::vector<std::string>{"found"});
}

}  // namespace
}  // namespace pagewick

namespace pagewick {
namespace {

TEST(ParallelDownloadTest, APagePastALimitFailsAtOnceAndTheOthersGoOn) {
  std::map<std::string, Route> routes;
  routes["/ok"] = {HttpResponse("fine"), milliseconds(0)};
  routes["/bomb"] = {GzipBombResponse(size_t{16} << 20), milliseconds(0)};
  ScriptedServer server(routes);
  HttpOptions options;
  // 1 MiB against the 16 MiB asked of GzipBombResponse. The limit is named in the failure's detail
  // as "1 MB".
  options.maxBodyBytes = size_t{1} << 20;
  CurlClient client(options);
  Recorder recorder;
  std::atomic<bool> cancel{false};
  ASSERT_TRUE(DownloadPages({server.Url("/ok"), server.Url("/bomb"), server.Url("/ok")},
                            DownloadPolicy{}, client, recorder, cancel));
  EXPECT_EQ(recorder.bodies,
            (std::vector<std::string>{"fine",
                                      "failed: kind " +
                                          std::to_string(static_cast<int>(PageFailureKind::kLimit)) +
                                          " page larger than 1 MB",
                                      "fine"}));
  // The same address is listed twice and fetched twice, so three connections are one per list
  // entry.
  EXPECT_EQ(server.connection_count(), 3u);  // no second try
}

// A listener that notes how many requests the server had seen when the
// first page came.
class FirstPageWatch : public Recorder {
 public:
  explicit FirstPageWatch(const ScriptedServer& server) : server_(server) {}
  void OnPage(size_t index, PageResult result) override {
    // Has to come before Recorder::OnPage, which adds to order; afterwards order would no longer
    // be empty at the first page.
    if (order.empty()) requestsAtFirst = server_.Requests().size();
    Recorder::OnPage(index, std::move(result));
  }
  size_t requestsAtFirst = 0;

 private:
  const ScriptedServer& server_;
};

// With parallel 3, pages 0, 1 and 2 are begun. Pages 1 and 2 arrive at once but keep their places
// while page 0 takes 500 ms, so the server has seen 3 requests when page 0 is handed over. If an
// arrival freed its place, pages 3 to 7 would be asked for meanwhile and the count would be
// higher.
TEST(ParallelDownloadTest, InListOrderPagesWaitingForASlowOneCountAgainstTheParallelPages) {
  // Page 0 answers last: every page after it that arrives meanwhile waits
  // in memory, so no more than `parallel` pages may be begun before it.
  std::map<std::string, Route> routes;
  routes["/0"] = {HttpResponse("page 0"), milliseconds(500)};
  for (int n = 1; n < 8; ++n) {
    routes["/" + std::to_string(n)] = {HttpResponse("p"), milliseconds(0)};
  }
  ScriptedServer server(routes);
  std::vector<std::string> urls;
  for (int n = 0; n < 8; ++n) urls.push_back(server.Url("/" + std::to_string(n)));
  CurlClient client(HttpOptions{});
  DownloadPolicy policy;
  policy.parallel = 3;
  FirstPageWatch watch(server);
  std::atomic<bool> cancel{false};
  ASSERT_TRUE(DownloadPages(urls, policy, client, watch, cancel));
  EXPECT_EQ(watch.order, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(watch.requestsAtFirst, 3u);
}

}  // namespace
}  // namespace pagewick
