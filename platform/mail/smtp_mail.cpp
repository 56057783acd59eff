#include "platform/mail/smtp_mail.h"

#include <curl/curl.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/oleaut/utf8.h"

namespace orvane {

namespace {

// The reasons of a conversation the user's Stop or the server's silence ended.
constexpr const wchar_t* kStoppedReason = L"Stopped";
constexpr const wchar_t* kNoAnswerInTime = L"The smtp-server did not answer in time";
// The server's silence said by what it did not do: %1 a command, %2 the seconds waited.
constexpr const wchar_t* kNoGreeting = L"the smtp-server did not greet within %2 s";
constexpr const wchar_t* kNoAnswerTo = L"the smtp-server did not answer %1 within %2 s";
constexpr const wchar_t* kMessageNotTaken = L"the smtp-server did not take the whole message within %2 s";
constexpr const wchar_t* kNoTlsHandshake = L"the smtp-server did not end the TLS handshake within %2 s";

// "0.3", "1.5", "12": the seconds of a wait as a user reads them, in no locale's form.
std::wstring secondsText(std::chrono::steady_clock::duration waited) {
  const auto tenths = std::max<std::int64_t>(
      0, (std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() + 50) / 100);
  if (tenths >= 100) return std::to_wstring((tenths + 5) / 10);
  return std::to_wstring(tenths / 10) + L"." + std::to_wstring(tenths % 10);
}

std::wstring withCommandAndSeconds(const wchar_t* format, const std::wstring& command, const std::wstring& seconds) {
  std::wstring text = format;
  for (const auto& [mark, value] : {std::pair<std::wstring, std::wstring>{L"%1", command}, {L"%2", seconds}})
    if (const std::size_t at = text.find(mark); at != std::wstring::npos) text.replace(at, mark.size(), value);
  return text;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t block = 0;
    for (std::size_t k = 0; k < 3; ++k)
      block = block << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kBase64[(block >> (18 - 6 * k)) & 0x3f] : '=';
  }
  return out;
}

// A header text in UTF-8: as it is when it is plain ASCII, else one RFC 2047 encoded word.
std::string headerText(const std::wstring& text) {
  const std::string utf8 = toUtf8(text);
  for (const unsigned char c : utf8)
    if (c >= 0x80) return "=?UTF-8?B?" + base64(utf8) + "?=";
  return utf8;
}

// RFC 5322 date in UTC, without the C locale's day and month names (which follow LC_TIME).
std::string mailDate() {
  static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[utc.tm_wday], utc.tm_mday,
                kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

void refuseLineBreaks(const std::wstring& text, const char* what) {
  if (text.find_first_of(L"\r\n") != std::wstring::npos || text.find(L'\0') != std::wstring::npos)
    throw std::invalid_argument(std::string("The mail's ") + what + " may not hold a line break");
}

void checkAddress(const std::wstring& address, const char* what) {
  if (address.empty()) throw std::invalid_argument(std::string("The mail has no ") + what + " address");
  refuseLineBreaks(address, what);
  if (address.find_first_of(L"<>") != std::wstring::npos)
    throw std::invalid_argument(std::string("The mail's ") + what + " address may not hold '<' or '>'");
}

bool isHostCharacter(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' ||
         c == L'.' || c == L'_';
}

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
template <class T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

// Ends a conversation from outside when Stop is asked for or the overall time is up. libcurl
// waits for the server's answer to the message's end in a blocking loop that neither its
// progress callback nor its overall time-out reaches (only its two-minute response time-out),
// so the watch shuts the socket down, which ends any wait on it at once. shutdown() leaves the
// descriptor open, and libcurl closes it through closeSocket only under the same lock, so the
// watch never touches a descriptor that was reused.
//
// It also keeps where the message stands, as the conversation's callbacks tell it: a Stop heard
// while the whole message awaits the server's answer waits a while for that answer (the server
// may deliver what it has whole), and what a cut conversation left of the message is known.
class ConversationWatch {
 public:
  enum class Cause { None, Stop, Timeout };
  struct Message {
    bool dataAsked = false;   // DATA was sent
    bool sending = false;     // the server asked for the message (354)
    bool handedOver = false;  // every byte of it went out
    bool answered = false;    // the server answered its end
    bool accepted = false;    // ... with a 2xx code
    std::chrono::system_clock::time_point answeredAt{};
  };
  // Where the conversation stands: the server's greeting awaited, or the command sent last
  // ("RCPT TO") and whether its answer came, since when it is awaited.
  struct Phase {
    bool greeted = false;
    std::string command;
    bool answered = false;
    std::chrono::steady_clock::time_point since{};
  };

  // The stop question is asked on the watch's own thread only, from start() on.
  explicit ConversationWatch(const SmtpOptions& options)
      : stop_(options.stopRequested), transferTimeout_(options.transferTimeout) {}
  ~ConversationWatch() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  ConversationWatch(const ConversationWatch&) = delete;
  ConversationWatch& operator=(const ConversationWatch&) = delete;

  // Starts the watch, and the overall time, as the conversation starts.
  void start() {
    const std::lock_guard lock(mutex_);
    deadline_ = std::chrono::steady_clock::now() + transferTimeout_;
    phase_.since = std::chrono::steady_clock::now();
    thread_ = std::thread([this] { watch(); });
  }

  Cause cause() const {
    const std::lock_guard lock(mutex_);
    return cause_;
  }
  Message message() const {
    const std::lock_guard lock(mutex_);
    return message_;
  }
  Phase phase() const {
    const std::lock_guard lock(mutex_);
    return phase_;
  }

  // A command line libcurl sent.
  void commandSent(std::string_view line) {
    const std::lock_guard lock(mutex_);
    if (line.size() >= 4 && (line.substr(0, 4) == "DATA" || line.substr(0, 4) == "data")) message_.dataAsked = true;
    phase_.command = commandName(line);
    phase_.answered = false;
    phase_.since = std::chrono::steady_clock::now();
  }
  // A reply line of the server (each line of a multi-line reply comes on its own).
  void replyReceived(std::string_view line) {
    if (line.size() < 3) return;
    const bool last = line.size() == 3 || line[3] != '-';
    if (!last) return;
    {
      const std::lock_guard lock(mutex_);
      if (!phase_.greeted) phase_.greeted = true;
      else phase_.answered = true;
      phase_.since = std::chrono::steady_clock::now();
      if (message_.sending && !message_.answered) {
        message_.answered = true;
        message_.accepted = line[0] == '2';
        message_.answeredAt = std::chrono::system_clock::now();
      } else if (message_.dataAsked && !message_.sending && line.substr(0, 3) == "354") {
        message_.sending = true;
      }
    }
    wake_.notify_all();  // a Stop that waits for this answer need wait no longer
  }
  // How much of the message went out: all of it once uploaded reaches total. False once the
  // conversation is to end: libcurl then breaks off whatever it waits for in its own loop (a
  // connection still being made, which no shutdown reaches).
  bool uploaded(curl_off_t total, curl_off_t uploaded) {
    const std::lock_guard lock(mutex_);
    if (message_.sending && total > 0 && uploaded >= total && !message_.handedOver) {
      message_.handedOver = true;
      phase_.since = std::chrono::steady_clock::now();
    }
    return cause_ == Cause::None;
  }

  static curl_socket_t openSocket(void* watch, curlsocktype, curl_sockaddr* address) {
    auto& self = *static_cast<ConversationWatch*>(watch);
    const std::lock_guard lock(self.mutex_);
    if (self.cause_ != Cause::None) return CURL_SOCKET_BAD;
    const curl_socket_t s = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (s != CURL_SOCKET_BAD) self.sockets_.push_back(s);
    return s;
  }
  static int closeSocket(void* watch, curl_socket_t s) {
    auto& self = *static_cast<ConversationWatch*>(watch);
    const std::lock_guard lock(self.mutex_);
    std::erase(self.sockets_, s);
    return ::close(s);
  }

 private:
  // Whether the conversation is to end now, by a Stop or the overall time.
  void decide(std::unique_lock<std::mutex>& lock, std::optional<std::chrono::steady_clock::time_point>& stopHeard) {
    if (!stopHeard) {
      lock.unlock();
      const bool stop = stop_ && stop_();
      lock.lock();
      if (stop) stopHeard = std::chrono::steady_clock::now();
    }
    const auto now = std::chrono::steady_clock::now();
    if (stopHeard) {
      const bool awaitingAnswer = message_.handedOver && !message_.answered;
      if (!awaitingAnswer || now - *stopHeard >= kAnswerWaitAfterStop) cause_ = Cause::Stop;
    }
    if (cause_ == Cause::None && now >= deadline_) cause_ = Cause::Timeout;
  }

  // The command of a line sent: "MAIL FROM", "RCPT TO", else its first word ("EHLO"), in capitals.
  static std::string commandName(std::string_view line) {
    std::string name;
    for (const char c : line) {
      if (c == ':' || c == '\r' || c == '\n' || (c == ' ' && name != "MAIL" && name != "RCPT")) break;
      name += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return name;
  }

  void watch() {
    std::unique_lock lock(mutex_);
    std::optional<std::chrono::steady_clock::time_point> stopHeard;
    while (!done_) {
      wake_.wait_for(lock, std::chrono::milliseconds(50));
      if (done_) continue;
      if (cause_ == Cause::None) decide(lock, stopHeard);
      // Shut down again at every turn: a socket still connecting when the cause came is not
      // reached by a shutdown then, and would wait for a greeting until the connect time-out.
      if (cause_ != Cause::None)
        for (const curl_socket_t s : sockets_) ::shutdown(s, SHUT_RDWR);
    }
  }

  const std::function<bool()>& stop_;
  const std::chrono::milliseconds transferTimeout_;
  std::chrono::steady_clock::time_point deadline_{};
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<curl_socket_t> sockets_;
  Cause cause_ = Cause::None;
  Message message_;
  Phase phase_;
  bool done_ = false;
  std::thread thread_;
};

// Keeps the server's last refusal: libcurl's own error text names only the command and the code.
class RefusalRecorder {
 public:
  const std::string& lastRefusal() const noexcept { return lastRefusal_; }

  void take(const std::string& reply) {
    if (reply.empty()) return;
    if (reply[0] != '4' && reply[0] != '5') {
      // The server went on after a refusal it was allowed to make (no STARTTLS, say); the answer
      // to the closing QUIT says nothing of how the message fared.
      if (reply.rfind("221", 0) != 0) lastRefusal_.clear();
      return;
    }
    std::string line;
    for (const char c : reply) {
      if (c == '\r' || c == '\n') break;
      line += c >= ' ' && c <= '~' ? c : '?';
    }
    if (line.size() > kLongestAnswer) line.resize(kLongestAnswer);
    lastRefusal_ = line;
  }

 private:
  static constexpr std::size_t kLongestAnswer = 300;

  std::string lastRefusal_;
};

// The server's answer to each recipient: libcurl sends one RCPT TO at a time and reads its
// answer before the next, so each answer is the one of the recipient sent last.
class RecipientAnswers {
 public:
  void commandSent(std::string_view line) {
    static constexpr std::string_view kRcpt = "RCPT TO:<";
    if (line.size() <= kRcpt.size() || !std::equal(kRcpt.begin(), kRcpt.end(), line.begin(), [](char a, char b) {
          return a == (b >= 'a' && b <= 'z' ? static_cast<char>(b - 'a' + 'A') : b);
        }))
      return;
    const std::string_view rest = line.substr(kRcpt.size());
    pending_ = std::string(rest.substr(0, rest.find('>')));
  }
  void replyReceived(std::string_view line) {
    if (!pending_ || line.size() < 3 || (line.size() > 3 && line[3] == '-')) return;
    if (line[0] == '2') {
      accepted_.push_back(fromUtf8(*pending_));
    } else {
      std::string answer;
      for (const char c : line) {
        if (c == '\r' || c == '\n') break;
        answer += c >= ' ' && c <= '~' ? c : '?';
      }
      refused_.push_back({fromUtf8(*pending_), fromUtf8(answer)});
    }
    pending_.reset();
  }
  const std::vector<std::wstring>& accepted() const noexcept { return accepted_; }
  const std::vector<SmtpResult::Refusal>& refused() const noexcept { return refused_; }

 private:
  std::optional<std::string> pending_;
  std::vector<std::wstring> accepted_;
  std::vector<SmtpResult::Refusal> refused_;
};

// What libcurl tells of the conversation goes to the watch and the recorders (with a debug
// function nothing is printed).
struct ConversationListener {
  ConversationWatch& watch;
  RefusalRecorder& refusals;
  RecipientAnswers& recipients;

  static int onDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* listener) {
    auto& self = *static_cast<ConversationListener*>(listener);
    if (type == CURLINFO_HEADER_OUT) {
      self.watch.commandSent(std::string_view(data, size));
      self.recipients.commandSent(std::string_view(data, size));
    }
    if (type == CURLINFO_HEADER_IN) {
      const std::string reply(data, size);
      self.refusals.take(reply);
      self.recipients.replyReceived(reply);
      self.watch.replyReceived(reply);
    }
    return 0;
  }
  static int onProgress(void* listener, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded) {
    return static_cast<ConversationListener*>(listener)->watch.uploaded(uploadTotal, uploaded) ? 0 : 1;
  }
};

void check(CURLcode code) {
  if (code != CURLE_OK) throw std::runtime_error(curl_easy_strerror(code));
}

// What the message is made of; the lists must outlive the transfer.
struct Prepared {
  CurlPtr<curl_mime> mime;
  CurlPtr<curl_slist> headers;
  CurlPtr<curl_slist> recipients;
};

Prepared prepare(CURL* curl, const MailMessage& message, const std::string& url, const SmtpOptions& options,
                 ConversationWatch& watch, ConversationListener& listener) {
  checkAddress(message.from, "sender");
  refuseLineBreaks(message.to, "recipient");
  const std::vector<std::wstring> recipients = mailRecipients(message.to);
  if (recipients.empty()) throw std::invalid_argument("The mail has no recipient address");
  for (const std::wstring& recipient : recipients) checkAddress(recipient, "recipient");
  refuseLineBreaks(message.subject, "subject");
  refuseLineBreaks(message.attachmentName, "attachment name");
  refuseLineBreaks(message.attachmentType, "attachment type");

  Prepared prepared;
  const std::string from = "<" + toUtf8(message.from) + ">";
  std::string to;
  check(curl_easy_setopt(curl, CURLOPT_URL, url.c_str()));
  check(curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str()));
  for (const std::wstring& recipient : recipients) {
    const std::string address = "<" + toUtf8(recipient) + ">";
    to += (to.empty() ? "" : ", ") + address;
    curl_slist* list = curl_slist_append(prepared.recipients.get(), address.c_str());
    if (!list) throw std::bad_alloc();
    prepared.recipients.release();
    prepared.recipients.reset(list);
  }
  check(curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, prepared.recipients.get()));
  // A recipient the server refuses leaves the others theirs (the result names the refused).
  // Spelt so by the libcurl of this system; later ones keep the name beside the corrected one.
  check(curl_easy_setopt(curl, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L));

