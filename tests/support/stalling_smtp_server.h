// An SMTP server on loopback that stalls: it accepts connections and then answers nothing
// (silent), or plays the conversation up to DATA and never answers the message's end
// (afterData), or stops reading once it has asked for the message (stopsReading: a large message
// then waits in the sockets' buffers, never ended); or one that refuses every recipient with
// kRefusal (refusesRecipient), or only those whose address holds "refused" (refusesMarked,
// which takes the message from the others); or one that accepts the message kLateAnswer after its end, then
// answers QUIT (answersLate); or one that plays the whole conversation but never answers the
// command it is made to hold (holdsCommand: "EHLO", "MAIL", "RCPT", "DATA", "QUIT"). Runs on a
// thread of its own until destroyed; port() is chosen by the system.
//
// holding() says that the server holds the conversation where its mode stalls (the silent one
// took a connection; afterData had the message's end; stopsReading asked for the message and
// reads no more; holdsCommand had its command), so a test acts in that phase by the server's
// word, never by a guess of time.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orvane::test_support {

class StallingSmtpServer {
 public:
  enum class Mode { silent, afterData, stopsReading, refusesRecipient, refusesMarked, answersLate, holdsCommand };
  static constexpr const char* kRefusal = "550 5.1.1 Recipient address rejected: user unknown";
  static constexpr std::chrono::milliseconds kLateAnswer{300};

  // held: the command holdsCommand never answers (its first word, in capitals).
  explicit StallingSmtpServer(Mode mode, std::string held = {}) : mode_(mode), held_(std::move(held)) {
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
  // Whether the server holds the conversation where its mode stalls (see above).
  bool holding() const { return holding_; }
  // The addresses of the RCPT TO commands received, as written between '<' and '>'.
  std::vector<std::string> recipients() const {
    const std::lock_guard lock(recipientsMutex_);
    return recipients_;
  }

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
        if (mode_ == Mode::afterData) holding_ = true;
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
      if (command.rfind("RCPT", 0) == 0) {
        const std::size_t open = command.find('<'), close = command.rfind('>');
        const std::lock_guard lock(recipientsMutex_);
        if (open != std::string::npos && close != std::string::npos && close > open)
          recipients_.push_back(command.substr(open + 1, close - open - 1));
      }
      if (mode_ == Mode::holdsCommand && command.rfind(held_, 0) == 0) {
        holding_ = true;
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
        if (mode_ == Mode::stopsReading) holding_ = true;
        if (mode_ == Mode::refusesMarked || mode_ == Mode::holdsCommand) acceptsMessage_ = true;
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
          else holding_ = true;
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
  std::string held_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::vector<int> clients_;
  bool inData_ = false;
  bool acceptsMessage_ = false;
  std::atomic<bool> messageEnded_{false};
  std::atomic<bool> holding_{false};
  mutable std::mutex recipientsMutex_;
  std::vector<std::string> recipients_;
  int lateClient_ = -1;
  std::chrono::steady_clock::time_point lateAt_{};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace orvane::test_support
