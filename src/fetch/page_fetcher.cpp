#include "fetch/page_fetcher.h"

#include <utility>

#include "fetch/address.h"
#include "fetch/request.h"
#include "fetch/resolver.h"
#include "fetch/response_reader.h"
#include "fetch/socket_io.h"
#include "fetch/text_encoding.h"

namespace pagewick {

PageFetcher::PageFetcher(Pump pump) : pump_(std::move(pump)) {}

std::string PageFetcher::FetchPage(std::string_view address) const {
  const Address parsed = ParseAddress(address);
  const uint32_t ip = ResolveIpv4(parsed.host, pump_);
  const Socket socket = ConnectIpv4(ip, parsed.port, pump_);
  SendAll(socket, RequestBytes(parsed), pump_);
  SocketByteSource source(socket, pump_);
  return ReadResponse(source);
}

std::string PageFetcher::FetchSiteText(std::string_view address,
                                       uint8_t utf8_mode) const {
  std::string page = FetchPage(address);
  if (utf8_mode == 1) return Utf8ToSystemText(page);
  return page;
}

}  // namespace pagewick
