/*
 * Runs a GET from address to body: parse, connect, send, read, with each wait passing through a
 * pump that also checks for interruption. Prepare takes the same steps as far as they go without
 * waiting, and a later FetchPage resumes from the connection and byte count it left. The
 * interruption count and the deadline may change while a fetch waits, so both are atomic.
 */
#include "fetch/page_fetcher.h"

#include <optional>
#include <utility>

#include "base/failure.h"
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
  // A failed exchange reloads current, so the test is repeated against any deadline set meanwhile.
  // kNone is the largest value, so a first deadline replaces it; with 500 stored, 700 changes
  // nothing.
  while (wanted < current && !end_.compare_exchange_weak(current, wanted)) {
  }
}

void FetchDeadline::Clear() { end_.store(kNone); }

bool FetchDeadline::Passed(Clock::time_point now) const {
  const Clock::rep end = end_.load();
  return end != kNone && now.time_since_epoch().count() >= end;
}

// Defaulted here because unique_ptr needs PendingConnect complete to delete it, and the header
// only declares it.
PreparedFetch::PreparedFetch() = default;
PreparedFetch::~PreparedFetch() = default;
PreparedFetch::PreparedFetch(PreparedFetch&&) noexcept = default;
PreparedFetch& PreparedFetch::operator=(PreparedFetch&&) noexcept = default;

PageFetcher::PageFetcher(Pump pump, FetchLimits limits)
    : pump_(std::move(pump)), limits_(limits) {}

std::string PageFetcher::FetchPage(std::string_view address, const FetchDeadline* deadline,
                                   PreparedFetch* ahead) const {
  PreparedFetch prepared;
  if (ahead != nullptr) {
    // Taken before parsing can throw, so the caller's object ends up empty on failure too.
    prepared = std::move(*ahead);
    *ahead = PreparedFetch();
    if (prepared.address_ != address) prepared = PreparedFetch();
  }
  const Address parsed = ParseAddress(address);
  // Every wait of the fetch ends in a run of this pump, so checking here
  // reaches the fetch wherever it waits, and an Interrupt() made by a handler
  // inside the pump is seen as soon as that handler returns.
  const uint64_t started = interruptions_.load();
  const Pump pump = [this, started, deadline] {
    RunPump(pump_);
    // If the count was 4 at the start, Interrupt() makes it 5 and this throws; a fetch begun
    // afterwards starts from 5 and carries on.
    if (interruptions_.load() != started) throw FetchInterrupted();
    if (deadline != nullptr && deadline->Passed()) throw FetchInterrupted();
  };
  const std::string request = RequestBytes(parsed);
  std::optional<Socket> socket;
  std::string_view unsent = request;
  if (prepared.connect_) {
    socket.emplace(std::move(*prepared.connect_).Finish(pump, limits_.connect));
    if (prepared.sent_ > 0) {
      // sent_ counts bytes of this same request, which is why the addresses had to match: 100 of
      // 180 sent leaves 80.
      unsent.remove_prefix(prepared.sent_);
      // As after the send call that sent these bytes.
      RunPump(pump);
    }
  } else {
    const uint32_t ip = ResolveIpv4(parsed.host, pump);
    socket.emplace(ConnectIpv4(ip, parsed.port, pump, limits_.connect));
  }
  if (!unsent.empty()) SendAll(*socket, unsent, pump);
  SocketByteSource source(*socket, pump, limits_.response);
  return ReadResponse(source, limits_.reader);
}

std::string PageFetcher::FetchSiteText(std::string_view address, uint8_t utf8_mode,
                                       const FetchDeadline* deadline,
                                       PreparedFetch* ahead) const {
  std::string page = FetchPage(address, deadline, ahead);
  if (utf8_mode == 1) return Utf8ToSystemText(page);
  return page;
}

PreparedFetch PageFetcher::Prepare(std::string_view address) const {
  PreparedFetch prepared;
  Address parsed;
  try {
    parsed = ParseAddress(address);
  } catch (const Failure&) {
    return prepared;  // the fetch itself raises it, before any connection
  }
  const std::optional<uint32_t> ip = AddressWithoutLookup(parsed.host);
  if (!ip) return prepared;
  prepared.address_ = std::string(address);
  prepared.connect_ = std::make_unique<PendingConnect>(PendingConnect::Start(*ip, parsed.port));
  // If Look() returns false, sent_ stays 0 and FetchPage sends the whole request after finishing
  // the connection.
  if (prepared.connect_->Look()) {
    prepared.sent_ = SendWithoutWaiting(prepared.connect_->socket(), RequestBytes(parsed));
  }
  return prepared;
}

void PageFetcher::Interrupt() const { interruptions_.fetch_add(1); }

}  // namespace pagewick
