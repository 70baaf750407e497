// The bytes of the one request the fetcher sends for a page.
#ifndef PAGEWICK_FETCH_REQUEST_H_
#define PAGEWICK_FETCH_REQUEST_H_

#include <string>

#include "fetch/address.h"

namespace pagewick {

// Value of the Referer header of every request, whatever the site.
inline constexpr char kFetchReferer[] = "http://www.baidu.com/";

// The GET request for `address`: request line, the fixed header lines (Host
// only when the address names a host, with ":" and the port text unless that
// text is empty or exactly "80") and the empty line, each ending in CR LF.
// Nothing else is ever sent: no cookies, no credentials, no Connection line.
std::string RequestBytes(const Address& address);

}  // namespace pagewick

#endif  // PAGEWICK_FETCH_REQUEST_H_
