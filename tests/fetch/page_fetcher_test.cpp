#include "fetch/page_fetcher.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/failure.h"
#include "fetch/resolver.h"
#include "support/nginx_server.h"
#include "support/stalled_listener.h"
#include "support/scripted_server.h"

namespace pagewick {
namespace {

using std::chrono::milliseconds;

std::string Outcome(const PageFetcher& fetcher, const std::string& address,
                    const FetchDeadline* deadline = nullptr) {
  try {
    return fetcher.FetchPage(address, deadline);
  } catch (const FetchInterrupted& f) {
    return "INTERRUPTED" + f.message();
  } catch (const Failure& f) {
    return "FAILURE: " + f.message();
  }
}

std::string Headers(const std::string& host_line) {
  return "Content-Type: application/x-www-form-urlencoded\r\n" + host_line +
         "Accept: text/html, */*\r\n"
         "Referer: http://www.baidu.com/\r\n"
         "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
         "\r\n";
}

size_t OpenDescriptors() {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

TEST(PageFetcherTest, SendsExactlyTheRequestAndReturnsTheBody) {
  ScriptedServer server(Script::Bytes(HttpResponse("<html>\xD6\xD0</html>")));
  const std::string port = std::to_string(server.port());
  struct {
    std::string address;
    std::string request;
  } cases[] = {
      {server.Url("/book/1.html"),
       "GET /book/1.html HTTP/1.1\r\n" + Headers("Host: 127.0.0.1:" + port + "\r\n")},
      {"http://user:secret@LocalHost:" + port + "/a b/c.html#part2",
       "GET /a%20b/c.html HTTP/1.1\r\n" + Headers("Host: LocalHost:" + port + "\r\n")},
      {"http://127.0.0.1:" + port + "\\list\\index.php?id=7&x=\xB5\xDA#top",
       "GET /list/index.php?id=7&x=\xB5\xDA HTTP/1.1\r\n" +
           Headers("Host: 127.0.0.1:" + port + "\r\n")},
      {"http://127.0.0.1:" + port, "GET / HTTP/1.1\r\n" + Headers("Host: 127.0.0.1:" + port + "\r\n")},
  };
  PageFetcher fetcher;
  for (const auto& c : cases) {
    EXPECT_EQ("<html>\xD6\xD0</html>", fetcher.FetchPage(c.address)) << c.address;
    ASSERT_FALSE(server.Requests().empty());
    EXPECT_EQ(c.request, server.Requests().back()) << c.address;
  }
  EXPECT_EQ(4u, server.connection_count());
}

TEST(PageFetcherTest, JudgesEachResponse) {
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  struct {
    const char* name;
    Script script;
    std::string outcome;
  } cases[] = {
      {"content length 0", Script::Bytes(ok + "Content-Length: 0\r\n\r\n"), ""},
      {"204", Script().Send("HTTP/1.1 204 No Content\r\n\r\n").Stall(), ""},
      {"301", Script::Bytes("HTTP/1.1 301 Moved Permanently\r\nLocation: http://127.0.0.1:1/\r\n"
                            "Content-Length: 0\r\n\r\n"),
       "FAILURE: HTTP/1.1 301 Moved Permanently"},
      {"302", Script::Bytes("HTTP/1.1 302 Found\r\nLocation: /b\r\n\r\nmoved"), "FAILURE: HTTP/1.1 302 Found"},
      {"location on a 200", Script::Bytes(ok + "Location: /b\r\nContent-Length: 2\r\n\r\nhi"),
       "FAILURE: HTTP/1.1 200 OK"},
      {"404 with a body", Script::Bytes(HttpResponse("<h1>Not Found</h1>", "404 Not Found")),
       "FAILURE: HTTP/1.1 404 Not Found"},
      {"100 then 200",
       Script().Send("HTTP/1.1 100 Continue\r\n\r\n").Pause(milliseconds(50)).Send(HttpResponse("after")),
       "after"},
      {"to close", Script().Send(ok + "\r\nfirst ").Pause(milliseconds(50)).Send("second"), "first second"},
      {"chunked",
       Script().Send(ok + "Transfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n").Pause(milliseconds(20))
           .Send("6\r\npedia \r\n0\r\n\r\n").Stall(),
       "Wikipedia "},
      {"cut chunked", Script::Bytes(ok + "Transfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n"),
       "FAILURE: Connection Closed Gracefully."},
      {"cut content length", Script::Bytes(ok + "Content-Length: 1000\r\n\r\n" + std::string(600, 'x')),
       "FAILURE: Connection Closed Gracefully."},
      {"close before the first header line", Script::Bytes(ok), "FAILURE: Connection Closed Gracefully."},
      {"close inside the headers", Script::Bytes(ok + "Server: x\r\n"), "FAILURE: Undefined situation"},
      {"overlong line", Script().Send(ok + "X-Big: ").SendUntilStopped(std::string(65536, 'a')),
       "FAILURE: Max line length exceeded."},
      {"1 MB header line", Script::Bytes(ok + "X-Big: " + std::string(1 << 20, 'a') + "\r\n\r\n"),
       "FAILURE: Max line length exceeded."},
      {"reset mid-body", Script().Send(ok + "Content-Length: 100\r\n\r\nabc").Pause(milliseconds(50)).Reset(),
       "FAILURE: Socket Error # 10054\r\nConnection reset by peer."},
  };
  PageFetcher fetcher;
  for (const auto& c : cases) {
    ScriptedServer server(c.script, std::chrono::seconds(20));
    EXPECT_EQ(c.outcome, Outcome(fetcher, server.Url("/p"))) << c.name;
  }
}

TEST(PageFetcherTest, StalledErrorPageIsAReadTimeout) {
  ScriptedServer server(
      Script().Send("HTTP/1.1 404 Not Found\r\nContent-Length: 100\r\n\r\nab").Stall());
  EXPECT_EQ("FAILURE: Read Timeout", Outcome(PageFetcher(), server.Url("/missing")));
}

// Every time limit counts only the time spent waiting for the network: a
// handler nested in the pump that runs longer than a limit (here at the
// pump's fourth run, after the first wait for data that found nothing) does
// not make the fetch fail when the bytes arrived meanwhile (the server sends
// them when that handler starts). Silence and
// trickles still end in "Read Timeout".
TEST(PageFetcherTest, TimeLimitsMeasureTheWaitForData) {
  const std::string ok_head = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n";
  const std::string not_found_head = "HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\n\r\n";
  Script trickle = Script().Send("HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n");
  for (int i = 0; i < 40; ++i) trickle.Pause(milliseconds(40)).Send("x");
  Script short_trickle = Script().Send(ok_head);
  for (int i = 0; i < 5; ++i) short_trickle.Pause(milliseconds(40)).Send("x");
  FetchLimits wait_100;
  wait_100.reader.wait = milliseconds(100);
  FetchLimits drain_100;
  drain_100.reader.drain_wait = milliseconds(100);
  FetchLimits response_150;
  response_150.response = milliseconds(150);
  FetchLimits trickle_300;
  trickle_300.response = milliseconds(300);
  trickle_300.reader.wait = milliseconds(100);
  struct {
    const char* name;
    FetchLimits limits;
    Script script;
    int long_handler_at;
    std::string outcome;
  } cases[] = {
      {"error page arrives during a long handler", drain_100,
       Script().Send(not_found_head).WaitForSignal().Send("gone!").Stall(), 4,
       "FAILURE: HTTP/1.1 404 Not Found"},
      {"page arrives during a long handler", wait_100,
       Script().Send(ok_head).WaitForSignal().Send("hello").Stall(), 4, "hello"},
      {"response arrives during a handler longer than the whole limit", response_150,
       Script().WaitForSignal().Send(ok_head + "hello").Stall(), 3, "hello"},
      {"error page stalls", drain_100, Script().Send(not_found_head + "go").Stall(), 0,
       "FAILURE: Read Timeout"},
      {"page stalls", wait_100, Script().Send(ok_head + "hel").Stall(), 0, "FAILURE: Read Timeout"},
      {"page stalls after a long handler", wait_100, Script().Send(ok_head + "hel").Stall(), 4,
       "FAILURE: Read Timeout"},
      {"no answer", wait_100, Script().Stall(), 0, "FAILURE: Read Timeout"},
      {"headers stall", wait_100, Script().Send("HTTP/1.1 200 OK\r\n").Stall(), 0, "FAILURE: Read Timeout"},
      {"trickle past the whole limit", trickle_300, trickle, 0, "FAILURE: Read Timeout"},
      {"trickle within the whole limit", trickle_300, short_trickle, 0, "xxxxx"},
  };
  for (const auto& c : cases) {
    ScriptedServer server(c.script, std::chrono::seconds(10));
    int pumps = 0;
    PageFetcher fetcher([&] {
      if (++pumps == c.long_handler_at) {
        server.Signal();
        std::this_thread::sleep_for(milliseconds(300));
      }
    }, c.limits);
    EXPECT_EQ(c.outcome, Outcome(fetcher, server.Url("/p"))) << c.name;
  }
}

TEST(PageFetcherTest, FailureTexts) {
  ScriptedServer server(Script::Bytes(HttpResponse("never")));
  const std::string port = std::to_string(server.port());
  struct {
    std::string address;
    std::string outcome;
  } cases[] = {
      {"https://127.0.0.1:" + port + "/", "FAILURE: IOHandler value is not valid"},
      {"ftp://127.0.0.1:" + port + "/", "FAILURE: "},
      {" http://127.0.0.1:" + port + "/", "FAILURE: "},
      {"http://127.0.0.1:8x/", "FAILURE: '8x' is not a valid integer value"},
      {"http://127.0.0.1:" + std::to_string(ScriptedServer::UnusedPort()) + "/",
       "FAILURE: Socket Error # 10061\r\nConnection refused."},
      {"http://no-such-host.invalid/", "FAILURE: Socket Error # 11001\r\nHost not found."},
      {"http://no such host/", "FAILURE: Socket Error # 11001\r\nHost not found."},
      // The resolver would read "127.0.0.1 junk" as an address.
      {"http://127.0.0.1 junk/", "FAILURE: Socket Error # 11001\r\nHost not found."},
      {"http://127.0.0.1\r\nX-A/", "FAILURE: Socket Error # 11001\r\nHost not found."},
  };
  PageFetcher fetcher;
  for (const auto& c : cases) {
    EXPECT_EQ(c.outcome, Outcome(fetcher, c.address)) << c.address;
  }
  EXPECT_EQ(0u, server.connection_count());
}

// An address without "://" goes to port 80 of this computer; the test can
// only check the refusal when nothing listens there.
TEST(PageFetcherTest, AddressWithoutSchemeGoesToPort80OfThisComputer) {
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(80);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool listening = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(probe);
  if (listening) GTEST_SKIP() << "something listens on port 80";
  EXPECT_EQ("FAILURE: Socket Error # 10061\r\nConnection refused.",
            Outcome(PageFetcher(), "www.site.com/book/1.html"));
}

TEST(PageFetcherTest, PumpRunsWhileTheServerStallsAndMayFetchAgain) {
  ScriptedServer server(ScriptedServer::Chooser([](const std::string& request) {
    if (ScriptedServer::RequestTarget(request) == "/inner") {
      return Script::Bytes(HttpResponse("inner page"));
    }
    return Script().WaitForSignal().Send(HttpResponse("outer page"));
  }));
  int pumps = 0;
  int depth = 0;
  std::string inner;
  PageFetcher* self = nullptr;
  PageFetcher fetcher([&] {
    ++pumps;
    // Runs one and two follow the connect and the send; the third follows
    // a wait that found no data, as the server holds the outer page until
    // the inner fetch is done.
    if (pumps == 3 && depth == 0) {
      ++depth;
      inner = self->FetchPage(server.Url("/inner"));
      --depth;
      server.Signal();
    }
  });
  self = &fetcher;
  EXPECT_EQ("outer page", fetcher.FetchPage(server.Url("/outer")));
  EXPECT_EQ("inner page", inner);
  EXPECT_GE(pumps, 4);
  ASSERT_EQ(2u, server.Requests().size());
  EXPECT_EQ("/inner", ScriptedServer::RequestTarget(server.Requests()[1]));
}

TEST(PageFetcherTest, ReleasesTheConnectionOnEveryPath) {
  // The servers live in this process too: count with none of them alive.
  {
    ScriptedServer warm_up(Script::Bytes(HttpResponse("ok")));
    Outcome(PageFetcher(), warm_up.Url("/"));  // opens what opens lazily
  }
  const size_t before = OpenDescriptors();
  {
  ScriptedServer server(ScriptedServer::Chooser([](const std::string& request) {
    std::string target = ScriptedServer::RequestTarget(request);
    if (target == "/ok") return Script::Bytes(HttpResponse("ok"));
    if (target == "/404") return Script::Bytes(HttpResponse("gone", "404 Not Found"));
    if (target == "/cut") return Script::Bytes("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nab");
    return Script().Send("HTTP/1.1 200 OK\r\n\r\n").Stall();
  }));
  PageFetcher fetcher;
  PageFetcher throwing_pump([] { throw std::runtime_error("pump"); });
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ("ok", Outcome(fetcher, server.Url("/ok")));
    EXPECT_EQ("FAILURE: HTTP/1.1 404 Not Found", Outcome(fetcher, server.Url("/404")));
    EXPECT_EQ("FAILURE: Connection Closed Gracefully.", Outcome(fetcher, server.Url("/cut")));
    EXPECT_THROW(throwing_pump.FetchPage(server.Url("/stall")), std::runtime_error);
  }
  }
  EXPECT_EQ(before, OpenDescriptors());
}

// Waits (at most 5 s) until `server` has recorded `count` requests.
bool RequestsArrive(const ScriptedServer& server, size_t count) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (server.Requests().size() < count) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

// A fetch prepared ahead sends its request before FetchPage is called, and
// FetchPage goes on with it: one connection, the same bytes, the same
// outcome; prepared for another address it is dropped and the fetch goes
// its own way. Failures show where the fetch would have met them.
TEST(PageFetcherTest, APreparedFetchGoesOnWhereItWasLeft) {
  ScriptedServer server(ScriptedServer::Chooser([](const std::string& request) {
    return Script::Bytes(HttpResponse("page " + ScriptedServer::RequestTarget(request)));
  }));
  const std::string port = std::to_string(server.port());
  const std::string unused = "http://127.0.0.1:" + std::to_string(ScriptedServer::UnusedPort());
  struct {
    std::string prepared;  // the address given to Prepare
    std::string fetched;   // the address given to FetchPage
    size_t sent_ahead;     // requests the server has before FetchPage
    std::string outcome;
    std::vector<std::string> targets;  // of every request the server saw
  } cases[] = {
      {server.Url("/1.html"), server.Url("/1.html"), 1, "page /1.html", {"/1.html"}},
      {"http://LocalHost:" + port + "/2.html#x", "http://LocalHost:" + port + "/2.html#x", 1,
       "page /2.html", {"/2.html"}},
      {server.Url("/a.html"), server.Url("/b.html"), 1, "page /b.html", {"/a.html", "/b.html"}},
      {unused + "/1.html", unused + "/1.html", 0,
       "FAILURE: Socket Error # 10061\r\nConnection refused.", {}},
      {"https://127.0.0.1:" + port + "/1.html", "https://127.0.0.1:" + port + "/1.html", 0,
       "FAILURE: IOHandler value is not valid", {}},
      {"http://127.0.0.1:x/1.html", "http://127.0.0.1:x/1.html", 0,
       "FAILURE: 'x' is not a valid integer value", {}},
  };
  PageFetcher fetcher;
  size_t seen = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prepared + " then " + c.fetched);
    PreparedFetch ahead = fetcher.Prepare(c.prepared);
    EXPECT_TRUE(RequestsArrive(server, seen + c.sent_ahead));
    std::string outcome;
    try {
      outcome = fetcher.FetchPage(c.fetched, nullptr, &ahead);
    } catch (const Failure& f) {
      outcome = "FAILURE: " + f.message();
    }
    EXPECT_EQ(c.outcome, outcome);
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(seen + c.targets.size(), requests.size());
    for (size_t i = 0; i < c.targets.size(); ++i) {
      EXPECT_EQ("GET " + c.targets[i] + " HTTP/1.1\r\n" +
                    Headers("Host: " + c.fetched.substr(7, c.fetched.find('/', 7) - 7) + "\r\n"),
                requests[seen + i]);
    }
    seen = requests.size();
    // Used or dropped, it is gone: the same object prepares nothing again.
    EXPECT_EQ(outcome, Outcome(fetcher, c.fetched)) << "fetched again without it";
    seen = server.Requests().size();
  }
}

