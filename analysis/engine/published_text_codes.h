// PublishedTextCodes: the codes one thread gives texts (and the forms without content: an empty
// or null value, the null text), for other threads to find while it goes on. The thread that numbers the values of a column in row order publishes each text's code as
// it gives it; threads coding later rows look the text up and, when it is there, take its code
// instead of leaving the cell to be numbered. A code once given to a text in a compilation is the
// code of every later cell of exactly that text, so whether a reader finds it or not, the cell
// gets the same code.
//
// A fixed number of small places (open addressing, never moved; the texts themselves are kept
// apart, where only the publishing thread writes): once half are taken nothing more is published
// and readers simply find less, so the memory stays bounded and a search stays in a few cache
// lines.
//
// Thread rule: one publishing thread; any number of threads find at the same time. clear() only
// while nobody finds.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/engine/exact_value_codes.h"
#include "platform/oleaut/variant.h"

namespace orvane {

class PublishedTextCodes {
 public:
  // places: a power of two.
  explicit PublishedTextCodes(std::size_t places);

  // The hash a text is published and found by.
  static std::size_t hashOf(const std::wstring& text) noexcept { return std::hash<std::wstring>()(text); }

  std::optional<std::int32_t> find(const std::wstring& text, std::size_t hash) const noexcept;
  // Publishes the code of a text value (VT_BSTR, not the null text); a text already there, or
  // a full table, changes nothing.
  void publish(const Variant& text, std::size_t hash, std::int32_t code);
  // The same for a form without content, by its ExactValueCodes::contentlessPlace: a column that
  // is mostly empty is coded where it is read, not left to the numbering thread on every row.
  std::optional<std::int32_t> findContentless(int place) const noexcept;
  void publishContentless(int place, std::int32_t code) noexcept;
  void clear() noexcept;

 private:
  struct Place {
    std::atomic<const std::wstring*> text{nullptr};  // set last: the rest is written before it
    std::uint32_t hash = 0;                          // the hash's upper half, compared first
    std::int32_t code = 0;
  };
  static std::uint32_t check(std::size_t hash) noexcept { return static_cast<std::uint32_t>(hash >> 32); }

  static constexpr std::int64_t kNoCode = -1;  // below every 32-bit code's place in a 64-bit one
  std::atomic<std::int64_t> contentless_[ExactValueCodes::kContentlessForms] = {kNoCode, kNoCode, kNoCode};
  std::unique_ptr<Place[]> places_;
  std::size_t mask_;
  std::vector<Variant> held_;  // the published texts, kept alive while they are published
};

}  // namespace orvane
