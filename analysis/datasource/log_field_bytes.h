// Helpers for parsing a log line's UTF-8 bytes in place.
//
// hasNonAsciiByte: whether a field needs decoding before its text can be compared.
//
// BytePositions: where a few chosen ASCII bytes (separators, quotes, blanks) stand in one line
// of a log, found sixteen bytes at a time, so that a parser jumps from one to the next instead
// of testing the line byte by byte. The chosen bytes are ASCII, which no byte of a multi-byte
// UTF-8 character is, so their positions are those of the decoded line's characters.
//
// scan(text) takes a line (borrowed only during the call); next<K>(from) then gives the first
// position at or after from of the K-th chosen byte, or the line's size when none follows, and
// a Cursor<K> walks through them all in order.
// The object keeps its storage from one line to the next (no allocation once lines stop
// growing). One thread.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvane {

// True when a byte of bytes is not ASCII; eight bytes are tested at a time.
inline bool hasNonAsciiByte(std::string_view bytes) noexcept {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  const auto word = [&](std::size_t at) {
    std::uint64_t value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
  };
  const std::size_t n = bytes.size();
  if (n < 8) {
    for (const char c : bytes)
      if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
  }
  for (std::size_t at = 0; at + 8 <= n; at += 8)
    if ((word(at) & kHighBits) != 0) return true;
  return (word(n - 8) & kHighBits) != 0;  // the last bytes, overlapping the words before
}

template <char... Bytes>
class BytePositions {
 public:
  static constexpr std::size_t kKinds = sizeof...(Bytes);

  void scan(std::string_view text) {
    size_ = text.size();
    const std::size_t words = (size_ + 63) / 64;
    if (masks_.size() < words * kKinds) masks_.resize(words * kKinds);
    for (std::size_t word = 0; word < words; ++word) {
      std::uint64_t found[kKinds] = {};
      const std::size_t end = std::min(size_, word * 64 + 64);
      for (std::size_t at = word * 64; at < end; at += 16) findIn(text, at, found);
      for (std::size_t kind = 0; kind < kKinds; ++kind) masks_[word * kKinds + kind] = found[kind];
    }
  }

  template <std::size_t K>
  std::size_t next(std::size_t from) const noexcept {
    static_assert(K < kKinds);
    if (from >= size_) return size_;
    const std::size_t words = (size_ + 63) / 64;
    std::size_t word = from >> 6;
    std::uint64_t bits = masks_[word * kKinds + K] & (~std::uint64_t{0} << (from & 63));
    while (bits == 0) {
      if (++word == words) return size_;
      bits = masks_[word * kKinds + K];
    }
    return word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
  }

  // The positions of the K-th chosen byte in order, from the start of the line: next() gives
  // one position after the other, then the line's size. Valid while the scan is.
  template <std::size_t K>
  class Cursor {
   public:
    explicit Cursor(const BytePositions& positions) noexcept
        : positions_(positions), words_((positions.size_ + 63) / 64),
          bits_(words_ > 0 ? positions.masks_[K] : 0) {}
    std::size_t next() noexcept {
      while (bits_ == 0) {
        if (word_ + 1 >= words_) return positions_.size_;
        bits_ = positions_.masks_[++word_ * kKinds + K];
      }
      const std::size_t at = word_ * 64 + static_cast<std::size_t>(std::countr_zero(bits_));
      bits_ &= bits_ - 1;
      return at;
    }

   private:
    const BytePositions& positions_;
    std::size_t words_;
    std::size_t word_ = 0;
    std::uint64_t bits_;
  };

 private:
  // Adds the positions of each chosen byte among the sixteen bytes of text from at (fewer at
  // its end) to found, one bit a byte, at bit at % 64.
  static void findIn(std::string_view text, std::size_t at, std::uint64_t (&found)[kKinds]) noexcept {
    const unsigned shift = static_cast<unsigned>(at & 63);
#if defined(__SSE2__)
    if (text.size() >= 16) {
      // A last chunk shorter than sixteen bytes is read as the text's last sixteen bytes, its
      // bits shifted down to their places: no byte beyond the text is read.
      const std::size_t from = std::min(at, text.size() - 16);
      const unsigned drop = static_cast<unsigned>(at - from);
      const __m128i data = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
      std::size_t kind = 0;
      ((found[kind++] |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                                                        _mm_movemask_epi8(_mm_cmpeq_epi8(data, _mm_set1_epi8(Bytes)))) >>
                                                    drop)
                         << shift),
       ...);
      return;
    }
#endif
    const std::size_t end = std::min(text.size(), at + 16);
    for (std::size_t i = at; i < end; ++i) {
      std::size_t kind = 0;
      ((found[kind++] |= static_cast<std::uint64_t>(text[i] == Bytes) << (i & 63)), ...);
    }
  }

  std::size_t size_ = 0;
  std::vector<std::uint64_t> masks_;  // word by word, the kinds of a word side by side
};

}  // namespace orvane
