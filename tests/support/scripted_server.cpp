/*
 * Plays scripted responses over loopback TCP for tests. The fixed-script and path-routed
 * constructors wrap their input in a chooser and delegate to the third, which binds the socket and
 * starts an acceptor thread. Each accepted connection gets a thread that reads the head, records
 * it, asks the chooser for a script and runs its steps. Waits poll the stop pipe beside their own
 * descriptor, and its byte is never read, so one write wakes all threads for good. mutex_ guards
 * the stop flag, the recorded requests and the growing thread list.
 */
#include "support/scripted_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <utility>

namespace pagewick {

namespace {

using Clock = std::chrono::steady_clock;

// Tested before each read, so a recorded head can exceed it by less than one 64 KB buffer.
constexpr size_t kMaxRequestHead = 1 << 20;

// Rounds up, so 0.4 ms left gives 1 and zero means the deadline has really passed. The floor at
// zero matters because poll takes a negative timeout as no limit.
int MillisecondsUntil(Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<int64_t>(left.count(), 0));
}

// Waits until `fd` shows `events`, `wake` becomes readable, or `deadline`.
// True only for the first.
bool WaitFor(int fd, short events, int wake, int other_wake,
             Clock::time_point deadline) {
  for (;;) {
    int left = MillisecondsUntil(deadline);
    if (left == 0) return false;
    // poll skips entries with a negative descriptor, so callers pass -1 for what they do not wait
    // on.
    pollfd entries[3] = {{wake, POLLIN, 0}, {other_wake, POLLIN, 0}, {fd, events, 0}};
    int n = poll(entries, 3, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // Checked first, so a stop wins over data that is ready at the same moment.
    if (entries[0].revents != 0) return false;
    // Errors and hang-ups also set revents, so true does not promise the requested event; the recv
    // or send that follows finds out.
    if (fd >= 0 && entries[2].revents != 0) return true;
    // Also a success: this is how a signal lets a waiting script continue.
    if (other_wake >= 0 && entries[1].revents != 0) return true;
  }
}

bool IsReadable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, 0) > 0;
}

void MakePipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error("pipe2 failed");
  }
}

void ClosePipe(int fds[2]) {
  for (int i = 0; i < 2; ++i) {
    if (fds[i] >= 0) close(fds[i]);
    fds[i] = -1;
  }
}

}  // namespace

Script& Script::Send(std::string bytes) {
  steps_.push_back({Kind::kSend, std::move(bytes), {}});
  return *this;
}

Script& Script::Pause(std::chrono::milliseconds delay) {
  steps_.push_back({Kind::kPause, {}, delay});
  return *this;
}

Script& Script::WaitForSignal() {
  steps_.push_back({Kind::kWaitForSignal, {}, {}});
  return *this;
}

Script& Script::SendUntilStopped(std::string chunk) {
  steps_.push_back({Kind::kSendUntilStopped, std::move(chunk), {}});
  return *this;
}

Script& Script::Stall() {
  steps_.push_back({Kind::kStall, {}, {}});
  return *this;
}

Script& Script::Reset() {
  reset_ = true;
  return *this;
}

std::string HttpResponse(std::string_view body, std::string_view status) {
  std::string response = "HTTP/1.1 ";
  response += status;
  response += "\r\nContent-Type: text/html\r\nContent-Length: ";
  response += std::to_string(body.size());
  response += "\r\n\r\n";
  response += body;
  return response;
}

ScriptedServer::ScriptedServer(Script script, std::chrono::milliseconds lifetime)
    : ScriptedServer(Chooser([script](const std::string&) { return script; }),
                     lifetime) {}

ScriptedServer::ScriptedServer(std::map<std::string, Route> routes,
                               std::chrono::milliseconds lifetime)
    : ScriptedServer(
          Chooser([routes = std::move(routes)](const std::string& request) {
            // The key is the whole target with its query, so "/a?b" does not match a route for
            // "/a".
            auto it = routes.find(RequestTarget(request));
            if (it == routes.end()) {
              return Script::Bytes(HttpResponse("no such page", "404 Not Found"));
            }
            Script script;
            if (it->second.delay.count() > 0) script.Pause(it->second.delay);
            return script.Send(it->second.response);
          }),
          lifetime) {}