  for (const std::string& header :
       {"Date: " + mailDate(), "From: " + from, "To: " + to, "Subject: " + headerText(message.subject),
        std::string("X-Priority: 3 (Normal)")}) {
    curl_slist* list = curl_slist_append(prepared.headers.get(), header.c_str());
    if (!list) throw std::bad_alloc();
    prepared.headers.release();
    prepared.headers.reset(list);
  }
  check(curl_easy_setopt(curl, CURLOPT_HTTPHEADER, prepared.headers.get()));

  prepared.mime.reset(curl_mime_init(curl));
  curl_mimepart* text = curl_mime_addpart(prepared.mime.get());
  const std::string body = toUtf8(message.body);
  check(curl_mime_data(text, body.c_str(), body.size()));
  check(curl_mime_type(text, "text/plain; charset=UTF-8"));
  // base64, as the attachment: libcurl then knows the message's size before sending it, which is
  // how the watch knows when all of it went out (quoted-printable's size is known only once read).
  check(curl_mime_encoder(text, "base64"));
  if (!message.attachmentPath.empty()) {
    curl_mimepart* file = curl_mime_addpart(prepared.mime.get());
    if (curl_mime_filedata(file, toUtf8(message.attachmentPath).c_str()) != CURLE_OK)
      throw std::runtime_error("The attachment cannot be read");
    check(curl_mime_filename(file, toUtf8(message.attachmentName).c_str()));
    const std::string type =
        message.attachmentType.empty() ? "application/octet-stream" : toUtf8(message.attachmentType);
    check(curl_mime_type(file, type.c_str()));
    check(curl_mime_encoder(file, "base64"));
  }
  check(curl_easy_setopt(curl, CURLOPT_MIMEPOST, prepared.mime.get()));

