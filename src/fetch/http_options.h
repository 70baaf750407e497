// How the companion's transport behaves, for front ends that set it
// without seeing the transport itself.
#ifndef PAGEWICK_FETCH_HTTP_OPTIONS_H_
#define PAGEWICK_FETCH_HTTP_OPTIONS_H_

#include <chrono>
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
};

}  // namespace pagewick

#endif  // PAGEWICK_FETCH_HTTP_OPTIONS_H_
