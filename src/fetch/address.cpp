#include "fetch/address.h"

#include <cstddef>

#include "base/ascii.h"
#include "base/failure.h"
#include "base/gbk.h"

namespace pagewick {

namespace {

// Control bytes and the blank would end the request line or start a new
// header line; they travel percent-encoded. Everything else goes raw.
void AppendTargetBytes(std::string_view bytes, std::string* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : bytes) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F) {
      *out += '%';
      *out += kHex[b >> 4];
      *out += kHex[b & 0x0F];
    } else {
      *out += c;
    }
  }
}

// `rest` is everything after the "/" that closes the authority. The
// fragment is cut from the last path segment when it holds a "#", else
// from the query.
std::string TargetFromRest(std::string_view rest) {
  size_t query = rest.find('?');
  if (query == std::string_view::npos) query = rest.find('=');
  std::string_view path = rest.substr(0, query == std::string_view::npos
                                             ? rest.size()
                                             : query);
  std::string_view params =
      query == std::string_view::npos ? std::string_view() : rest.substr(query);

  size_t last_segment = path.rfind('/');
  last_segment = last_segment == std::string_view::npos ? 0 : last_segment + 1;
  size_t hash = path.find('#', last_segment);
  if (hash != std::string_view::npos) {
    path = path.substr(0, hash);
  } else {
    params = params.substr(0, params.find('#'));
  }

  std::string target = "/";
  AppendTargetBytes(path, &target);
  AppendTargetBytes(params, &target);
  return target;
}

// Decimal digits only, within the range of a TCP port.
bool ParsePort(std::string_view text, uint16_t* port) {
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > 65535) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

std::string SlashBackslashes(std::string_view address) {
  std::string out(address);
  // A byte is the second half of a double-byte character when the run of
  // lead bytes just before it has odd length.
  size_t lead_run = 0;
  for (char& c : out) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b == '\\' && lead_run % 2 == 0) c = '/';
    lead_run = IsGbkLeadByte(b) ? lead_run + 1 : 0;
  }
  return out;
}

Address ParseAddress(std::string_view raw) {
  const std::string text = SlashBackslashes(raw);
  const std::string_view address = text;
  Address result;

  size_t scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos) {
    AppendTargetBytes(address, &result.target);
    return result;
  }

  std::string_view scheme = address.substr(0, scheme_end);
  if (EqualsIgnoringAsciiCase(scheme, "https")) {
    throw Failure("IOHandler value is not valid");
  }
  if (!EqualsIgnoringAsciiCase(scheme, "http")) throw Failure("");

  std::string_view after = address.substr(scheme_end + 3);
  size_t slash = after.find('/');
  std::string_view authority = after.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos
                              ? std::string_view()
                              : after.substr(slash + 1);

  size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority = authority.substr(at + 1);
  size_t colon = authority.find(':');
  result.host = std::string(authority.substr(0, colon));
  if (colon != std::string_view::npos) {
    result.port_text = std::string(authority.substr(colon + 1));
  }
  if (!result.port_text.empty() && !ParsePort(result.port_text, &result.port)) {
    throw Failure("'" + result.port_text + "' is not a valid integer value");
  }
  result.target = TargetFromRest(rest);
  return result;
}

}  // namespace pagewick