  check(curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY)));
  check(curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count())));
  // The watch keeps the overall time (libcurl's own would miss the wait for the message's end),
  // and the connection ends with the transfer, while the watch still runs.
  check(curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L));
  check(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L));
  check(curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &ConversationWatch::openSocket));
  check(curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &watch));
  check(curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &ConversationWatch::closeSocket));
  check(curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, &watch));
  // Only SMTP, also where a server answers with a redirect.
  check(curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp"));
  check(curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &ConversationListener::onDebug));
  check(curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &listener));
  check(curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L));
  check(curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &ConversationListener::onProgress));
  check(curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &listener));
  check(curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L));
  return prepared;
}

// True when the conversation ended before a connection to the server was made: it was not
// found, refused the connection, or did not take it in time.
bool neverConnected(CURL* curl, CURLcode code, const ConversationWatch::Phase& phase) {
  if (code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_CONNECT) return true;
  if (phase.greeted) return false;
  curl_off_t connected = 0;
  return curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected) == CURLE_OK && connected == 0;
}

// What the server did not do in time, said by the phase of the conversation the time-out cut.
std::wstring timedOutText(const ConversationWatch::Phase& phase, const ConversationWatch::Message& message) {
  const std::wstring seconds = secondsText(std::chrono::steady_clock::now() - phase.since);
  const std::wstring command = fromUtf8(phase.command);
  if (!phase.greeted) return withCommandAndSeconds(kNoGreeting, command, seconds);
  if (message.sending && !message.handedOver) return withCommandAndSeconds(kMessageNotTaken, command, seconds);
  if (!phase.answered && !phase.command.empty()) return withCommandAndSeconds(kNoAnswerTo, command, seconds);
  if (phase.command == "STARTTLS") return withCommandAndSeconds(kNoTlsHandshake, command, seconds);
  return kNoAnswerInTime;
}

}  // namespace

