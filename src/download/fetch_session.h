// The companion's fetching for one site: one transport (kept-alive
// connections, cookies) and one pace for every request made through it,
// shared by every novel of the site that is fetched through it.
#ifndef PAGEWICK_DOWNLOAD_FETCH_SESSION_H_
#define PAGEWICK_DOWNLOAD_FETCH_SESSION_H_

#include <memory>

#include "download/download_policy.h"

namespace pagewick {

class CurlClient;
class Pacer;

class FetchSession {
 public:
  // Raises Failure when the transport cannot be set up (a CA file that
  // cannot be read, for one). Requests to a host start at least
  // settings.policy.delay apart.
  explicit FetchSession(const FetchSettings& settings);
  ~FetchSession();
  FetchSession(const FetchSession&) = delete;
  FetchSession& operator=(const FetchSession&) = delete;

  const FetchSettings& settings() const;
  CurlClient& client();
  Pacer& pacer();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pagewick

#endif  // PAGEWICK_DOWNLOAD_FETCH_SESSION_H_
