// The input that grammar symbols read: a position that can be saved and restored, white space
// skipping, fixed-length reads, one-character look-ahead and number scanning.
//
// An input is used for one parse by one thread. Positions are meaningful only for the input
// that produced them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// The matched characters [first, last) inside the input's buffer; not terminated at last.
struct BnfTextSpan {
  const wchar_t* first = nullptr;
  const wchar_t* last = nullptr;

  std::size_t size() const noexcept { return static_cast<std::size_t>(last - first); }
  std::wstring text() const { return std::wstring(first, last); }
};

// Opaque to symbols: only the input that returned it interprets it.
using BnfPosition = std::size_t;

class BnfInput {
 public:
  virtual ~BnfInput() = default;

  virtual BnfPosition getPosition() const = 0;
  // Returns to a position obtained earlier from this input.
  virtual void setPosition(BnfPosition position) = 0;
  virtual bool atEnd() const = 0;
  // Advances over space, tab, carriage return and line feed.
  virtual void skipSpaces() = 0;
  // Takes up to count characters (fewer at the end) and advances past them.
  virtual std::wstring read(std::size_t count) = 0;
  // The current character without advancing; throws std::out_of_range at the end.
  virtual wchar_t peek() const = 0;
  // Formatted reads of one number at the position (leading blanks are skipped), in the forms
  // of bnf_number_scan.h: on success the target is set, the position advances past the number
  // and the result is true; otherwise nothing changes and the result is false.
  virtual bool scan(std::uint32_t& target) = 0;
  virtual bool scan(long& target) = 0;
  virtual bool scan(double& target) = 0;
  // The text between two positions of this input (from <= to).
  virtual BnfTextSpan span(BnfPosition from, BnfPosition to) const = 0;
};

// The input over a wide-character buffer that the caller owns and keeps alive while the input
// and every span taken from it are in use. Every read is bounded by the given length: the
// buffer needs no terminating NUL, and a NUL inside it is an ordinary character.
class BnfStringInput final : public BnfInput {
 public:
  BnfStringInput(const wchar_t* buffer, std::size_t length) noexcept;
  explicit BnfStringInput(const std::wstring& text) noexcept
      : BnfStringInput(text.data(), text.size()) {}
  // A NUL-terminated text (the NUL is not part of the input).
  explicit BnfStringInput(const wchar_t* text) noexcept
      : BnfStringInput(text, text ? std::char_traits<wchar_t>::length(text) : 0) {}
  // The input keeps pointers into the text: a temporary would leave them dangling.
  explicit BnfStringInput(std::wstring&&) = delete;

  BnfPosition getPosition() const override;
  void setPosition(BnfPosition position) override;
  bool atEnd() const override;
  void skipSpaces() override;
  std::wstring read(std::size_t count) override;
  wchar_t peek() const override;
  bool scan(std::uint32_t& target) override;
  bool scan(long& target) override;
  bool scan(double& target) override;
  BnfTextSpan span(BnfPosition from, BnfPosition to) const override;

  // The whole text of the input.
  std::wstring_view text() const noexcept {
    return std::wstring_view(begin_, static_cast<std::size_t>(end_ - begin_));
  }

  // The furthest position at which a symbol looked for a token (the start of a read, a number
  // or the end, after white space): where a failed parse stopped making sense of the text.
  BnfPosition furthestPosition() const noexcept {
    return static_cast<BnfPosition>(furthest_ - begin_);
  }

 private:
  void reached(const wchar_t* position) noexcept {
    if (position > furthest_) furthest_ = position;
  }

  template <class T, class Scanner>
  bool scanWith(T& target, Scanner scanner);

  const wchar_t* begin_;
  const wchar_t* end_;
  const wchar_t* current_;
  const wchar_t* furthest_;
};

}  // namespace orvane
