/*
 * Holds one site's settings, HTTP client and pacer behind a pointer to a private struct, so every
 * fetch through the session shares them.
 */
#include "download/fetch_session.h"

#include "download/page_queue.h"
#include "fetch/curl_client.h"

namespace pagewick {

struct FetchSession::Impl {
  // The client is set up from the caller's settings, while settings() returns the copy kept here.
  explicit Impl(const FetchSettings& s) : settings(s), client(s.http), pacer(s.policy.delay) {}
  FetchSettings settings;
  CurlClient client;
  Pacer pacer;
};

FetchSession::FetchSession(const FetchSettings& settings)
    : impl_(std::make_unique<Impl>(settings)) {}

FetchSession::~FetchSession() = default;

const FetchSettings& FetchSession::settings() const { return impl_->settings; }
CurlClient& FetchSession::client() { return impl_->client; }
Pacer& FetchSession::pacer() { return impl_->pacer; }

}  // namespace pagewick
