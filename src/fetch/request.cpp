/*
 * Appends the request to one string in wire order; the empty line must stay last, because it ends
 * the header.
 */
#include "fetch/request.h"

namespace pagewick {

std::string RequestBytes(const Address& address) {
  std::string request;
  // The fixed text takes under 200 bytes, leaving room for the port.
  request.reserve(256 + address.target.size() + address.host.size());
  request += "GET ";
  request += address.target;
  request += " HTTP/1.1\r\n";
  request += "Content-Type: application/x-www-form-urlencoded\r\n";
  if (!address.host.empty()) {
    request += "Host: ";
    request += address.host;
    // Compared as text, not as a number: "080" would still be sent.
    if (!address.port_text.empty() && address.port_text != "80") {
      request += ':';
      request += address.port_text;
    }
    request += "\r\n";
  }
  request += "Accept: text/html, */*\r\n";
  request += "Referer: ";
  request += kFetchReferer;
  request += "\r\n";
  request += "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n";
  request += "\r\n";
  return request;
}

}  // namespace pagewick
