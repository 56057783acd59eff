#include "analysis/datasource/cisco_usual_messages.h"

#include <cstring>

#include "analysis/datasource/address_field.h"
#include "analysis/datasource/cisco_endpoint.h"
#include "analysis/datasource/format_scanner.h"

namespace orvane {

namespace {

template <class Word>
[[gnu::always_inline]] inline Word wordAt(const char* at) noexcept {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// n bytes compared as two overlapping words: n is known where this is inlined, so the fixed
// texts of a message cost two loads and compares each.
[[gnu::always_inline]] inline bool sameBytes(const char* a, const char* b, std::size_t n) noexcept {
  if (n >= 8 && n <= 16)
    return wordAt<std::uint64_t>(a) == wordAt<std::uint64_t>(b) &&
           wordAt<std::uint64_t>(a + n - 8) == wordAt<std::uint64_t>(b + n - 8);
  if (n >= 4 && n < 8)
    return wordAt<std::uint32_t>(a) == wordAt<std::uint32_t>(b) &&
           wordAt<std::uint32_t>(a + n - 4) == wordAt<std::uint32_t>(b + n - 4);
  return std::memcmp(a, b, n) == 0;
}

// A forward cursor over a message's bytes. Every step either takes exactly what the usual form
// has at the cursor or fails, and the caller then leaves the message to the general reading.
class Cursor {
 public:
  explicit Cursor(std::string_view text) noexcept : text_(text) {}

  // The fixed text at the cursor.
  [[gnu::always_inline]] bool take(std::string_view fixed) noexcept {
    const std::size_t n = fixed.size();
    if (text_.size() - at_ < n || !sameBytes(text_.data() + at_, fixed.data(), n)) return false;
    at_ += n;
    return true;
  }
  // The fixed text ending in a blank, where the scanner's literal would also pass over more
  // white space: only when none follows (and something does) is the exact text the same.
  [[gnu::always_inline]] bool takeBeforeItem(std::string_view fixed) noexcept {
    return take(fixed) && at_ < text_.size() && !isScanSpace(text_[at_]);
  }
  // One to nine digits not followed by another: the numbers the scanner's short form reads.
  template <class T>
  [[gnu::always_inline]] bool number(T& value) noexcept {
    std::uint32_t read = 0;
    const std::size_t first = at_;
    std::size_t n = at_;
    const std::size_t end = text_.size() - at_ > 10 ? at_ + 10 : text_.size();
    for (; n < end && isDecimalDigit(text_[n]); ++n) read = read * 10 + static_cast<std::uint32_t>(text_[n] - '0');
    if (n == first || n - first > 9) return false;
    value = static_cast<T>(read);
    at_ = n;
    return true;
  }
  bool atEnd() const noexcept { return at_ == text_.size(); }
  // "interface:address" of an endpoint (cisco_endpoint.h).
  [[gnu::always_inline]] bool endpointHead(CiscoEndpointHead<char>& head) noexcept {
    const std::size_t end = readCiscoEndpointHead(text_, at_, head);
    if (end == std::string_view::npos) return false;
    at_ = end;
    return true;
  }
  // "interface:address/port", the port plain digits, then the identity groups behind it.
  [[gnu::always_inline]] bool endpoint(UsualEndpoint& out) noexcept {
    CiscoEndpointHead<char> head;
    if (!(endpointHead(head) && take("/") && number(out.port) && identityGroups())) return false;
    out.interfaceName = head.interfaceName;
    out.address = head.address;
    return true;
  }
  [[gnu::always_inline]] bool identityGroups() noexcept {
    // Mostly a blank and the next word follow a port: no group, seen from two bytes.
    const std::size_t rest = text_.size() - at_;
    if (rest >= 2 && text_[at_] == ' ' && text_[at_ + 1] != '(' && !isScanSpace(text_[at_ + 1])) return true;
    const std::size_t end = skipCiscoIdentityGroups(text_, at_);
    if (end == std::string_view::npos) return false;
    at_ = end;
    return true;
  }
  bool wholeGroupsFollow() const noexcept { return hasWholeCiscoIdentityGroups(text_, at_); }
  bool nextIs(char c) const noexcept { return at_ < text_.size() && text_[at_] == c; }
  // The bytes up to the next c (at least one), the cursor moved to c; false without a c.
  [[gnu::always_inline]] bool until(char c, std::string_view& item) noexcept {
    const void* found = std::memchr(text_.data() + at_, c, text_.size() - at_);
    if (found == nullptr) return false;
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - text_.data());
    if (end == at_) return false;
    item = std::string_view(text_.data() + at_, end - at_);
    at_ = end;
    return true;
  }
 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

bool readUsualBuilt(std::string_view body, bool udp, std::uint32_t& id, bool& outbound) noexcept {
  Cursor c(body);
  if (!c.take("Built ")) return false;
  if (c.take("outbound "))
    outbound = true;
  else if (c.take("inbound "))
    outbound = false;
  else
    return false;
  CiscoEndpointHead<char> from, to;
  std::string_view mapped;
  std::uint32_t port = 0;
  std::uint32_t number = 0;
  if (!((udp ? c.take("UDP") : c.take("TCP")) && c.take(" connection ") && c.number(number) && c.takeBeforeItem(" for ") &&
        c.endpointHead(from) && c.take("/") && c.number(port) && c.take(" (") && c.until('/', mapped) && c.take("/") &&
        c.number(port) && c.take(")") && c.identityGroups() && c.takeBeforeItem(" to ") && c.endpointHead(to)))
    return false;
  // The "to" side's port, where one is written, must read as the general reading reads it, and
  // the identity groups behind it must be whole (cisco_endpoint.h).
  if (c.nextIs('/') && !(c.take("/") && c.number(port))) return false;
  if (!c.wholeGroupsFollow()) return false;
  if (!isAddressField(mapped)) return false;
  id = number;
  return true;
}

bool readUsualTeardown(std::string_view body, bool udp, UsualTeardown& out) noexcept {
  Cursor c(body);
  UsualTeardown read;
  int hours = 0, minutes = 0, seconds = 0;
  if (!(c.take("Teardown ") && (udp ? c.take("UDP") : c.take("TCP")) && c.take(" connection ") && c.number(read.id) &&
        c.takeBeforeItem(" for ") && c.endpoint(read.from) && c.takeBeforeItem(" to ") && c.endpoint(read.to) &&
        c.take(" duration ") && c.number(hours) && c.take(":") && c.number(minutes) && c.take(":") &&
        c.number(seconds) && c.take(" bytes ") && c.number(read.bytes)))
    return false;
  read.duration = std::int64_t{hours} * 3600 + std::int64_t{minutes} * 60 + seconds;
  out = read;
  return true;
}

}  // namespace orvane
