// The companion's transport against a hostile site: what one page may take.
#include "fetch/curl_client.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/hostile_pages.h"
#include "support/scripted_server.h"

namespace pagewick {
namespace {

using std::chrono::milliseconds;

// The reply of one GET of `url`; a reply with kOther and "no reply" when
// none came within 20 s.
HttpReply Fetch(CurlClient& client, const std::string& url) {
  const uint64_t id = client.Start(url);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    for (HttpReply& reply : client.Run(milliseconds(100))) {
      if (reply.id == id) return std::move(reply);
    }
  }
  client.AbortAll();
  HttpReply none;
  none.error = TransferError::kOther;
  none.errorText = "no reply";
  return none;
}

std::string Redirect(const std::string& location, size_t padding = 0) {
  // The server closes after each answer; saying so keeps libcurl from
  // reusing a connection that may be closing as it asks.
  std::string head = "HTTP/1.1 302 Found\r\nLocation: " + location +
                     "\r\nContent-Length: 0\r\nConnection: close\r\n";
  for (size_t done = 0; done < padding; done += 1024) {
    head += "X-Padding: " + std::string(1010, 'p') + "\r\n";
  }
  return head + "\r\n";
}

TEST(CurlClientTest, APageFailsAtOnceWhenItPassesALimitWhateverTheSiteSends) {
  constexpr size_t kMB = size_t{1} << 20;
  struct {
    const char* what;
    std::function<Script(const std::string& target)> site;  // by request target
    std::function<void(HttpOptions&)> limits;
    TransferError error;
    std::string errorText;  // a final "*" matches any end
    size_t bodySize;
  } cases[] = {
      {"a gzip bomb", [](const std::string&) { return Script::Bytes(GzipBombResponse(64 * kMB)); },
       [](HttpOptions& o) { o.maxBodyBytes = kMB; }, TransferError::kLimit,
       "page larger than 1 MB", 0},
      {"inflating to the limit exactly",
       [](const std::string&) { return Script::Bytes(GzipBombResponse(kMB)); },
       [](HttpOptions& o) { o.maxBodyBytes = kMB; }, TransferError::kNone, "", kMB},
      {"inflating to one byte past the limit",
       [](const std::string&) { return Script::Bytes(GzipBombResponse(kMB + 1)); },
       [](HttpOptions& o) { o.maxBodyBytes = kMB; }, TransferError::kLimit,
       "page larger than 1 MB", 0},
      {"a chunked body that never ends", [](const std::string&) { return EndlessBody(); },
       [](HttpOptions& o) { o.maxBodyBytes = 3 * kMB / 2; }, TransferError::kLimit,
       "page larger than 1536 KB", 0},
      {"a header block that never ends", [](const std::string&) { return EndlessHeaders(); },
       [](HttpOptions& o) { o.maxHeaderBytes = 100 * 1024; }, TransferError::kLimit,
       "header block larger than 100 KB", 0},
      // libcurl's own limit for one response (300 KB) comes before ours.
      {"a header block that never ends, default limits",
       [](const std::string&) { return EndlessHeaders(); }, [](HttpOptions&) {},
       TransferError::kLimit, "header block larger than *", 0},
      {"the header blocks of redirects add up",
       [](const std::string& target) {
         if (target == "/3") return Script::Bytes(HttpResponse("end"));
         return Script::Bytes(Redirect(target == "/1" ? "/2" : "/3", 40 * 1024));
       },
       [](HttpOptions& o) { o.maxHeaderBytes = 64 * 1024; }, TransferError::kLimit,
       "header block larger than 64 KB", 0},
      {"redirects within the header limit",
       [](const std::string& target) {
         if (target == "/3") return Script::Bytes(HttpResponse("end"));
         return Script::Bytes(Redirect(target == "/1" ? "/2" : "/3", 20 * 1024));
       },
       [](HttpOptions& o) { o.maxHeaderBytes = 64 * 1024; }, TransferError::kNone, "", 3},
      {"a trickle that never rests long enough to be idle",
       [](const std::string&) { return Trickle(200, milliseconds(100)); },
       [](HttpOptions& o) { o.pageTimeout = milliseconds(1500); }, TransferError::kLimit,
       "page took longer than 1.5 s", 0},
      {"a redirect loop", [](const std::string&) { return Script::Bytes(Redirect("/1")); },
       [](HttpOptions&) {}, TransferError::kRedirectRefused, "", 0},
      {"a redirect to a local file",
       [](const std::string&) { return Script::Bytes(Redirect("file:///etc/passwd")); },
       [](HttpOptions&) {}, TransferError::kRedirectRefused, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedServer server([&](const std::string& request) {
      return c.site(ScriptedServer::RequestTarget(request));
    });
    HttpOptions options;
    c.limits(options);
    CurlClient client(options);
    const HttpReply reply = Fetch(client, server.Url("/1"));
    EXPECT_EQ(reply.error, c.error) << reply.errorText;
    if (!c.errorText.empty() && c.errorText.back() == '*') {
      const std::string start = c.errorText.substr(0, c.errorText.size() - 1);
      EXPECT_EQ(reply.errorText.substr(0, start.size()), start);
    } else if (!c.errorText.empty()) {
      EXPECT_EQ(reply.errorText, c.errorText);
    }
    EXPECT_EQ(reply.body.size(), c.bodySize);
  }
}

TEST(CurlClientTest, ALargePageComesWholeByteForByte) {
  std::string page;
  for (size_t i = 0; page.size() < (size_t{33} << 17); ++i) page += std::to_string(i) + ",";
  ScriptedServer server(Script::Bytes(HttpResponse(page)));
  CurlClient client(HttpOptions{});
  const HttpReply reply = Fetch(client, server.Url("/"));
  EXPECT_EQ(reply.error, TransferError::kNone) << reply.errorText;
  EXPECT_TRUE(reply.body == page) << reply.body.size() << " bytes, expected " << page.size();
}

TEST(CurlClientTest, LimitTexts) {
  EXPECT_EQ(BodyLimitText(size_t{64} << 20), "page larger than 64 MB");
  EXPECT_EQ(BodyLimitText(1536 * 1024), "page larger than 1536 KB");
  EXPECT_EQ(BodyLimitText(1000), "page larger than 1000 bytes");
  EXPECT_EQ(HeaderLimitText(size_t{1} << 20), "header block larger than 1 MB");
  EXPECT_EQ(PageTimeText(milliseconds(600000)), "page took longer than 10 minutes");
  EXPECT_EQ(PageTimeText(milliseconds(60000)), "page took longer than 1 minute");
  EXPECT_EQ(PageTimeText(milliseconds(90000)), "page took longer than 90 s");
  EXPECT_EQ(PageTimeText(milliseconds(1250)), "page took longer than 1.25 s");
  EXPECT_EQ(PageTimeText(milliseconds(5)), "page took longer than 0.005 s");
}

}  // namespace
}  // namespace pagewick

