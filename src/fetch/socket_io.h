// Wraps the POSIX socket calls of the fetcher: the only file that makes
// them. Every wait is bounded and followed by a run of the pump, so the
// window stays usable while a connection is slow; no call ever sleeps for a
// fixed time. Errors are reported with Windows Sockets codes and texts.
#ifndef PAGEWICK_FETCH_SOCKET_IO_H_
#define PAGEWICK_FETCH_SOCKET_IO_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "fetch/byte_source.h"
#include "fetch/pump.h"

namespace pagewick {

inline constexpr std::chrono::milliseconds kConnectLimit{120000};
// The pump runs at most 125 ms apart while connecting and 250 ms apart while
// data is awaited.
inline constexpr std::chrono::milliseconds kConnectStep =
    std::chrono::milliseconds{125} - kPumpPace;
inline constexpr std::chrono::milliseconds kReadWait =
    std::chrono::milliseconds{250} - kPumpPace;

// The Windows Sockets code for a POSIX errno value; the errno value itself
// when there is no counterpart.
int WinsockCode(int error_number);

// "Socket Error # " + Windows Sockets code + CR LF + the code's text.
std::string SocketErrorMessage(int error_number);

// Owns one socket descriptor and closes it.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket();
  Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Socket& operator=(Socket&&) = delete;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  int fd() const { return fd_; }

 private:
  int fd_;
};

// Opens a non-blocking TCP connection to the IPv4 `address` (network byte
// order) and `port`. Waits in steps of at most kConnectStep, running the
// pump after each. Raises Failure: "Connect timed out." after `limit`, or
// the socket error message of the attempt.
Socket ConnectIpv4(uint32_t address, uint16_t port, const Pump& pump,
                   std::chrono::milliseconds limit = kConnectLimit);

// A connection attempt begun without waiting for it: ConnectIpv4 in two
// halves, so that a caller can start the next connection while it still
// has work of its own to do.
class PendingConnect {
 public:
  PendingConnect(PendingConnect&&) = default;
  PendingConnect& operator=(PendingConnect&&) = delete;

  // Starts the attempt. Never raises: a failure is kept and raised by
  // Finish().
  static PendingConnect Start(uint32_t address, uint16_t port);

  // Looks, without waiting, whether the attempt is done, and returns true
  // when the connection stands (a loopback peer answers within the connect
  // call). A failure found is kept for Finish().
  bool Look();
  // The socket, for sending once Look() returned true.
  const Socket& socket() const { return socket_; }

  // What ConnectIpv4 does from here: waits for the attempt, started when
  // Start() was called, with the same steps, pump and `limit`, and raises
  // what it would raise.
  Socket Finish(const Pump& pump, std::chrono::milliseconds limit = kConnectLimit) &&;

 private:
  PendingConnect(Socket socket, std::chrono::steady_clock::time_point started)
      : socket_(std::move(socket)), started_(started) {}

  Socket socket_;
  std::chrono::steady_clock::time_point started_;
  int error_ = 0;           // errno of a failed attempt, 0 for none
  bool connected_ = false;
};

// Sends as much of `data` as the socket takes at once, without waiting and
// without the pump. Returns the count sent; 0 also when the send failed
// (SendAll then meets the failure itself and raises it).
size_t SendWithoutWaiting(const Socket& socket, std::string_view data);

// Sends every byte of `data`, running the pump after every send call.
// Raises Failure with the socket error message. Never raises SIGPIPE.
void SendAll(const Socket& socket, std::string_view data, const Pump& pump);

// Reads from a connected socket. Each wait lasts at most kReadWait and is
// followed by a run of the pump, whether data arrived or not. Only the time
// spent waiting counts against a read's `limit` and against `total_limit`
// (the waiting of all reads together), never the time the pump takes; bytes
// that arrived meanwhile are read before a limit is declared passed. A read
// returns nullopt when either limit has passed without data.
class SocketByteSource : public ByteSource {
 public:
  SocketByteSource(const Socket& socket, const Pump& pump,
                   std::chrono::milliseconds total_limit = kNoLimit)
      : socket_(socket), pump_(pump), total_limit_(total_limit) {}

  std::optional<size_t> Read(char* buffer, size_t capacity,
                             std::chrono::milliseconds limit) override;

 private:
  const Socket& socket_;
  const Pump& pump_;
  const std::chrono::milliseconds total_limit_;
  std::chrono::steady_clock::duration total_waited_{0};
};

}  // namespace pagewick

#endif  // PAGEWICK_FETCH_SOCKET_IO_H_
