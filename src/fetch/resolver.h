// Turns a host name into an IPv4 address.
#ifndef PAGEWICK_FETCH_RESOLVER_H_
#define PAGEWICK_FETCH_RESOLVER_H_

#include <cstdint>
#include <string_view>

#include "fetch/pump.h"

namespace pagewick {

// Returns the IPv4 address (network byte order) of `host`: 127.0.0.1 for an
// empty host and for "localhost" in any case, four dot-separated decimal
// numbers 0..255 as written, otherwise the first IPv4 answer of the system
// resolver. The resolver runs on a worker thread, waited for on every path,
// while the pump runs every 125 ms.
// Raises Failure "Socket Error # 11001\r\nHost not found." when the name is
// unknown or cannot be looked up, "Socket Error # <code>\r\n" for other
// resolver failures.
uint32_t ResolveIpv4(std::string_view host, const Pump& pump);

}  // namespace pagewick

#endif  // PAGEWICK_FETCH_RESOLVER_H_
