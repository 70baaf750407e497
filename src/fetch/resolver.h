// Turns a host name into an IPv4 address.
#ifndef PAGEWICK_FETCH_RESOLVER_H_
#define PAGEWICK_FETCH_RESOLVER_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "fetch/pump.h"

namespace pagewick {

// The blocking lookup of a host name: returns its IPv4 address (network
// byte order) or raises Failure with the user's message.
using HostLookup = std::function<uint32_t(const std::string& host)>;

// The first IPv4 answer of the system resolver for `host`. Raises Failure
// "Socket Error # 11001\r\nHost not found." when the name is unknown or
// cannot be looked up, "Socket Error # <code>\r\n" for other resolver
// failures.
uint32_t LookUpWithSystemResolver(const std::string& host);

// Returns the IPv4 address (network byte order) of `host`: 127.0.0.1 for an
// empty host and for "localhost" in any case, four dot-separated decimal
// numbers 0..255 as written, otherwise the answer of `lookup`. A host with a
// blank or control byte is "Socket Error # 11001\r\nHost not found." at
// once. The lookup runs on a worker thread while the pump runs every 125 ms.
// When the pump raises, that exception leaves at once and the worker is left
// to finish on its own (it touches nothing of the caller's).
uint32_t ResolveIpv4(std::string_view host, const Pump& pump,
                     const HostLookup& lookup = LookUpWithSystemResolver);

// The address ResolveIpv4 gives `host` when it needs no lookup (an empty
// host, "localhost", four decimal numbers); nullopt for any other host.
std::optional<uint32_t> AddressWithoutLookup(std::string_view host);

}  // namespace pagewick

#endif  // PAGEWICK_FETCH_RESOLVER_H_