namespace {

struct ServerPlace {
  std::wstring host;  // an IPv6 address in brackets
  std::wstring port;  // "" when the text names none
};

ServerPlace serverPlace(const std::wstring& server) {
  std::wstring host = server;
  std::wstring port;
  if (!host.empty() && host.front() == L'[') {
    const auto close = host.find(L']');
    if (close == std::wstring::npos) throw std::invalid_argument("The smtp-server's address lacks its ']'");
    const std::wstring address = host.substr(1, close - 1);
    if (address.empty() || address.find_first_not_of(L"0123456789abcdefABCDEF:.") != std::wstring::npos)
      throw std::invalid_argument("The smtp-server's address is no IPv6 address");
    const std::wstring rest = host.substr(close + 1);
    if (!rest.empty() && rest.front() != L':') throw std::invalid_argument("Unexpected text after the smtp-server's address");
    port = rest.empty() ? L"" : rest.substr(1);
    host = L"[" + address + L"]";
    if (!rest.empty() && port.empty()) throw std::invalid_argument("The smtp-server's port is empty");
  } else {
    const auto colon = host.find(L':');
    if (colon != std::wstring::npos) {
      port = host.substr(colon + 1);
      host.erase(colon);
      if (port.empty()) throw std::invalid_argument("The smtp-server's port is empty");
    }
    if (host.empty()) throw std::invalid_argument("No smtp-server is given");
    for (const wchar_t c : host)
      if (!isHostCharacter(c)) throw std::invalid_argument("The smtp-server's name may hold only letters, digits, '-', '_' and '.'");
  }
  if (!port.empty()) {
    if (port.size() > 5 || port.find_first_not_of(L"0123456789") != std::wstring::npos || std::stoi(port) < 1 ||
        std::stoi(port) > 65535)
      throw std::invalid_argument("The smtp-server's port is no number from 1 to 65535");
  }
  return {host, port};
}

}  // namespace

