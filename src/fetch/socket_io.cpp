/*
 * Opens non-blocking IPv4 connections, sends and receives on them, and turns errno values into
 * Failure messages that carry Windows Sockets codes. ConnectIpv4 is PendingConnect::Start followed
 * at once by Finish; a caller may put Look between the two, and error_ and connected_ carry an
 * outcome found early into Finish. Finish, SendAll and SocketByteSource::Read wait through
 * PollOnce in short slices and run the pump between them, so an exception raised by the pump ends
 * the operation at that point.
 */
#include "fetch/socket_io.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/failure.h"

namespace pagewick {

namespace {

using Clock = std::chrono::steady_clock;

// One row of the table below, found by error_number. Rows may share a code: EPERM and EACCES both
// give 10013.
struct WinsockError {
  int error_number;
  int code;
  const char* text;
};

// POSIX errno values and their Windows Sockets counterparts (winerror.h).
constexpr WinsockError kWinsockErrors[] = {
    {EINTR, 10004, "Interrupted system call."},
    {EBADF, 10009, "Bad file number."},
    {EPERM, 10013, "Access denied."},
    {EACCES, 10013, "Access denied."},
    {EFAULT, 10014, "Buffer fault."},
    {EINVAL, 10022, "Invalid argument."},
    {EMFILE, 10024, "Too many open files."},
    {ENFILE, 10024, "Too many open files."},
    {EWOULDBLOCK, 10035, "Operation would block."},
    {EINPROGRESS, 10036, "Operation now in progress."},
    {EALREADY, 10037, "Operation already in progress."},
    {ENOTSOCK, 10038, "Socket operation on non-socket."},
    {EDESTADDRREQ, 10039, "Destination address required."},
    {EMSGSIZE, 10040, "Message too long."},
    {EPROTOTYPE, 10041, "Protocol wrong type for socket."},
    {ENOPROTOOPT, 10042, "Bad protocol option."},
    {EPROTONOSUPPORT, 10043, "Protocol not supported."},
    {ESOCKTNOSUPPORT, 10044, "Socket type not supported."},
    {EOPNOTSUPP, 10045, "Operation not supported on socket."},
    {EPFNOSUPPORT, 10046, "Protocol family not supported."},
    {EAFNOSUPPORT, 10047, "Address family not supported by protocol family."},
    {EADDRINUSE, 10048, "Address already in use."},
    {EADDRNOTAVAIL, 10049, "Cannot assign requested address."},
    {ENETDOWN, 10050, "Network is down."},
    {ENETUNREACH, 10051, "Network is unreachable."},
    {ENETRESET, 10052, "Net dropped connection or reset."},
    {ECONNABORTED, 10053, "Software caused connection abort."},
    {ECONNRESET, 10054, "Connection reset by peer."},
    {ENOBUFS, 10055, "No buffer space available."},
    {ENOMEM, 10055, "No buffer space available."},
    {EISCONN, 10056, "Socket is already connected."},
    {ENOTCONN, 10057, "Socket is not connected."},
    {ESHUTDOWN, 10058, "Cannot send or receive after socket is closed."},
    {EPIPE, 10058, "Cannot send or receive after socket is closed."},
    {ETOOMANYREFS, 10059, "Too many references, cannot splice."},
    {ETIMEDOUT, 10060, "Connection timed out."},
    {ECONNREFUSED, 10061, "Connection refused."},
    {ELOOP, 10062, "Too many levels of symbolic links."},
    {ENAMETOOLONG, 10063, "Name too long."},
    {EHOSTDOWN, 10064, "Host is down."},
    {EHOSTUNREACH, 10065, "No route to host."},
};

const WinsockError* FindWinsockError(int error_number) {
  for (const WinsockError& e : kWinsockErrors) {
    if (e.error_number == error_number) return &e;
  }
  // Both callers have to handle this null, and each falls back to the errno value itself.
  return nullptr;
}

[[noreturn]] void ThrowSocketError(int error_number) {
  throw Failure(SocketErrorMessage(error_number));
}

// Milliseconds left until `deadline`, rounded up so that a wait never
// turns into a busy loop of zero-length polls.
int MillisecondsUntil(Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline -
                                                           Clock::now());
  // Past the deadline the difference is negative, and poll() takes a negative timeout as "wait
  // forever", hence the floor of 0.
  return static_cast<int>(std::max<int64_t>(left.count(), 0));
}

// One poll of one descriptor. Returns the revents, 0 when the time passed
// or a signal interrupted the wait (the caller's loop simply waits again).
short PollOnce(int fd, short events, int timeout_ms) {
  pollfd entry{fd, events, 0};
  int n = poll(&entry, 1, timeout_ms);
  if (n < 0) {
    if (errno == EINTR) return 0;
    ThrowSocketError(errno);
  }
  // poll() sets POLLERR and POLLHUP unasked, so a nonzero result does not mean success; the
  // callers learn the outcome from SO_ERROR, send() or recv().
  return n == 0 ? 0 : entry.revents;
}

}  // namespace

int WinsockCode(int error_number) {
  const WinsockError* e = FindWinsockError(error_number);
  return e != nullptr ? e->code : error_number;
}

std::string SocketErrorMessage(int error_number) {
  const WinsockError* e = FindWinsockError(error_number);
  if (e == nullptr) {
    return "Socket Error # " + std::to_string(error_number) +
           "\r\nUnknown socket error.";
  }
  // ECONNREFUSED, for instance, gives "Socket Error # 10061\r\nConnection refused."
  return "Socket Error # " + std::to_string(e->code) + "\r\n" + e->text;
}

Socket::~Socket() {
  // The result of close() is of no use here: the fetch is over either way,
  // and retrying after EINTR could close a descriptor reused meanwhile.
  if (fd_ >= 0) ::close(fd_);
}

