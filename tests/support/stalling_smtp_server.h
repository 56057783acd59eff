// An SMTP server on loopback that stalls: it accepts connections and then answers nothing
// (silent), or plays the conversation up to DATA and never answers the message's end
// (afterData); or one that refuses every recipient with kRefusal (refusesRecipient). Runs on a
// thread of its own until destroyed; port() is chosen by the system.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orvane::test_support {

class StallingSmtpServer {
 public:
  enum class Mode { silent, afterData, refusesRecipient };
  static constexpr const char* kRefusal = "550 5.1.1 Recipient address rejected: user unknown";

  explicit StallingSmtpServer(Mode mode) : mode_(mode) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("the stalling SMTP server cannot listen");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~StallingSmtpServer() {
    done_ = true;
    thread_.join();
    for (const int client : clients_)
      if (client >= 0) ::close(client);
    ::close(listener_);
  }
  StallingSmtpServer(const StallingSmtpServer&) = delete;
  StallingSmtpServer& operator=(const StallingSmtpServer&) = delete;

  std::wstring server() const { return L"127.0.0.1:" + std::to_wstring(port_); }

  // A loopback port nothing listens on (bound, then closed again).
  static std::wstring closedPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return L"127.0.0.1:" + std::to_wstring(ntohs(address.sin_port));
  }

 private:
  void send(int client, const std::string& line) { (void)!::write(client, line.data(), line.size()); }

  // Answers each command line of a client until DATA; after that it reads and stays silent.
  void answer(int client, std::string& pending) {
    for (auto end = pending.find("\r\n"); end != std::string::npos; end = pending.find("\r\n")) {
      const std::string command = pending.substr(0, end);
      pending.erase(0, end + 2);
      if (inData_) continue;
      if (command.rfind("EHLO", 0) == 0 || command.rfind("HELO", 0) == 0) send(client, "250 stall.test\r\n");
      else if (command.rfind("QUIT", 0) == 0) send(client, "221 Bye\r\n");
      else if (command.rfind("RCPT", 0) == 0 && mode_ == Mode::refusesRecipient)
        send(client, std::string(kRefusal) + "\r\n");
      else if (command.rfind("DATA", 0) == 0) {
        send(client, "354 go ahead\r\n");
        inData_ = true;
      } else send(client, "250 OK\r\n");
    }
  }

  void serve() {
    std::string pending;
    while (!done_) {
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      for (const int client : clients_) fds.push_back({client, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
          clients_.push_back(client);
          if (mode_ != Mode::silent) send(client, "220 stall.test ESMTP\r\n");
        }
      }
      for (std::size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
        char buffer[4096];
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0) {
          ::close(fds[i].fd);
          clients_[i - 1] = -1;  // poll skips it from now on
          continue;
        }
        if (mode_ == Mode::silent) continue;
        pending.append(buffer, static_cast<std::size_t>(n));
        answer(fds[i].fd, pending);
      }
    }
  }

  Mode mode_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::vector<int> clients_;
  bool inData_ = false;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace orvane::test_support
