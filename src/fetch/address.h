// Takes a page address apart into what the fetcher needs to reach and ask
// for the page. Pure: no network activity, no system state.
#ifndef PAGEWICK_FETCH_ADDRESS_H_
#define PAGEWICK_FETCH_ADDRESS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace pagewick {

struct Address {
  // Host exactly as written in the address; empty when the address has no
  // "://" or names no host. Resolving an empty host gives this computer.
  std::string host;
  // Port text as written after the host's ":"; empty when none was given.
  std::string port_text;
  uint16_t port = 80;
  // Request target ready for the request line: the fragment removed and
  // every byte 0x00 to 0x20 and 0x7F percent-encoded.
  std::string target;
};

// Every backslash becomes "/", except one that is the second byte of a GBK
// double-byte character. Never fails.
std::string SlashBackslashes(std::string_view address);

// Parses `address`. User name and password before an "@" are dropped.
// Raises Failure before any network activity:
//   scheme "https" (any case)        -> "IOHandler value is not valid"
//   any other scheme but "http"      -> empty message
//   port text not a number 0..65535  -> "'<port text>' is not a valid integer value"
// An address without "://" has no host, port 80 and itself as the target.
Address ParseAddress(std::string_view address);

}  // namespace pagewick

#endif  // PAGEWICK_FETCH_ADDRESS_H_
