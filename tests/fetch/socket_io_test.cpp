/*
 * A table of errno values is turned into text by SocketErrorMessage without opening a socket, and
 * then ConnectIpv4 is held against a StalledListener until its limit runs out and it throws
 * Failure. The two tests share no state, so either can run alone.
 */
#include "fetch/socket_io.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "base/failure.h"
#include "support/stalled_listener.h"

namespace pagewick {
namespace {

TEST(SocketIoTest, ErrorMessagesUseWindowsSocketsCodes) {
  // EPIPE and ESHUTDOWN share code 10058 and its text. EDOM stands for a number outside the table:
  // it keeps its own value and gets the general text.
  struct {
    int error_number;
    std::string message;
  } cases[] = {
      {ECONNREFUSED, "Socket Error # 10061\r\nConnection refused."},
      {ECONNRESET, "Socket Error # 10054\r\nConnection reset by peer."},
      {ETIMEDOUT, "Socket Error # 10060\r\nConnection timed out."},
      {ENETUNREACH, "Socket Error # 10051\r\nNetwork is unreachable."},
      {EHOSTUNREACH, "Socket Error # 10065\r\nNo route to host."},
      {ENETDOWN, "Socket Error # 10050\r\nNetwork is down."},
      {EHOSTDOWN, "Socket Error # 10064\r\nHost is down."},
      {ECONNABORTED, "Socket Error # 10053\r\nSoftware caused connection abort."},
      {ENETRESET, "Socket Error # 10052\r\nNet dropped connection or reset."},
      {EACCES, "Socket Error # 10013\r\nAccess denied."},
      {ENOBUFS, "Socket Error # 10055\r\nNo buffer space available."},
      {ENOTCONN, "Socket Error # 10057\r\nSocket is not connected."},
      {EPIPE, "Socket Error # 10058\r\nCannot send or receive after socket is closed."},
      {ESHUTDOWN, "Socket Error # 10058\r\nCannot send or receive after socket is closed."},
      {EDOM, "Socket Error # " + std::to_string(EDOM) + "\r\nUnknown socket error."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.message, SocketErrorMessage(c.error_number)) << c.error_number;
  }
}

// A listener whose backlog is full drops further connection requests, so a
// connect to it neither succeeds nor fails until the limit.
TEST(SocketIoTest, ConnectGivesUpAtTheLimitAndPumpsMeanwhile) {
  StalledListener stalled;
  int pumps = 0;
  try {
    ConnectIpv4(stalled.address(), stalled.port(), [&] { ++pumps; },
                std::chrono::milliseconds(400));
    // GTEST_SKIP returns from the test, so a connect that succeeds never reaches the pump count
    // below.
    GTEST_SKIP() << "this network stack does not drop connection requests";
  } catch (const Failure& f) {
    EXPECT_EQ("Connect timed out.", f.message());
  }
  // At least three calls within 400 ms mean the callback runs repeatedly during the wait, not just
  // once at either end.
  EXPECT_GE(pumps, 3);
}

}  // namespace
}  // namespace pagewick
