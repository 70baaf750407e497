#include "fetch/curl_client.h"

#include <gtest/gtest.h>

#include <string>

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
