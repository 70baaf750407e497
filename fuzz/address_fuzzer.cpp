// Fuzz target: address parsing into host, port and request target, and the
// request built from it.
//
// The only failures allowed are the three address failures. The request
// target never holds a byte that would end the request line; an address
// without "://" is itself the target; a port text, when given, is the port.
// The request is always the request line, the fixed header lines and the
// empty line, each ending in CR LF, with no other CR or LF anywhere, so no
// address whose host can be resolved adds a header line of its own.
//
// Input: the address, all of it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "fetch/address.h"
#include "fetch/request.h"
#include "fuzz_input.h"
#include "support/reference_address.h"

namespace {

bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Counts the lines of `request` when every CR and LF in it belongs to a
// CR LF pair and it ends with one; -1 otherwise.
int CrLfLines(std::string_view request) {
  int lines = 0;
  for (size_t i = 0; i < request.size(); ++i) {
    if (request[i] == '\n') return -1;
    if (request[i] == '\r') {
      if (i + 1 >= request.size() || request[i + 1] != '\n') return -1;
      ++lines;
      ++i;
    }
  }
  if (request.size() < 2 || request.substr(request.size() - 2) != "\r\n") return -1;
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using pagewick::Escaped;
  const std::string_view raw(reinterpret_cast<const char*>(data), size);

  const std::string slashed = pagewick::SlashBackslashes(raw);
  FUZZ_CHECK(slashed.size() == raw.size(), "SlashBackslashes changed the length");
  size_t lead_run = 0;
  for (size_t i = 0; i < raw.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(raw[i]);
    const char expected = b == '\\' && lead_run % 2 == 0 ? '/' : raw[i];
    FUZZ_CHECK(slashed[i] == expected, "SlashBackslashes(\"%s\") = \"%s\" at %zu",
               Escaped(raw).c_str(), Escaped(slashed).c_str(), i);
    lead_run = IsLead(b) ? lead_run + 1 : 0;
  }

  pagewick::Address address;
  try {
    address = pagewick::ParseAddress(raw);
  } catch (const pagewick::Failure& failure) {
    static constexpr std::string_view kNotInteger = "' is not a valid integer value";
    const std::string& message = failure.message();
    const bool known =
        message.empty() || message == "IOHandler value is not valid" ||
        (message.size() > kNotInteger.size() && message.front() == '\'' &&
         message.compare(message.size() - kNotInteger.size(), kNotInteger.size(),
                         kNotInteger) == 0);
    FUZZ_CHECK(known, "ParseAddress(\"%s\") failed with \"%s\"", Escaped(raw).c_str(),
               Escaped(message).c_str());
    return 0;
  }

  for (unsigned char b : address.target) {
    FUZZ_CHECK(b > 0x20 && b != 0x7F, "target \"%s\" of \"%s\" holds a raw 0x%02X",
               Escaped(address.target).c_str(), Escaped(raw).c_str(), b);
  }
  if (slashed.find("://") == std::string::npos) {
    FUZZ_CHECK(address.host.empty() && address.port_text.empty() && address.port == 80 &&
                   address.target == pagewick::reference::PercentEncoded(slashed),
               "\"%s\" without a scheme gave host \"%s\", port %u, target \"%s\"",
               Escaped(raw).c_str(), Escaped(address.host).c_str(), address.port,
               Escaped(address.target).c_str());
  } else {
    FUZZ_CHECK(!address.target.empty() && address.target.front() == '/',
               "target \"%s\" of \"%s\" does not begin with /",
               Escaped(address.target).c_str(), Escaped(raw).c_str());
    FUZZ_CHECK(address.host.find('/') == std::string::npos,
               "host \"%s\" of \"%s\" holds a /", Escaped(address.host).c_str(),
               Escaped(raw).c_str());
    if (address.port_text.empty()) {
      FUZZ_CHECK(address.port == 80, "no port text but port %u", address.port);
    } else {
      FUZZ_CHECK(std::to_string(address.port) ==
                     address.port_text.substr(address.port_text.find_first_not_of('0') ==
                                                      std::string::npos
                                                  ? address.port_text.size() - 1
                                                  : address.port_text.find_first_not_of('0')),
                 "port text \"%s\" gave port %u", Escaped(address.port_text).c_str(),
                 address.port);
    }
  }

  // A host holding CR or LF would put a line of its own into the request.
  // The resolver refuses such a name ("Host not found.") before anything is
  // sent, so only hosts without them are held to the request shape here.
  if (address.host.find_first_of("\r\n") != std::string::npos) return 0;
  const std::string request = pagewick::RequestBytes(address);
  const int expected_lines = address.host.empty() ? 6 : 7;
  FUZZ_CHECK(CrLfLines(request) == expected_lines,
             "address \"%s\" gave the request \"%s\"", Escaped(raw).c_str(),
             Escaped(request).c_str());
  return 0;
}
