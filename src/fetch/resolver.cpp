#include "fetch/resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "base/failure.h"
#include "fetch/socket_io.h"

namespace pagewick {

namespace {

constexpr char kHostNotFound[] = "Socket Error # 11001\r\nHost not found.";

struct Lookup {
  int status = 0;        // getaddrinfo's result
  int error_number = 0;  // errno when status is EAI_SYSTEM
  uint32_t address = 0;
};

struct AddrinfoDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// Runs on the worker thread: touches nothing but its own copy of the name.
Lookup LookUp(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* raw = nullptr;
  Lookup lookup;
  lookup.status = getaddrinfo(host.c_str(), nullptr, &hints, &raw);
  lookup.error_number = errno;
  std::unique_ptr<addrinfo, AddrinfoDeleter> list(raw);
  if (lookup.status != 0) return lookup;
  for (addrinfo* a = list.get(); a != nullptr; a = a->ai_next) {
    if (a->ai_family == AF_INET) {
      lookup.address =
          reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
      return lookup;
    }
  }
  lookup.status = EAI_NONAME;
  return lookup;
}

bool IsLocalhost(std::string_view host) {
  static constexpr std::string_view kName = "localhost";
  if (host.size() != kName.size()) return false;
  for (size_t i = 0; i < host.size(); ++i) {
    char c = host[i];
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    if (c != kName[i]) return false;
  }
  return true;
}

// Four dot-separated decimal numbers 0..255, each of one to three digits.
bool ParseDottedQuad(std::string_view host, uint32_t* address) {
  unsigned char parts[4];
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (at >= host.size() || host[at] != '.') return false;
      ++at;
    }
    unsigned value = 0;
    size_t digits = 0;
    while (at < host.size() && host[at] >= '0' && host[at] <= '9' &&
           digits < 3) {
      value = value * 10 + (host[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || value > 255) return false;
    parts[i] = static_cast<unsigned char>(value);
  }
  if (at != host.size()) return false;
  std::memcpy(address, parts, sizeof parts);
  return true;
}

uint32_t AddressOf(const Lookup& lookup) {
  switch (lookup.status) {
    case 0:
      return lookup.address;
    // An unreachable name server is, to the user, a host that was not found.
    case EAI_NONAME:
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
    case EAI_FAIL:
    case EAI_AGAIN:
      throw Failure(kHostNotFound);
    case EAI_MEMORY:
      throw Failure("Socket Error # 8\r\n");
    case EAI_SYSTEM:
      throw Failure("Socket Error # " +
                    std::to_string(WinsockCode(lookup.error_number)) + "\r\n");
    default:
      // WSANO_RECOVERY: a failure the resolver cannot recover from.
      throw Failure("Socket Error # 11003\r\n");
  }
}

}  // namespace

uint32_t LookUpWithSystemResolver(const std::string& host) {
  return AddressOf(LookUp(host));
}

std::optional<uint32_t> AddressWithoutLookup(std::string_view host) {
  if (host.empty() || IsLocalhost(host)) return htonl(INADDR_LOOPBACK);
  uint32_t address;
  if (ParseDottedQuad(host, &address)) return address;
  return std::nullopt;
}

uint32_t ResolveIpv4(std::string_view host, const Pump& pump,
                     const HostLookup& lookup) {
  if (const std::optional<uint32_t> address = AddressWithoutLookup(host)) return *address;
  // No host name holds blanks or control bytes; refusing them here also
  // keeps the resolver from reading "1.2.3.4 junk" as an address.
  for (char c : host) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F) throw Failure(kHostNotFound);
  }

  std::string name(host);
  // The worker owns the promise, the name and the lookup, so it may outlive
  // this call: when the pump raises (an interruption above all), the wait
  // ends at once and the worker finishes its lookup on its own; nothing
  // joins it.
  std::promise<uint32_t> promise;
  std::future<uint32_t> pending = promise.get_future();
  try {
    std::thread([promise = std::move(promise), name, lookup]() mutable {
      try {
        promise.set_value(lookup(name));
      } catch (...) {
        promise.set_exception(std::current_exception());
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: look the name up here, without pumping.
    return lookup(name);
  }
  while (pending.wait_for(kConnectStep) != std::future_status::ready) {
    RunPump(pump);
  }
  return pending.get();
}

}  // namespace pagewick
