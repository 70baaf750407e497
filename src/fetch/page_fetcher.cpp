#include "fetch/page_fetcher.h"

#include <utility>

#include "fetch/address.h"
#include "fetch/request.h"
#include "fetch/resolver.h"
#include "fetch/response_reader.h"
#include "fetch/socket_io.h"
#include "fetch/text_encoding.h"

namespace pagewick {

void FetchDeadline::EndBy(Clock::time_point when) {
  const Clock::rep wanted = when.time_since_epoch().count();
  Clock::rep current = end_.load();
  while (wanted < current && !end_.compare_exchange_weak(current, wanted)) {
  }
}

void FetchDeadline::Clear() { end_.store(kNone); }

bool FetchDeadline::Passed(Clock::time_point now) const {
  const Clock::rep end = end_.load();
  return end != kNone && now.time_since_epoch().count() >= end;
}

PageFetcher::PageFetcher(Pump pump, FetchLimits limits)
    : pump_(std::move(pump)), limits_(limits) {}

std::string PageFetcher::FetchPage(std::string_view address,
                                   const FetchDeadline* deadline) const {
  const Address parsed = ParseAddress(address);
  // Every wait of the fetch ends in a run of this pump, so checking here
  // reaches the fetch wherever it waits, and an Interrupt() made by a handler
  // inside the pump is seen as soon as that handler returns.
  const uint64_t started = interruptions_.load();
  const Pump pump = [this, started, deadline] {
    RunPump(pump_);
    if (interruptions_.load() != started) throw FetchInterrupted();
    if (deadline != nullptr && deadline->Passed()) throw FetchInterrupted();
  };
  const uint32_t ip = ResolveIpv4(parsed.host, pump);
  const Socket socket = ConnectIpv4(ip, parsed.port, pump, limits_.connect);
  SendAll(socket, RequestBytes(parsed), pump);
  SocketByteSource source(socket, pump, limits_.response);
  return ReadResponse(source, limits_.reader);
}

std::string PageFetcher::FetchSiteText(std::string_view address, uint8_t utf8_mode,
                                       const FetchDeadline* deadline) const {
  std::string page = FetchPage(address, deadline);
  if (utf8_mode == 1) return Utf8ToSystemText(page);
  return page;
}

void PageFetcher::Interrupt() const { interruptions_.fetch_add(1); }

}  // namespace pagewick