Socket ConnectIpv4(uint32_t address, uint16_t port, const Pump& pump,
                   std::chrono::milliseconds limit) {
  return PendingConnect::Start(address, port).Finish(pump, limit);
}

PendingConnect PendingConnect::Start(uint32_t address, uint16_t port) {
  // The clock starts here, not in Finish(): with a limit of 120 s and a Finish() called 30 s
  // later, 90 s are left to wait.
  PendingConnect attempt(Socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)),
                         Clock::now());
  const int fd = attempt.socket_.fd();
  // A failed socket() leaves -1 in the Socket, which its destructor skips.
  if (fd < 0) {
    attempt.error_ = errno;
    return attempt;
  }
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr.s_addr = address;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) {
    attempt.connected_ = true;
    return attempt;
  }
  // A non-blocking connect interrupted by a signal goes on in the
  // background just like one in progress.
  if (errno != EINPROGRESS && errno != EINTR) {
    attempt.error_ = errno;
    return attempt;
  }
  return attempt;
}

bool PendingConnect::Look() {
  if (connected_ || error_ != 0) return connected_;
  pollfd entry{socket_.fd(), POLLOUT, 0};
  // With a zero timeout, "nothing yet" and a failing poll() both leave the attempt pending;
  // Finish() then polls again and raises a lasting error.
  if (::poll(&entry, 1, 0) != 1) return false;
  int error = 0;
  socklen_t size = sizeof error;
  // A refused connection makes the socket ready too, so only SO_ERROR tells success from failure.
  // Reading it also clears it: unless the value is kept in error_, Finish() would read 0 later and
  // take the attempt for a success.
  if (::getsockopt(socket_.fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
    error_ = errno;
  } else if (error != 0) {
    error_ = error;
  } else {
    connected_ = true;
  }
  return connected_;
}

Socket PendingConnect::Finish(const Pump& pump, std::chrono::milliseconds limit) && {
  if (error_ != 0) ThrowSocketError(error_);
  // The move leaves -1 in socket_, so destroying the attempt does not close the descriptor the
  // caller now owns.
  if (connected_) return std::move(socket_);
  const int fd = socket_.fd();
  const auto deadline = started_ + limit;
  for (;;) {
    int left = MillisecondsUntil(deadline);
    if (left == 0) throw Failure("Connect timed out.");
    short ready = PollOnce(
        fd, POLLOUT,
        std::min(left, static_cast<int>(kConnectStep.count())));
    // Runs before the result is looked at, so an exception from the pump wins even over a
    // connection just made.
    RunPump(pump);
    if (ready != 0) break;
  }
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
    ThrowSocketError(errno);
  }
  if (error != 0) ThrowSocketError(error);
  return std::move(socket_);
}

size_t SendWithoutWaiting(const Socket& socket, std::string_view data) {
  // The count may be short when the send buffer fills up; the caller goes on from that offset.
  const ssize_t n = ::send(socket.fd(), data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

void SendAll(const Socket& socket, std::string_view data, const Pump& pump) {
  while (!data.empty()) {
    ssize_t n = ::send(socket.fd(), data.data(), data.size(), MSG_NOSIGNAL);
    if (n >= 0) {
      data.remove_prefix(static_cast<size_t>(n));
      RunPump(pump);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) ThrowSocketError(errno);
    // The send buffer is full. Whether or not room appears within this slice, the next send()
    // finds out; the loop ends when the data is gone, the socket fails or the pump raises.
    PollOnce(socket.fd(), POLLOUT, static_cast<int>(kReadWait.count()));
    RunPump(pump);
  }
}

std::optional<size_t> SocketByteSource::Read(char* buffer, size_t capacity,
                                             std::chrono::milliseconds limit) {
  // Only time spent in poll() counts against the limits: a handler that the
  // pump runs may take as long as it likes, and bytes that arrived meanwhile
  // are still read (by one last poll without waiting) before a limit is
  // declared passed.
  Clock::duration waited{0};
  for (;;) {
    std::optional<Clock::duration> left;
    if (limit != kNoLimit) left = limit - waited;
    if (total_limit_ != kNoLimit) {
      const Clock::duration total_left = total_limit_ - total_waited_;
      // The tighter limit rules: 10 ms left of this read and 4 ms left of the total give 4 ms.
      if (!left || total_left < *left) left = total_left;
    }
    int wait = static_cast<int>(kReadWait.count());
    const bool last = left && *left <= Clock::duration::zero();
    if (last) {
      wait = 0;
    } else if (left) {
      // Rounded up, because 0.4 ms cut to 0 would spin without waiting; it becomes 1 ms.
      wait = static_cast<int>(std::min<int64_t>(
          wait, std::chrono::ceil<std::chrono::milliseconds>(*left).count()));
    }
    const auto before = Clock::now();
    const short ready = PollOnce(socket_.fd(), POLLIN, wait);
    const Clock::duration spent = Clock::now() - before;
    // waited begins at zero in each call, while total_waited_ lives as long as the source and adds
    // up over its reads.
    waited += spent;
    total_waited_ += spent;
    if (ready != 0) {
      ssize_t n = ::recv(socket_.fd(), buffer, capacity, 0);
      if (n >= 0) {
        RunPump(pump_);
        // Zero means the peer has closed, so capacity must not be 0, or an open connection would
        // look closed.
        return static_cast<size_t>(n);
      }
      // Readiness without data is no failure: the loop polls again, with the time already counted.
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        ThrowSocketError(errno);
      }
    } else if (last) {
      // Reached only when the final zero-length poll found nothing, so waiting bytes win over a
      // limit that has passed.
      return std::nullopt;
    }
    RunPump(pump_);
  }
}

}  // namespace pagewick
