// A private nginx for the companion's transport tests: HTTPS with HTTP/2 and
// gzip, certified by a throwaway CA made with openssl for this server only,
// and a plain-HTTP port that answers every request with a 301 to the HTTPS
// one. Both listen on 127.0.0.1 only. The access log records protocol,
// Accept-Encoding, gzip ratio, cookie and User-Agent of every request.
#ifndef PAGEWICK_TESTS_SUPPORT_TLS_NGINX_H_
#define PAGEWICK_TESTS_SUPPORT_TLS_NGINX_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pagewick {

class TlsNginx {
 public:
  // Serves the files under `root` (raises std::runtime_error when openssl
  // or nginx fail, with nginx's error log). Extra locations:
  //   /hop/N (N up to 12) redirects (302) to /hop/N-1, /hop/0 to
  //   /book/index.html;
  //   /to-ftp redirects (301) to an ftp:// address;
  //   /book/index.html also sets the cookie "sid=pagewick42".
  // With `sameCa`, the server is certified by that server's CA, so one CA
  // file reaches both.
  explicit TlsNginx(const std::string& root, const TlsNginx* sameCa = nullptr);
  ~TlsNginx();
  TlsNginx(const TlsNginx&) = delete;
  TlsNginx& operator=(const TlsNginx&) = delete;

  std::string HttpsUrl(std::string_view path) const;
  std::string HttpUrl(std::string_view path) const;  // answers 301 to HttpsUrl(path)
  // The PEM file of the throwaway CA.
  std::string caFile() const { return dir_ + "/ca.pem"; }
  // The access log: one line per request, "<uri> <protocol> <gzip ratio>
  // conn=<connection serial number> cookie=<Cookie> ua=<User-Agent>".
  std::string AccessLog() const;

  // When nginx began to read each request and when it logged it, in
  // milliseconds of the system clock, with the request's path; in the
  // order the requests ended.
  struct Request {
    double start = 0;
    double end = 0;
    std::string uri;
  };
  std::vector<Request> Requests() const;

 private:
  std::string dir_;
  pid_t pid_ = -1;
  uint16_t httpsPort_ = 0, httpPort_ = 0;
};

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_TLS_NGINX_H_
