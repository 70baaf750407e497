#include "support/tls_nginx.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/scripted_server.h"

extern char** environ;

namespace pagewick {

namespace {

void Run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
    throw std::runtime_error("failed: " + command);
  }
}

bool Accepts(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

TlsNginx::TlsNginx(const std::string& root, const TlsNginx* sameCa) : dir_(MakeTempFolder()) {
  const std::string d = dir_;
  if (sameCa != nullptr) {
    Run("cp " + sameCa->dir_ + "/ca.key " + sameCa->dir_ + "/ca.pem " + d + "/");
  } else {
    // EC keys: made in milliseconds, where RSA keys would slow every test.
    Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj '/CN=Pagewick Test CA' -keyout " + d + "/ca.key -out " + d + "/ca.pem");
  }
  Run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
      " -subj '/CN=127.0.0.1' -keyout " + d + "/server.key -out " + d + "/server.csr");
  WriteFileBytes(d + "/ext.cnf",
            "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
  Run("openssl x509 -req -days 2 -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d +
      "/ca.key -CAcreateserial -extfile " + d + "/ext.cnf -out " + d + "/server.pem");

  httpsPort_ = ScriptedServer::UnusedPort();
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

  std::vector<std::string> args = {"/usr/sbin/nginx", "-p", d, "-c", d + "/nginx.conf"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start nginx");
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(Accepts(httpsPort_) && Accepts(httpPort_))) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_ ||
        std::chrono::steady_clock::now() > deadline) {
      pid_ = -1;
      throw std::runtime_error("nginx did not start: " + ReadFileBytes(d + "/error.log"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TlsNginx::~TlsNginx() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  std::system(("rm -rf '" + dir_ + "'").c_str());
}

std::string TlsNginx::HttpsUrl(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(httpsPort_) + std::string(path);
}

std::string TlsNginx::HttpUrl(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(httpPort_) + std::string(path);
}

namespace {

// nginx writes a request's log line after its answer went out, so a client
// that has read its last answer can look at the log before the line is
// there: read until the log stands still for a moment (a second at most).
std::string SettledLog(const std::string& path) {
  std::string log = ReadFileBytes(path);
  for (int tries = 0; tries < 40; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::string again = ReadFileBytes(path);
    if (again == log) break;
    log = std::move(again);
  }
  return log;
}

}  // namespace

std::string TlsNginx::AccessLog() const { return SettledLog(dir_ + "/access.log"); }

std::vector<TlsNginx::Request> TlsNginx::Requests() const {
  std::vector<Request> requests;
  std::istringstream lines(SettledLog(dir_ + "/timing.log"));
  double logged = 0, took = 0;
  std::string uri;
  while (lines >> logged >> took >> uri) {
    requests.push_back({(logged - took) * 1000, logged * 1000, uri});
  }
  return requests;
}

}  // namespace pagewick