namespace pagewick {
namespace {

TEST(ResolveAddressTest, ResolvesAgainstTheListPageByRfc3986) {
  const std::string base = "http://127.0.0.1:8080/book/12/index.html?x=1";
  struct {
    std::string reference;
    std::string resolved;
  } cases[] = {
      {"https://img.example.com/c.jpg", "https://img.example.com/c.jpg"},
      {"//img.example.com/c.jpg", "http://img.example.com/c.jpg"},
      {"/files/c.jpg", "http://127.0.0.1:8080/files/c.jpg"},
      {"c.jpg", "http://127.0.0.1:8080/book/12/c.jpg"},
      {"../c.jpg", "http://127.0.0.1:8080/book/c.jpg"},
      {"./a/../c.jpg?s=2", "http://127.0.0.1:8080/book/12/c.jpg?s=2"},
      {"cover 1.jpg", "http://127.0.0.1:8080/book/12/cover%201.jpg"},
      {"\xB7\xE2.jpg", "http://127.0.0.1:8080/book/12/%B7%E2.jpg"},
      // Nothing but http and https, and nothing from nothing.
      {"ftp://example.com/c.jpg", ""},
      {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"data:image/png;base64,AAAA", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.resolved, CurlClient::ResolveAddress(base, c.reference)) << c.reference;
  }
  EXPECT_EQ("", CurlClient::ResolveAddress("not an address", "c.jpg"));
  EXPECT_EQ("https://example.com/c.jpg",
            CurlClient::ResolveAddress("not an address", "https://example.com/c.jpg"));
}

}  // namespace
}  // namespace pagewick

namespace pagewick {
namespace {

TEST(HostOfTest, TheHostAsTheRequestGoesThere) {
  struct {
    std::string url;
    std::string host;
  } cases[] = {
      {"http://Example.COM/book/1.html", "example.com"},
      {"https://example.com:8443/x?y=1#z", "example.com"},
      {"http://user:secret@example.com/x", "example.com"},
      {"http://[::1]:8080/x", "[::1]"},
      // Bytes that are sent percent-encoded belong to the same host.
      {"http://example.com/a b.html", "example.com"},
      {"http://example.com/\xB5\xDA\t1.html", "example.com"},
      {"not an address", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.host, CurlClient::HostOf(c.url)) << c.url;
}

}  // namespace
}  // namespace pagewick
