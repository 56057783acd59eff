// An SMTP server on loopback that stalls: it accepts connections and then answers nothing
// (silent), or plays the conversation up to DATA and never answers the message's end
// (afterData), or stops reading once it has asked for the message (stopsReading: a large message
// then waits in the sockets' buffers, never ended); or one that refuses every recipient with
// kRefusal (refusesRecipient), or only those whose address holds "refused" (refusesMarked,
// which takes the message from the others); or one that accepts the message kLateAnswer after its end, then
// answers QUIT (answersLate). Runs on a thread of its own until destroyed; port() is chosen by
// the system.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orvane::test_support {

class StallingSmtpServer {
 public:
  enum class Mode { silent, afterData, stopsReading, refusesRecipient, refusesMarked, answersLate };
  static constexpr const char* kRefusal = "550 5.1.1 Recipient address rejected: user unknown";
  static constexpr std::chrono::milliseconds kLateAnswer{300};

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
  // Whether a message's end (the line ".") arrived.
  bool messageEnded() const { return messageEnded_; }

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

  // Answers each command line of a client until DATA; after that it reads and stays silent, but
  // for the message's end answersLate accepts (once kLateAnswer has passed: serve answers it).
  void answer(int client, std::string& pending) {
    for (auto end = pending.find("\r\n"); end != std::string::npos; end = pending.find("\r\n")) {
      const std::string command = pending.substr(0, end);
      pending.erase(0, end + 2);
      if (inData_) {
        if (command != ".") continue;
        messageEnded_ = true;
        if (acceptsMessage_) {
          inData_ = false;
          send(client, "250 queued\r\n");
          continue;
        }
        if (mode_ != Mode::answersLate) continue;
        inData_ = false;
        lateClient_ = client;
        lateAt_ = std::chrono::steady_clock::now() + kLateAnswer;
        continue;
      }
      if (command.rfind("EHLO", 0) == 0 || command.rfind("HELO", 0) == 0) send(client, "250 stall.test\r\n");
      else if (command.rfind("QUIT", 0) == 0) send(client, "221 Bye\r\n");
      else if (command.rfind("RCPT", 0) == 0 &&
               (mode_ == Mode::refusesRecipient ||
                (mode_ == Mode::refusesMarked && command.find("refused") != std::string::npos)))
        send(client, std::string(kRefusal) + "\r\n");
      else if (command.rfind("DATA", 0) == 0) {
        send(client, "354 go ahead\r\n");
        inData_ = true;
        if (mode_ == Mode::refusesMarked) acceptsMessage_ = true;
      } else send(client, "250 OK\r\n");
    }
  }

  void serve() {
    std::string pending;
    while (!done_) {
      // A client whose message stopsReading holds back is not polled: its unread data would wake
      // the loop at once, again and again.
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      std::vector<std::size_t> polled;
      for (std::size_t k = 0; k < clients_.size(); ++k) {
        if (clients_[k] < 0 || (mode_ == Mode::stopsReading && inData_)) continue;
        fds.push_back({clients_[k], POLLIN, 0});
        polled.push_back(k);
      }
      ::poll(fds.data(), fds.size(), 20);
      if (fds[0].revents & POLLIN) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
          clients_.push_back(client);
          pending.clear();
          inData_ = false;
          if (mode_ != Mode::silent) send(client, "220 stall.test ESMTP\r\n");
        }
      }
      if (lateClient_ >= 0 && std::chrono::steady_clock::now() >= lateAt_) {
        send(lateClient_, "250 accepted late\r\n");
        lateClient_ = -1;
      }
      for (std::size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
        char buffer[4096];
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0) {
          ::close(fds[i].fd);
          clients_[polled[i - 1]] = -1;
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
  bool acceptsMessage_ = false;
  std::atomic<bool> messageEnded_{false};
  int lateClient_ = -1;
  std::chrono::steady_clock::time_point lateAt_{};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace orvane::test_support
