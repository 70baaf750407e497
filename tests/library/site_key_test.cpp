#include "library/site_key.h"

#include <gtest/gtest.h>

#include <string>

#include "base/failure.h"

namespace pagewick {
namespace {

TEST(SiteKeyTest, TheHostAndAPortOtherThanTheSchemesNameTheSite) {
  struct {
    const char* address;
    const char* site;  // nullptr: refused with this message part
    const char* refusal;
  } cases[] = {
      {"http://www.Example.com/book/1/", "www.example.com", nullptr},
      {"https://www.example.com:443/x", "www.example.com", nullptr},
      {"HTTP://WWW.EXAMPLE.COM:80", "www.example.com", nullptr},
      {"http://127.0.0.1:8080/list", "127.0.0.1:8080", nullptr},
      {"https://127.0.0.1:80/list", "127.0.0.1:80", nullptr},
      {"http://reader:secret@book.example:0081/", "book.example:81", nullptr},
      {"http://[::1]:8443/x", "[::1]:8443", nullptr},
      {"https://[::1]/x", "[::1]", nullptr},
      {"http://host.example?page=2", "host.example", nullptr},
      {"http://host.example#top", "host.example", nullptr},
      {"http://host.example\\book\\", "host.example", nullptr},
      {"http://host.example:/x", "host.example", nullptr},
      {"www.example.com/book/", nullptr, "names no site"},
      {"http:///book/", nullptr, "names no site"},
      {"http://:8080/book/", nullptr, "names no site"},
      {"://host/", nullptr, "names no site"},
      {"1http://host/", nullptr, "names no site"},
      {"http://[::1/", nullptr, "names no site"},
      {"http://host:99999/", nullptr, "has no valid port"},
      {"http://host:0/", nullptr, "has no valid port"},
      {"http://host:8a/", nullptr, "has no valid port"},
  };
  for (const auto& c : cases) {
    if (c.site != nullptr) {
      EXPECT_EQ(SiteOf(c.address), c.site) << c.address;
      continue;
    }
    try {
      SiteOf(c.address);
      ADD_FAILURE() << c.address << " was taken";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.message(), std::string("the list address ") + c.address + " " + c.refusal)
          << c.address;
    }
  }
  EXPECT_EQ(SiteNamed("WWW.Example.COM:8080"), "www.example.com:8080");
  EXPECT_EQ(SiteNamed("https://www.example.com:443/list"), "www.example.com");
}

TEST(SiteKeyTest, AFileNameStaysInItsFolderAndNamesItsSiteAgain) {
  struct {
    std::string site;
    std::string file;
  } cases[] = {
      {"www.example.com", "www.example.com.ini"},
      {"127.0.0.1:8080", "127.0.0.1:8080.ini"},
      {"[::1]:8443", "[::1]:8443.ini"},
      {"..", "%2E..ini"},
      {".hidden", "%2Ehidden.ini"},
      {"a/../../etc", "a%2F..%2F..%2Fetc.ini"},
      {"x y%z", "x%20y%25z.ini"},
      {"Upper", "%55pper.ini"},
      {"\xE4\xB9\xA6.cn", "%E4%B9%A6.cn.ini"},
      {std::string("nul\0x", 5), "nul%00x.ini"},
      {"", "%.ini"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SiteFileName(c.site), c.file) << c.site;
    EXPECT_EQ(c.file.find('/'), std::string::npos);
    EXPECT_NE(c.file.front(), '.');
    if (!c.site.empty()) {
      EXPECT_EQ(SiteOfFileName(c.file), c.site) << c.file;
    }
  }
  for (const char* notASite : {"setup.txt", ".ini", "%.ini", "%4.ini", "%ZZ.ini", "ini"}) {
    EXPECT_EQ(SiteOfFileName(notASite), "") << notASite;
  }
}

}  // namespace
}  // namespace pagewick
