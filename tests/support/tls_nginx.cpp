/*
 * Runs an nginx for tests that serves a folder over HTTPS and HTTP/2, with a second, plain HTTP
 * port that redirects each request to the same path on HTTPS. The constructor builds everything in
 * one temporary folder, in order: a CA, a server certificate signed by it, two ports, the
 * configuration, then the process. The log readers later parse what nginx writes into that folder,
 * and the destructor stops nginx and deletes it.
 */
#include "support/tls_nginx.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "support/file_bytes.h"
#include "support/nginx_process.h"
#include "support/temp_folder.h"
#include "support/scripted_server.h"

namespace pagewick {

namespace {

// Goes through the shell with all output discarded, so the exception's only clue is the command
// itself. A throw from the constructor skips the destructor; the folder then stays until the
// program exits.
void Run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
    throw std::runtime_error("failed: " + command);
  }
}

}  // namespace

TlsNginx::TlsNginx(const std::string& root, const TlsNginx* sameCa) : dir_(MakeTempFolder()) {
  const std::string d = dir_;
  // With a shared CA, a client that trusts one ca.pem accepts both servers. The other object must
  // still be alive, since its destructor deletes the files copied here.
  if (sameCa != nullptr) {
    Run("cp " + sameCa->dir_ + "/ca.key " + sameCa->dir_ + "/ca.pem " + d + "/");
  } else {
    // EC keys: made in milliseconds, where RSA keys would slow every test.
    Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj '/CN=Pagewick Test CA' -keyout " + d + "/ca.key -out " + d + "/ca.pem");
  }
  Run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
      " -subj '/CN=127.0.0.1' -keyout " + d + "/server.key -out " + d + "/server.csr");
  // Clients match the host against subjectAltName, and the URLs use the bare IP address, so it
  // needs an IP entry.
  WriteFileBytes(d + "/ext.cnf",
            "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
  Run("openssl x509 -req -days 2 -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d +
      "/ca.key -CAcreateserial -extfile " + d + "/ext.cnf -out " + d + "/server.pem");

  httpsPort_ = ScriptedServer::UnusedPort();
  // Neither port is bound yet, so the same number could come up twice.
  do {
    httpPort_ = ScriptedServer::UnusedPort();
  } while (httpPort_ == httpsPort_);
  const std::string https = "https://127.0.0.1:" + std::to_string(httpsPort_);
  std::ostringstream c;
  c << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
    << "pid " << d << "/nginx.pid;\nerror_log " << d << "/error.log warn;\n"
    << "events { worker_connections 256; }\n"
    << "http {\n"
    << "  log_format probe '$uri $server_protocol $gzip_ratio conn=$connection "
       "cookie=$http_cookie ua=$http_user_agent';\n"
    << "  access_log " << d << "/access.log probe;\n"
    << "  log_format timing '$msec $request_time $uri';\n"
    << "  access_log " << d << "/timing.log timing;\n"
    << "  client_body_temp_path " << d << "/body;\n  proxy_temp_path " << d << "/proxy;\n"
    << "  fastcgi_temp_path " << d << "/fastcgi;\n  uwsgi_temp_path " << d << "/uwsgi;\n"
    << "  scgi_temp_path " << d << "/scgi;\n"
    << "  types { text/html html; }\n  default_type text/html;\n"
    << "  gzip on;\n  gzip_min_length 1;\n"
    << "  server {\n"
    << "    listen 127.0.0.1:" << httpsPort_ << " ssl http2;\n"
    << "    ssl_certificate " << d << "/server.pem;\n"
    << "    ssl_certificate_key " << d << "/server.key;\n"
    << "    root " << root << ";\n"
    << "    location = /book/index.html { add_header Set-Cookie \"sid=pagewick42; Path=/\"; }\n"
    << "    location = /hop/0 { return 302 /book/index.html; }\n"
    << "    location = /to-ftp { return 301 ftp://127.0.0.1/book/index.html; }\n";
  // Each hop redirects to the one below: /hop/2 leads to /hop/1, /hop/0 and then the book page, so
  // /hop/n costs n + 1 redirects.
  for (int n = 1; n <= 12; ++n) {
    c << "    location = /hop/" << n << " { return 302 /hop/" << n - 1 << "; }\n";
  }
  c << "  }\n"
    << "  server {\n"
    << "    listen 127.0.0.1:" << httpPort_ << ";\n"
    << "    return 301 " << https << "$request_uri;\n"
    << "  }\n"
    << "}\n";
  WriteFileBytes(d + "/nginx.conf", c.str());

  pid_ = StartNginxProcess(d, {httpsPort_, httpPort_});
}

TlsNginx::~TlsNginx() {
  // Stop nginx first, as it keeps its logs and temporary files in the folder.
  if (pid_ > 0) StopNginxProcess(pid_);
  std::system(("rm -rf '" + dir_ + "'").c_str());
}

std::string TlsNginx::HttpsUrl(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(httpsPort_) + std::string(path);
}

std::string TlsNginx::HttpUrl(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(httpPort_) + std::string(path);
}

std::string TlsNginx::AccessLog() const { return SettledLog(dir_ + "/access.log"); }

std::vector<TlsNginx::Request> TlsNginx::Requests() const {
  std::vector<Request> requests;
  std::istringstream lines(SettledLog(dir_ + "/timing.log"));
  double logged = 0, took = 0;
  std::string uri;
  // nginx logs the end of a request and its duration in seconds, so the start is their difference:
  // 100.250 and 0.050 give 100200 to 100250 ms.
  while (lines >> logged >> took >> uri) {
    requests.push_back({(logged - took) * 1000, logged * 1000, uri});
  }
  return requests;
}

}  // namespace pagewick
