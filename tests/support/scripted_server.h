// A tiny HTTP server for tests: listens on 127.0.0.1 (a free port), serves
// each connection on a thread of its own, records the request head of each
// connection and plays a scripted raw response. Every wait is bounded by the
// server's lifetime, so a test cannot hang on it.
#ifndef PAGEWICK_TESTS_SUPPORT_SCRIPTED_SERVER_H_
#define PAGEWICK_TESTS_SUPPORT_SCRIPTED_SERVER_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pagewick {

// What the server does on one connection once it has read the request head
// (up to the empty line, the client's close, or 1 MB). The steps run in
// order; then the connection is closed, or reset when Reset() was called.
class Script {
 public:
  Script() = default;
  // A script that sends `bytes` and closes.
  static Script Bytes(std::string bytes) { return Script().Send(std::move(bytes)); }

  Script& Send(std::string bytes);
  Script& Pause(std::chrono::milliseconds delay);
  // Holds until ScriptedServer::Signal() has been called (or the server stops).
  Script& WaitForSignal();
  // Sends `chunk` again and again until the client goes or the server stops.
  Script& SendUntilStopped(std::string chunk);
  // Holds the connection open, silent, until the server stops.
  Script& Stall();
  // Ends the connection with a TCP reset instead of a close.
  Script& Reset();

 private:
  friend class ScriptedServer;
  enum class Kind { kSend, kPause, kWaitForSignal, kSendUntilStopped, kStall };
  struct Step {
    Kind kind;
    std::string bytes;
    std::chrono::milliseconds delay{0};
  };
  std::vector<Step> steps_;
  bool reset_ = false;
};

// One canned response of a path-routed server, sent after `delay`.
struct Route {
  std::string response;
  std::chrono::milliseconds delay{0};
};

// "HTTP/1.1 <status>", "Content-Length", "Content-Type: text/html", the
// empty line and `body`.
std::string HttpResponse(std::string_view body,
                         std::string_view status = "200 OK");

class ScriptedServer {
 public:
  // Chooses the script of a connection from its recorded request head.
  using Chooser = std::function<Script(const std::string& request)>;

  // Plays `script` on every connection.
  explicit ScriptedServer(Script script,
                          std::chrono::milliseconds lifetime = std::chrono::seconds(30));
  explicit ScriptedServer(Chooser chooser,
                          std::chrono::milliseconds lifetime = std::chrono::seconds(30));
  // Serves routes[request target]; a path without a route gets a 404.
  explicit ScriptedServer(std::map<std::string, Route> routes,
                          std::chrono::milliseconds lifetime = std::chrono::seconds(30));
  // Stops: ends stalls and waits, closes every connection, joins the threads.
  ~ScriptedServer();

  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `target`.
  std::string Url(std::string_view target = "/") const;

  // The request head of each connection, in the order they arrived.
  std::vector<std::string> Requests() const;
  size_t connection_count() const;

  // Releases every WaitForSignal step, now and later.
  void Signal();
  // Idempotent; the destructor calls it.
  void Stop();

  // The second word of a request line ("/a?b" of "GET /a?b HTTP/1.1").
  static std::string RequestTarget(std::string_view request);
  // A port of 127.0.0.1 on which nothing listens (just freed by the system).
  static uint16_t UnusedPort();

 private:
  void AcceptLoop();
  void Serve(int fd);

  Chooser chooser_;
  std::chrono::steady_clock::time_point deadline_;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  int signal_pipe_[2] = {-1, -1};
  uint16_t port_ = 0;

  mutable std::mutex mutex_;
  bool stopped_ = false;
  std::vector<std::string> requests_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_SCRIPTED_SERVER_H_
