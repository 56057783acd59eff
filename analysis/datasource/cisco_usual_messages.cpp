#include "analysis/datasource/cisco_usual_messages.h"

#include <cstring>

#include "analysis/datasource/address_field.h"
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
  // The bytes up to the next c or the end (at least one).
  [[gnu::always_inline]] bool untilOrEnd(char c, std::string_view& item) noexcept {
    if (until(c, item)) return true;
    if (at_ == text_.size() || text_[at_] == c) return false;
    item = std::string_view(text_.data() + at_, text_.size() - at_);
    at_ = text_.size();
    return true;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// An endpoint "interface:address/port" that the general reading splits: a port of plain digits
// right behind its last '/', and a ':' before that '/' followed by an address (isAddressField).
// Without a '/', the address runs to the end.
bool isUsualEndpoint(std::string_view text) noexcept {
  const void* slash = ::memrchr(text.data(), '/', text.size());
  std::size_t end = text.size();
  if (slash != nullptr) {
    end = static_cast<std::size_t>(static_cast<const char*>(slash) - text.data());
    Cursor digits(std::string_view(text.data() + end + 1, text.size() - end - 1));
    int port = 0;
    if (!digits.number(port)) return false;
  }
  const void* colon = ::memrchr(text.data(), ':', end);
  if (colon == nullptr) return false;
  const std::size_t split = static_cast<std::size_t>(static_cast<const char*>(colon) - text.data());
  // Without a port the address runs up to the blank before the mapped address.
  std::string_view address = text.substr(split + 1, end - split - 1);
  while (!address.empty() && isScanSpace(address.back())) address.remove_suffix(1);
  return isAddressField(address);
}

// The same endpoint split, its port plain digits up to the text's end.
bool splitUsualEndpoint(std::string_view text, UsualEndpoint& out) noexcept {
  const void* slash = ::memrchr(text.data(), '/', text.size());
  if (slash == nullptr) return false;
  const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(slash) - text.data());
  Cursor port(std::string_view(text.data() + end + 1, text.size() - end - 1));
  if (!port.number(out.port) || !port.atEnd()) return false;
  const void* colon = ::memrchr(text.data(), ':', end);
  if (colon == nullptr) return false;
  const std::size_t split = static_cast<std::size_t>(static_cast<const char*>(colon) - text.data());
  out.interfaceName = std::string_view(text.data(), split);
  out.address = std::string_view(text.data() + split + 1, end - split - 1);
  return isAddressField(out.address);
}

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
  std::string_view forText, toText, mapped;
  std::uint32_t mappedPort = 0;
  std::uint32_t number = 0;
  if (!((udp ? c.take("UDP") : c.take("TCP")) && c.take(" connection ") && c.number(number) && c.takeBeforeItem(" for ") &&
        c.until('(', forText) && c.take("(") && c.until('/', mapped) && c.take("/") && c.number(mappedPort) &&
        c.take(")") && c.takeBeforeItem(" to ") && c.untilOrEnd('(', toText)))
    return false;
  if (!isUsualEndpoint(forText) || !isUsualEndpoint(toText) || !isAddressField(mapped)) return false;
  id = number;
  return true;
}

bool readUsualTeardown(std::string_view body, bool udp, UsualTeardown& out) noexcept {
  Cursor c(body);
  UsualTeardown read;
  std::string_view forText, toText;
  int hours = 0, minutes = 0, seconds = 0;
  if (!(c.take("Teardown ") && (udp ? c.take("UDP") : c.take("TCP")) && c.take(" connection ") && c.number(read.id) &&
        c.takeBeforeItem(" for ") && c.until(' ', forText) && c.takeBeforeItem(" to ") && c.until(' ', toText) &&
        c.take(" duration ") && c.number(hours) && c.take(":") && c.number(minutes) && c.take(":") &&
        c.number(seconds) && c.take(" bytes ") && c.number(read.bytes)))
    return false;
  if (!splitUsualEndpoint(forText, read.from) || !splitUsualEndpoint(toText, read.to)) return false;
  read.duration = std::int64_t{hours} * 3600 + std::int64_t{minutes} * 60 + seconds;
  out = read;
  return true;
}

}  // namespace orvane
