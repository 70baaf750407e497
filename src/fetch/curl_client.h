// Wraps libcurl.
//
// Nothing else includes curl.h. A CurlClient owns one multi handle, so
// connections are kept alive and reused (HTTP/2 streams multiplexed where
// the server offers them), and one share handle that keeps the cookies of
// one run in memory. It runs on the thread that made it; only Wakeup() may
// be called from elsewhere.
#ifndef PAGEWICK_FETCH_CURL_CLIENT_H_
#define PAGEWICK_FETCH_CURL_CLIENT_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fetch/http_options.h"

namespace pagewick {

// The reasons of a page past a limit: "page larger than 64 MB", "header
// block larger than 1 MB" (sizes in MB, KB or bytes, whichever is whole),
// "page took longer than 10 minutes" (minutes, or seconds when not whole).
std::string BodyLimitText(size_t maxBodyBytes);
std::string HeaderLimitText(size_t maxHeaderBytes);
std::string PageTimeText(std::chrono::milliseconds pageTimeout);

// Why a transfer ended without a response.
enum class TransferError {
  kNone,             // a response arrived (any status)
  kConnect,          // name resolution or connection failed, refused or reset
  kTimeout,          // connect or idle limit passed
  kTls,              // certificate or handshake refused
  kRedirectRefused,  // too many redirects, or one to a scheme other than http(s)
  kLimit,            // a limit of HttpOptions passed: body, header block or whole time
  kOther,
};

struct HttpReply {
  uint64_t id = 0;
  TransferError error = TransferError::kNone;
  std::string errorText;     // libcurl's explanation when error != kNone
  long status = 0;           // of the last response, after redirects
  // Of the first final (not 1xx) response, before any redirect: 301 or
  // 308 when the address itself has moved for good.
  long firstStatus = 0;
  std::string body;          // decoded (gzip, deflate, br); empty after kLimit
  std::string contentType;   // the Content-Type header, "" when absent
  // The Retry-After header (seconds or an HTTP date) as seconds from now;
  // -1 when absent or unreadable.
  long long retryAfterSeconds = -1;
  std::string effectiveUrl;  // where the last redirect led
  // When the request was sent (see CurlClient::Sent); the clock's epoch
  // when it never was.
  std::chrono::steady_clock::time_point sentAt;
};

class CurlClient {
 public:
  // Raises Failure when libcurl cannot be set up, is older than 7.85, or
  // `extraCaFile` cannot be read.
  explicit CurlClient(HttpOptions options);
  ~CurlClient();
  CurlClient(const CurlClient&) = delete;
  CurlClient& operator=(const CurlClient&) = delete;

  // Starts a GET of `url` and returns its id. Only http and https are
  // allowed, for the address and for every redirect. Bytes outside
  // printable ASCII (blanks, control bytes, GBK text) are sent
  // percent-encoded.
  uint64_t Start(const std::string& url);

  // Drives the transfers for at most `wait` (returning early when one ends,
  // a transfer's time limit comes or Wakeup() is called) and returns those
  // that ended, in no set order. A transfer holds at most maxBodyBytes of
  // body: the moment its decoded body would pass that, it stops.
  std::vector<HttpReply> Run(std::chrono::milliseconds wait);

  // Whether the transfer `id`, still running, has sent its request: its
  // connection is set up (DNS, TCP, TLS) and the request is about to go
  // out. Sets *at to when that was. False for a transfer still connecting
  // and for one that is not running.
  bool Sent(uint64_t id, std::chrono::steady_clock::time_point* at) const;

  // Drops every transfer still running; their replies never come.
  void AbortAll();
  size_t running() const;

  // Makes a waiting Run() return soon. Safe from any thread, not from a
  // signal handler.
  void Wakeup();

  // The host part of an address ("" when it has none), lower case, for
  // per-host pacing; bytes outside printable ASCII are read percent-encoded,
  // as Start() sends them.
  static std::string HostOf(const std::string& url);

  // `reference` (an absolute address, one from the host's root, or one
  // relative to `base`) resolved against `base` by RFC 3986, section 5, as
  // libcurl's URL parser does it; bytes outside printable ASCII in either
  // are percent-encoded first, as Start() sends them. "" when the reference
  // is empty or cannot be parsed (a relative one also when `base` cannot),
  // or when the result's scheme is not http or https. Never fails.
  static std::string ResolveAddress(const std::string& base, const std::string& reference);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pagewick

#endif  // PAGEWICK_FETCH_CURL_CLIENT_H_