TEST(PageFetcherTest, APreparedFetchDroppedUnusedClosesItsConnection) {
  // The server lives in this process too: count with none alive.
  const size_t before = OpenDescriptors();
  {
    ScriptedServer server(Script().Stall());
    PreparedFetch ahead = PageFetcher().Prepare(server.Url("/"));
    EXPECT_TRUE(RequestsArrive(server, 1));
    PreparedFetch moved = std::move(ahead);
  }
  EXPECT_EQ(before, OpenDescriptors());
}

// Each row is a fetch that would wait until the server gives up: the pump's
// third run (after connect, send and one empty wait) interrupts it.
TEST(PageFetcherTest, InterruptEndsAWaitingFetch) {
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  struct {
    const char* name;
    Script script;
  } cases[] = {
      {"accepts and never answers", Script().Stall()},
      {"status line cut", Script().Send("HTTP/1.1 200").Stall()},
      {"headers never end", Script().Send(ok + "Server: x\r\n").Stall()},
      {"body stalls", Script().Send(ok + "Content-Length: 9\r\n\r\nabc").Stall()},
      {"body to close stalls", Script().Send(ok + "\r\nabc").Stall()},
      {"chunked stalls", Script().Send(ok + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n").Stall()},
      {"error page stalls", Script().Send("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\na").Stall()},
  };
  for (const auto& c : cases) {
    ScriptedServer server(c.script, std::chrono::seconds(10));
    int pumps = 0;
    PageFetcher* self = nullptr;
    PageFetcher fetcher([&] {
      if (++pumps == 3) self->Interrupt();
    });
    self = &fetcher;
    EXPECT_EQ("INTERRUPTED", Outcome(fetcher, server.Url("/p"))) << c.name;
    EXPECT_EQ(3, pumps) << c.name;
  }
}

TEST(PageFetcherTest, InterruptEndsNestedFetchesButNotLaterOnes) {
  ScriptedServer server(ScriptedServer::Chooser([](const std::string& request) {
    if (ScriptedServer::RequestTarget(request) == "/ok") return Script::Bytes(HttpResponse("ok"));
    return Script().Stall();
  }), std::chrono::seconds(10));
  int depth = 0;
  bool interrupted = false;
  std::vector<std::string> inner;
  PageFetcher* self = nullptr;
  PageFetcher fetcher([&] {
    // The outer fetch's first wait starts a handler that fetches; that inner
    // fetch waits too, and a handler inside it interrupts. Like the window's
    // handlers, each catches what ends its own fetch.
    if (depth == 0 && inner.empty()) {
      ++depth;
      inner.push_back(Outcome(*self, server.Url("/inner")));
      inner.push_back(Outcome(*self, server.Url("/ok")));
      --depth;
    } else if (depth == 1 && !interrupted) {
      ++depth;
      interrupted = true;
      self->Interrupt();
      inner.push_back(Outcome(*self, server.Url("/ok")));
      --depth;
    }
  });
  self = &fetcher;
  EXPECT_EQ("INTERRUPTED", Outcome(fetcher, server.Url("/outer")));
  EXPECT_EQ((std::vector<std::string>{"ok", "INTERRUPTED", "ok"}), inner);
  // An interruption with no fetch waiting touches none that come later.
  fetcher.Interrupt();
  EXPECT_EQ("ok", Outcome(fetcher, server.Url("/ok")));
}

TEST(PageFetcherTest, DeadlineKeepsTheEarliestEndUntilCleared) {
  const FetchDeadline::Clock::time_point now = FetchDeadline::Clock::now();
  FetchDeadline deadline;
  EXPECT_FALSE(deadline.Passed(now + std::chrono::hours(1)));
  deadline.EndBy(now + std::chrono::seconds(5));
  deadline.EndBy(now + std::chrono::seconds(1));
  deadline.EndBy(now + std::chrono::seconds(9));
  EXPECT_FALSE(deadline.Passed(now + milliseconds(999)));
  EXPECT_TRUE(deadline.Passed(now + std::chrono::seconds(1)));
  deadline.Clear();
  EXPECT_FALSE(deadline.Passed(now + std::chrono::hours(1)));
  deadline.EndBy(now + std::chrono::seconds(9));
  EXPECT_TRUE(deadline.Passed(now + std::chrono::seconds(9)));
}

// A deadline ends the fetch that is still waiting when it passes, wherever
// it waits, and no sooner; a page that comes in time is returned.
TEST(PageFetcherTest, DeadlineEndsAFetchStillWaiting) {
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  struct {
    const char* name;
    Script script;
    milliseconds deadline;
    std::string outcome;
  } cases[] = {
      {"accepts and never answers", Script().Stall(), milliseconds(300), "INTERRUPTED"},
      {"body stalls", Script().Send(ok + "Content-Length: 9\r\n\r\nabc").Stall(),
       milliseconds(300), "INTERRUPTED"},
      {"answers after the deadline",
       Script().Pause(milliseconds(3000)).Send(HttpResponse("late")), milliseconds(300),
       "INTERRUPTED"},
      {"answers before the deadline", Script().Pause(milliseconds(300)).Send(HttpResponse("page")),
       milliseconds(5000), "page"},
  };
  const PageFetcher fetcher;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(c.script, std::chrono::seconds(10));
    FetchDeadline deadline;
    const auto start = FetchDeadline::Clock::now();
    deadline.EndBy(start + c.deadline);
    EXPECT_EQ(c.outcome, Outcome(fetcher, server.Url("/p"), &deadline));
    const auto took = FetchDeadline::Clock::now() - start;
    if (c.outcome == "INTERRUPTED") {
      EXPECT_GE(took, c.deadline);
      EXPECT_LT(took, c.deadline + std::chrono::seconds(2));
    }
  }
}

// A deadline belongs to the one fetch given it: a fetch made inside its pump
// goes on to its page even when the deadline passes meanwhile, and the outer
// fetch ends once the pump returns; a deadline cleared while the fetch waits
// no longer ends it.
TEST(PageFetcherTest, DeadlineReachesOnlyTheFetchGivenIt) {
  ScriptedServer server(ScriptedServer::Chooser([](const std::string& request) {
    const std::string target = ScriptedServer::RequestTarget(request);
    if (target == "/inner") return Script().Pause(milliseconds(600)).Send(HttpResponse("inner"));
    if (target == "/late") return Script().Pause(milliseconds(600)).Send(HttpResponse("late"));
    return Script().Stall();
  }), std::chrono::seconds(10));
  FetchDeadline outer;
  bool nested = false;
  std::string inner;
  PageFetcher* self = nullptr;
  PageFetcher fetcher([&] {
    if (nested) return;
    nested = true;
    outer.EndBy(FetchDeadline::Clock::now() + milliseconds(100));
    inner = Outcome(*self, server.Url("/inner"));
  });
  self = &fetcher;
  EXPECT_EQ("INTERRUPTED", Outcome(fetcher, server.Url("/outer"), &outer));
  EXPECT_EQ("inner", inner);

  FetchDeadline cleared;
  cleared.EndBy(FetchDeadline::Clock::now() + milliseconds(100));
  PageFetcher clearing([&] { cleared.Clear(); });
  EXPECT_EQ("late", Outcome(clearing, server.Url("/late"), &cleared));
}

// A listener whose backlog is full drops further connection requests, so a
// connect to it waits.
TEST(PageFetcherTest, InterruptEndsAConnectAttempt) {
  StalledListener stalled;
  if (!stalled.Stalls()) GTEST_SKIP() << "this network stack does not drop connection requests";
  int pumps = 0;
  PageFetcher* self = nullptr;
  PageFetcher fetcher([&] {
    if (++pumps == 2) self->Interrupt();
  });
  self = &fetcher;
  EXPECT_EQ("INTERRUPTED", Outcome(fetcher, stalled.Url()));
  EXPECT_EQ(2, pumps);
}

TEST(PageFetcherTest, ResolverWaitEndsWithoutWaitingForTheLookup) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  HostLookup slow = [released, finished](const std::string&) -> uint32_t {
    released.wait();
    *finished = true;
    return htonl(INADDR_LOOPBACK);
  };
  int pumps = 0;
  auto interrupting = [&] {
    if (++pumps == 2) throw FetchInterrupted();
  };
  EXPECT_THROW(ResolveIpv4("novel.example", interrupting, slow), FetchInterrupted);
  EXPECT_EQ(2, pumps);
  EXPECT_FALSE(*finished);
  release.set_value();

  HostLookup failing = [](const std::string& host) -> uint32_t {
    throw Failure("Socket Error # 11001\r\nHost not found." + host);
  };
  try {
    ResolveIpv4("x.example", {}, failing);
    ADD_FAILURE() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ("Socket Error # 11001\r\nHost not found.x.example", f.message());
  }
}

