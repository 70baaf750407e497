#include "fetch/address.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "fetch/request.h"

namespace pagewick {
namespace {

TEST(AddressTest, SlashesBackslashesButNotGbkTrailBytes) {
  struct {
    std::string address;
    std::string expected;
  } cases[] = {
      {"\\a\\b\\", "/a/b/"},
      {"http:\\\\h\\p", "http://h/p"},
      // 0x5C as the second byte of a double-byte character stays.
      {"\xD5\\\\x", "\xD5\\/x"},
      // Two lead bytes pair up, so the backslash after them is a character.
      {"\xD5\xD5\\", "\xD5\xD5/"},
      {"\xD5\xD5\xD5\\", "\xD5\xD5\xD5\\"},
      // A byte outside the lead set ends the run.
      {"\xD5" "a\\", "\xD5" "a/"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, SlashBackslashes(c.address)) << c.address;
  }
}

TEST(AddressTest, SplitsHostPortAndTarget) {
  struct {
    std::string address;
    std::string host;
    std::string port_text;
    uint16_t port;
    std::string target;
  } cases[] = {
      {"http://www.site.com/book/1.html", "www.site.com", "", 80, "/book/1.html"},
      {"http://www.site.com", "www.site.com", "", 80, "/"},
      {"http://www.site.com/", "www.site.com", "", 80, "/"},
      {"HTTP://h:81/a", "h", "81", 81, "/a"},
      {"http://h:80/a", "h", "80", 80, "/a"},
      {"http://h:/a", "h", "", 80, "/a"},
      {"http://user:pass@h:8080/a", "h", "8080", 8080, "/a"},
      {"http://us@er:p@ss@h/a", "h", "", 80, "/a"},
      {"http:///a", "", "", 80, "/a"},
      {"http://h\\a\\b", "h", "", 80, "/a/b"},
      // Fragments: the last path segment is cut at its "#", the query kept.
      {"http://h/a/b.html#top", "h", "", 80, "/a/b.html"},
      {"http://h/a/b#x?q=1", "h", "", 80, "/a/b?q=1"},
      {"http://h/a/b#x?q=1#y", "h", "", 80, "/a/b?q=1#y"},
      // ... otherwise the query is cut at its "#".
      {"http://h/a/b?q=1#y", "h", "", 80, "/a/b?q=1"},
      // A "#" in an earlier segment is sent.
      {"http://h/a#1/b", "h", "", 80, "/a#1/b"},
      // Without "?" the query begins at the first "=".
      {"http://h/a/b=1#y", "h", "", 80, "/a/b=1"},
      {"http://h/a?x=/b#c", "h", "", 80, "/a?x=/b"},
      // Control bytes and blanks are percent-encoded, other bytes go raw.
      {"http://h/a b\xD6\xD0%41", "h", "", 80, "/a%20b\xD6\xD0%41"},
      {"http://h/a\r\nX-Evil: 1", "h", "", 80, "/a%0D%0AX-Evil:%201"},
      {std::string("http://h/a\0b\x7F", 13), "h", "", 80, "/a%00b%7F"},
      // Without "://": no host, port 80, the address itself as the target.
      {"www.site.com/a#b", "", "", 80, "www.site.com/a#b"},
      {"a b", "", "", 80, "a%20b"},
      {"", "", "", 80, ""},
  };
  for (const auto& c : cases) {
    Address a = ParseAddress(c.address);
    EXPECT_EQ(c.host, a.host) << c.address;
    EXPECT_EQ(c.port_text, a.port_text) << c.address;
    EXPECT_EQ(c.port, a.port) << c.address;
    EXPECT_EQ(c.target, a.target) << c.address;
  }
}

TEST(AddressTest, RefusesSchemesAndPortsBeforeAnyNetworkActivity) {
  struct {
    std::string address;
    std::string message;
  } cases[] = {
      {"https://h/a", "IOHandler value is not valid"},
      {"HTTPS://h:8x/a", "IOHandler value is not valid"},
      {"ftp://h/a", ""},
      {"ftp://h:8x/a", ""},
      {" http://h/a", ""},
      {"://h/a", ""},
      {"http://h:8x/a", "'8x' is not a valid integer value"},
      {"http://h:-1/a", "'-1' is not a valid integer value"},
      {"http://h:65536/a", "'65536' is not a valid integer value"},
      {"http://h: 81/a", "' 81' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    try {
      ParseAddress(c.address);
      ADD_FAILURE() << "no failure for " << c.address;
    } catch (const Failure& f) {
      EXPECT_EQ(c.message, f.message()) << c.address;
    }
  }
}

TEST(RequestTest, SendsExactlyTheFixedHeaderLines) {
  struct {
    std::string address;
    std::string request;
  } cases[] = {
      {"http://www.site.com/book/1.html",
       "GET /book/1.html HTTP/1.1\r\n"
       "Content-Type: application/x-www-form-urlencoded\r\n"
       "Host: www.site.com\r\n"
       "Accept: text/html, */*\r\n"
       "Referer: http://www.baidu.com/\r\n"
       "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
       "\r\n"},
      {"http://user:secret@Site.com:81",
       "GET / HTTP/1.1\r\n"
       "Content-Type: application/x-www-form-urlencoded\r\n"
       "Host: Site.com:81\r\n"
       "Accept: text/html, */*\r\n"
       "Referer: http://www.baidu.com/\r\n"
       "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
       "\r\n"},
      {"http://site.com:80/a",
       "GET /a HTTP/1.1\r\n"
       "Content-Type: application/x-www-form-urlencoded\r\n"
       "Host: site.com\r\n"
       "Accept: text/html, */*\r\n"
       "Referer: http://www.baidu.com/\r\n"
       "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
       "\r\n"},
      {"site.com/a.html",
       "GET site.com/a.html HTTP/1.1\r\n"
       "Content-Type: application/x-www-form-urlencoded\r\n"
       "Accept: text/html, */*\r\n"
       "Referer: http://www.baidu.com/\r\n"
       "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
       "\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.request, RequestBytes(ParseAddress(c.address))) << c.address;
  }
}

}  // namespace
}  // namespace pagewick