ScriptedServer::ScriptedServer(Chooser chooser, std::chrono::milliseconds lifetime)
    : chooser_(std::move(chooser)), deadline_(Clock::now() + lifetime) {
  MakePipe(stop_pipe_);
  MakePipe(signal_pipe_);
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // Port 0 in the zeroed address lets bind pick a free port, which getsockname then reads back.
  if (listen_fd_ < 0 ||
      bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listen_fd_, 64) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    // A throwing constructor runs no destructor, so the descriptors are closed here.
    if (listen_fd_ >= 0) close(listen_fd_);
    ClosePipe(stop_pipe_);
    ClosePipe(signal_pipe_);
    throw std::runtime_error("scripted server cannot listen");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

ScriptedServer::~ScriptedServer() {
  // Joins the threads before the descriptors they poll are closed.
  Stop();
  close(listen_fd_);
  ClosePipe(stop_pipe_);
  ClosePipe(signal_pipe_);
}

std::string ScriptedServer::Url(std::string_view target) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(target);
}

std::vector<std::string> ScriptedServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

size_t ScriptedServer::connection_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_.size();
}

void ScriptedServer::Signal() {
  char byte = 's';
  (void)!write(signal_pipe_[1], &byte, 1);
}

void ScriptedServer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
  }
  char byte = 'x';
  (void)!write(stop_pipe_[1], &byte, 1);
  // mutex_ is free by now; joining under it would deadlock with a thread that still has to take
  // it.
  if (acceptor_.joinable()) acceptor_.join();
  // The acceptor has ended, so the list no longer grows.
  for (std::thread& t : connections_) t.join();
}

std::string ScriptedServer::RequestTarget(std::string_view request) {
  size_t start = request.find(' ');
  if (start == std::string_view::npos) return std::string();
  // For "GET /a?b HTTP/1.1" start is 3 and end is 8, so 8 - 3 - 1 = 4 characters are taken.
  size_t end = request.find_first_of(" \r\n", start + 1);
  return std::string(request.substr(start + 1, end == std::string_view::npos
                                                   ? std::string_view::npos
                                                   : end - start - 1));
}

uint16_t ScriptedServer::UnusedPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (fd >= 0) close(fd);
    throw std::runtime_error("no free port");
  }
  close(fd);
  return ntohs(address.sin_port);
}

void ScriptedServer::AcceptLoop() {
  while (WaitFor(listen_fd_, POLLIN, stop_pipe_[0], -1, deadline_)) {
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.emplace_back([this, fd] { Serve(fd); });
  }
}

void ScriptedServer::Serve(int fd) {
  const int stop = stop_pipe_[0];
  std::string request;
  char buffer[65536];
  while (request.find("\r\n\r\n") == std::string::npos &&
         request.size() < kMaxRequestHead &&
         WaitFor(fd, POLLIN, stop, -1, deadline_)) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n == 0) break;
    if (n > 0) request.append(buffer, static_cast<size_t>(n));
    else if (errno != EAGAIN && errno != EINTR) break;
  }
  {
    // Stored before the first response byte, so a client that has an answer finds its request
    // here.
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
  }
  // Runs on the connection's thread without the lock, so a chooser with shared state must guard it
  // itself.
  const Script script = chooser_(request);

  // Sends all of `bytes`; false when the client has gone or the server stops.
  auto send_all = [&](std::string_view bytes) {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE that would
      // end the process.
      ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return false;
      } else if (!WaitFor(fd, POLLOUT, stop, -1, deadline_)) {
        return false;
      }
    }
    return true;
  };

  bool going = true;
  for (const Script::Step& step : script.steps_) {
    if (!going) break;
    switch (step.kind) {
      case Script::Kind::kSend:
        going = send_all(step.bytes);
        break;
      case Script::Kind::kPause:
        // WaitFor returns false for a stop and for the elapsed delay alike, so the next line tells
        // them apart.
        WaitFor(-1, 0, stop, -1, std::min(deadline_, Clock::now() + step.delay));
        going = !IsReadable(stop) && MillisecondsUntil(deadline_) > 0;
        break;
      case Script::Kind::kWaitForSignal:
        going = WaitFor(-1, 0, stop, signal_pipe_[0], deadline_);
        break;
      // Ends when send_all fails; a stop is noticed once the client's full buffers make send
      // block.
      case Script::Kind::kSendUntilStopped:
        while (going) going = send_all(step.bytes);
        break;
      case Script::Kind::kStall:
        WaitFor(-1, 0, stop, -1, deadline_);
        going = false;
        break;
    }
  }
  if (script.reset_) {
    // Lingering for zero seconds makes close drop unsent data and send a reset.
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  }
  close(fd);
}

}  // namespace pagewick
