// How the companion's transport behaves, for front ends that set it
// without seeing the transport itself.
#ifndef PAGEWICK_FETCH_HTTP_OPTIONS_H_
#define PAGEWICK_FETCH_HTTP_OPTIONS_H_

#include <chrono>
#include <cstddef>
#include <string>

namespace pagewick {

// A current desktop browser's User-Agent: some sites refuse anything else.
extern const char kBrowserUserAgent[];

struct HttpOptions {
  std::string userAgent = kBrowserUserAgent;
  // A PEM file of CA certificates trusted in addition to the system's store.
  // Certificates are always verified.
  std::string extraCaFile;
  std::chrono::milliseconds connectTimeout{15000};
  // A transfer that receives nothing for this long fails as timed out.
  std::chrono::milliseconds idleTimeout{30000};
  int maxRedirects = 10;
  // What one page may take, whatever the site sends; a page past one fails
  // with TransferError::kLimit. The body counts decoded bytes (after gzip
  // and the like), the header block every response line of the page's
  // redirects and interim responses together, the time the whole page
  // from its start, redirects included. libcurl refuses the header block
  // of one response past 300 KB by itself; that too gives kLimit.
  size_t maxBodyBytes = size_t{64} << 20;
  size_t maxHeaderBytes = size_t{1} << 20;
  std::chrono::milliseconds pageTimeout{600000};
};

}  // namespace pagewick

#endif  // PAGEWICK_FETCH_HTTP_OPTIONS_H_