namespace {

// Where the address that starts at start ends: at the next ',' or ';' outside double quotes (a
// quoted local part, "a,b"@site, may hold either; a backslash there takes the next character as
// it is), or at the end of the text.
std::size_t addressEnd(const std::wstring& to, std::size_t start) {
  bool quoted = false;
  for (std::size_t i = start; i < to.size(); ++i) {
    const wchar_t c = to[i];
    if (quoted && c == L'\\') ++i;
    else if (c == L'"') quoted = !quoted;
    else if (!quoted && (c == L',' || c == L';')) return i;
  }
  return to.size();
}

}  // namespace

std::vector<std::wstring> mailRecipients(const std::wstring& to) {
  std::vector<std::wstring> addresses;
  std::size_t start = 0;
  while (start <= to.size()) {
    const std::size_t end = addressEnd(to, start);
    const std::size_t first = to.find_first_not_of(L" \t", start);
    if (first != std::wstring::npos && first < end) {
      const std::size_t last = to.find_last_not_of(L" \t", end - 1);
      addresses.push_back(to.substr(first, last + 1 - first));
    }
    start = end + 1;
  }
  return addresses;
}

std::string smtpUrl(const std::wstring& server) {
  const ServerPlace place = serverPlace(server);
  return "smtp://" + toUtf8(place.port.empty() ? place.host : place.host + L":" + place.port);
}

