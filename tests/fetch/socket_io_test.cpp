#include "fetch/socket_io.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "base/failure.h"

namespace pagewick {
namespace {

TEST(SocketIoTest, ErrorMessagesUseWindowsSocketsCodes) {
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
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), size));
  ASSERT_EQ(0, listen(listener, 0));
  ASSERT_EQ(0, getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size));
  std::vector<int> fillers;
  for (int i = 0; i < 8; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    fillers.push_back(fd);
    connect(fd, reinterpret_cast<sockaddr*>(&address), size);
  }
  int pumps = 0;
  try {
    ConnectIpv4(address.sin_addr.s_addr, ntohs(address.sin_port), [&] { ++pumps; },
                std::chrono::milliseconds(400));
    for (int fd : fillers) close(fd);
    close(listener);
    GTEST_SKIP() << "this network stack does not drop connection requests";
  } catch (const Failure& f) {
    EXPECT_EQ("Connect timed out.", f.message());
  }
  EXPECT_GE(pumps, 3);
  for (int fd : fillers) close(fd);
  close(listener);
}

}  // namespace
}  // namespace pagewick