TEST(PageFetcherTest, FetchSiteTextConvertsOnlyInUtf8Mode) {
  const std::string utf8 = "\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0";  // 第一章
  const std::string gbk = "\xB5\xDA\xD2\xBB\xD5\xC2";
  ScriptedServer server(ScriptedServer::Chooser([&](const std::string& request) {
    bool wants_gbk = ScriptedServer::RequestTarget(request) == "/gbk";
    return Script::Bytes(HttpResponse(wants_gbk ? gbk : utf8));
  }));
  PageFetcher fetcher;
  EXPECT_EQ(gbk, fetcher.FetchSiteText(server.Url("/utf8"), 1));
  EXPECT_EQ(utf8, fetcher.FetchSiteText(server.Url("/utf8"), 0));
  EXPECT_EQ(gbk, fetcher.FetchSiteText(server.Url("/gbk"), 0));
  EXPECT_EQ("", fetcher.FetchSiteText(server.Url("/gbk"), 1));
}

TEST(PageFetcherTest, FetchesFromARealServer) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("pagewick-fetch-test-" + std::to_string(getpid()));
  fs::create_directories(root / "book");
  std::string page("\xB5\xDA\xD2\xBB\xD5\xC2\0<br>\r\n", 12);
  for (int i = 0; i < 12; ++i) page += page;  // 48 KB
  std::ofstream(root / "book" / "a b.html", std::ios::binary) << page;
  {
    NginxServer nginx = NginxServer::Start(root.string());
    PageFetcher fetcher;
    EXPECT_EQ(page, fetcher.FetchPage(nginx.Url("/book/a b.html#end")));
    EXPECT_EQ(page, fetcher.FetchPage("http://localhost:" + std::to_string(nginx.port()) + "\\book\\a b.html"));
    EXPECT_EQ("FAILURE: HTTP/1.1 404 Not Found", Outcome(fetcher, nginx.Url("/book/missing.html")));
    EXPECT_EQ("FAILURE: HTTP/1.1 301 Moved Permanently", Outcome(fetcher, nginx.Url("/book")));
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace pagewick