std::wstring smtpServerAndPort(const std::wstring& server) {
  try {
    const ServerPlace place = serverPlace(server);
    return place.host + L", port " + (place.port.empty() ? std::wstring(L"25") : place.port);
  } catch (const std::invalid_argument&) {
    return server;
  }
}

SmtpResult sendMail(const MailMessage& message, const SmtpOptions& options) {
  initCurlOnce();
  SmtpResult result;
  try {
    const std::string url = smtpUrl(options.server);
    std::array<char, CURL_ERROR_SIZE> error{};
    // The watch outlives the handle: closing the connection says QUIT and waits for the answer.
    ConversationWatch watch(options);
    RefusalRecorder refusals;
    RecipientAnswers recipients;
    ConversationListener listener{watch, refusals, recipients};
    CurlPtr<CURL> curl(curl_easy_init());
    if (!curl) throw std::runtime_error("The mail library cannot be started");
    const Prepared prepared = prepare(curl.get(), message, url, options, watch, listener);
    check(curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error.data()));
    // Asked here, before the watch asks from its thread, so a Stop that came already connects
    // to nothing.
    if (options.stopRequested && options.stopRequested()) {
      result.outcome = SmtpOutcome::Stopped;
      result.reason = kStoppedReason;
      return result;
    }
    watch.start();
    const CURLcode code = curl_easy_perform(curl.get());
    const ConversationWatch::Cause cause = watch.cause();
    const ConversationWatch::Message sent = watch.message();
    const ConversationWatch::Phase phase = watch.phase();
    result.acceptedRecipients = recipients.accepted();
    result.refusedRecipients = recipients.refused();
    // Accepted is sent, whatever cut the conversation after that.
    if (sent.accepted || code == CURLE_OK) {
      result.outcome = SmtpOutcome::Sent;
      result.acceptedAt = sent.accepted ? sent.answeredAt : std::chrono::system_clock::now();
      return result;
    }
    result.reason = fromUtf8(error[0] ? error.data() : curl_easy_strerror(code));
    result.serverAnswer = fromUtf8(refusals.lastRefusal());
    result.timedOut = cause == ConversationWatch::Cause::Timeout;
    if (sent.handedOver && !sent.answered) {
      result.outcome = SmtpOutcome::Unconfirmed;
      if (cause == ConversationWatch::Cause::Stop) result.reason = kStoppedReason;
      if (cause == ConversationWatch::Cause::Timeout) result.reason = kNoAnswerInTime;
    } else if (cause == ConversationWatch::Cause::Stop) {
      result.outcome = SmtpOutcome::Stopped;
      result.reason = kStoppedReason;
    } else if (neverConnected(curl.get(), code, phase)) {
      result.outcome = SmtpOutcome::CannotConnect;
    } else if (cause == ConversationWatch::Cause::Timeout || code == CURLE_OPERATION_TIMEDOUT) {
      // The overall time, or libcurl's connect time-out while the greeting or the answer to EHLO
      // was awaited: said by what the server did not do.
      result.reason = timedOutText(phase, sent);
      result.timedOut = true;
    }
  } catch (const std::exception& e) {
    result.outcome = SmtpOutcome::Failed;
    result.reason = fromUtf8(e.what());
  }
  return result;
}

}  // namespace orvane
