/*
 * Reduces a list address to its site, the lower-case host plus any port that is not the scheme's
 * own, and maps a site to a rules file name and back. SiteOf does the parsing and throws for an
 * address without a usable site; WithSite and SiteNamed rely on it. SiteFileName writes bytes
 * outside a small set as "%" and two hex digits, and SiteOfFileName undoes that, giving "" for a
 * name it cannot read.
 */
#include "library/site_key.h"

#include "base/failure.h"

namespace pagewick {

namespace {

constexpr char kEnding[] = ".ini";
constexpr char kHex[] = "0123456789ABCDEF";

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "%" is not kept, so it becomes "%25" and decoding stays unambiguous. A leading dot becomes
// "%2E", so no file name starts with one.
bool IsKept(char c, bool first) {
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  if (c == '.') return !first;
  return c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
}

// Capitals only, as SiteFileName writes them: "%2F" decodes, "%2f" does not.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string SiteOf(std::string_view listAddress) {
  const size_t schemeEnd = listAddress.find("://");
  size_t letters = 0;
  while (letters < schemeEnd && schemeEnd != std::string_view::npos &&
         IsLetter(listAddress[letters])) {
    ++letters;
  }
  const auto noSite = [&] {
    return Failure("the list address " + std::string(listAddress) + " names no site");
  };
  if (schemeEnd == std::string_view::npos || schemeEnd == 0 || letters != schemeEnd) {
    throw noSite();
  }
  const std::string scheme = LowerAscii(listAddress.substr(0, schemeEnd));
  std::string_view authority = listAddress.substr(schemeEnd + 3);
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  // User information goes before the port is looked for, or its colon could be taken for the
  // port's.
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);

  std::string_view host = authority;
  std::string_view port;
  // A bracketed host holds colons of its own, so the port is sought only after the "]".
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) throw noSite();
    host = authority.substr(0, close + 1);
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') throw noSite();
      port = rest.substr(1);
    }
  } else {
    const size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
    }
  }
  if (host.empty() || host == "[]") throw noSite();

  std::string site = LowerAscii(host);
  if (!port.empty()) {
    long value = 0;
    for (char c : port) {
      // The range test before each further digit stops a long port from overflowing; a value that
      // passes the limit on its last digit is caught after the loop.
      if (c < '0' || c > '9' || value > 65535) {
        throw Failure("the list address " + std::string(listAddress) + " has no valid port");
      }
      value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) {
      throw Failure("the list address " + std::string(listAddress) + " has no valid port");
    }
    const long standard = scheme == "https" ? 443 : scheme == "http" ? 80 : -1;
    // Under https, port 443 is dropped and 8443 kept, so both spellings of a default port give one
    // site.
    if (value != standard) site += ":" + std::to_string(value);
  }
  return site;
}

std::string WithSite(std::string_view address, std::string_view site) {
  // Also ensures that "://" is there, which the next line counts on.
  SiteOf(address);  // the same refusals
  const size_t start = address.find("://") + 3;
  size_t end = address.find_first_of("/?#\\", start);
  if (end == std::string_view::npos) end = address.size();
  return std::string(address.substr(0, start)) + std::string(site) +
         std::string(address.substr(end));
}

std::string SiteNamed(std::string_view text) {
  if (text.find("://") != std::string_view::npos) return SiteOf(text);
  return LowerAscii(text);
}

std::string SiteFileName(std::string_view site) {
  // No site is empty; should one be asked for, it gets a name no site has.
  if (site.empty()) return std::string("%") + kEnding;
  std::string name;
  for (size_t i = 0; i < site.size(); ++i) {
    const char c = site[i];
    if (IsKept(c, i == 0)) {
      name += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      name += '%';
      name += kHex[byte >> 4];
      name += kHex[byte & 0x0F];
    }
  }
  return name + kEnding;
}

std::string SiteOfFileName(std::string_view fileName) {
  const size_t endingSize = sizeof kEnding - 1;
  if (fileName.size() <= endingSize ||
      fileName.substr(fileName.size() - endingSize) != kEnding) {
    return "";
  }
  const std::string_view body = fileName.substr(0, fileName.size() - endingSize);
  std::string site;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '%') {
      site += body[i];
      continue;
    }
    // An escape needs two characters after the "%"; a name cut short gives "".
    if (i + 2 >= body.size()) return "";
    const int high = HexValue(body[i + 1]);
    const int low = HexValue(body[i + 2]);
    if (high < 0 || low < 0) return "";
    site += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return site;
}

}  // namespace pagewick
