// A loopback listener whose backlog is already full, so the kernel drops
// further connection requests and a connect to it neither succeeds nor fails
// until its time limit. Used to hold a connection attempt open on purpose.
#ifndef PAGEWICK_TESTS_SUPPORT_STALLED_LISTENER_H_
#define PAGEWICK_TESTS_SUPPORT_STALLED_LISTENER_H_

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pagewick {

class StalledListener {
 public:
  StalledListener() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    address_.sin_family = AF_INET;
    address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address_;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address_), size) != 0 ||
        listen(listener_, 0) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address_), &size) != 0) {
      return;
    }
    for (int i = 0; i < 8; ++i) {
      fillers_.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
      connect(fillers_.back(), reinterpret_cast<sockaddr*>(&address_), size);
    }
  }
  StalledListener(const StalledListener&) = delete;
  StalledListener& operator=(const StalledListener&) = delete;
  ~StalledListener() {
    for (int fd : fillers_) close(fd);
    close(listener_);
  }

  // False where the network stack answers instead of dropping requests; the
  // caller should then skip its test.
  bool Stalls() const {
    if (fillers_.empty()) return false;
    pollfd probe{fillers_.back(), POLLOUT, 0};
    return poll(&probe, 1, 200) == 0;
  }
  // IPv4 address in network byte order, and the port in host byte order.
  uint32_t address() const { return address_.sin_addr.s_addr; }
  uint16_t port() const { return ntohs(address_.sin_port); }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port()) + "/"; }

 private:
  int listener_ = -1;
  sockaddr_in address_{};
  std::vector<int> fillers_;
};

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_STALLED_LISTENER_H_
