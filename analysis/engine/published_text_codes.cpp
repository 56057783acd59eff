/*
 * Keeps the codes one writer gives texts in a fixed table probed linearly from the hash's low
 * bits, so readers on other threads can look them up meanwhile. Each place's other fields are
 * written before its text pointer is stored with release, and readers load that pointer with
 * acquire. The forms without content each have one atomic code slot instead.
 */
#include "analysis/engine/published_text_codes.h"

namespace orvane {

PublishedTextCodes::PublishedTextCodes(std::size_t places)
    : places_(std::make_unique<Place[]>(places)), mask_(places - 1) {
  // At most places / 2 texts are ever held, so this capacity keeps held_ from reallocating and the
  // published pointers stay valid.
  held_.reserve(places / 2);
}

std::optional<std::int32_t> PublishedTextCodes::find(const std::wstring& text, std::size_t hash) const noexcept {
  // With places 8 the mask is 7: hash 13 starts at place 5 and wraps from 7 to 0.
  for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
    const Place& place = places_[at];
    const std::wstring* published = place.text.load(std::memory_order_acquire);
    if (published == nullptr) return std::nullopt;
    if (place.hash == check(hash) && *published == text) return place.code;
  }
}

void PublishedTextCodes::publish(const Variant& text, std::size_t hash, std::int32_t code) {
  // At most half the places are taken, so every search meets a free one.
  if (2 * (held_.size() + 1) > mask_ + 1) return;
  const std::wstring& key = text.bstr();
  for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
    Place& place = places_[at];
    const std::wstring* published = place.text.load(std::memory_order_relaxed);
    if (published != nullptr) {
      if (place.hash == check(hash) && *published == key) return;
      continue;
    }
    held_.push_back(text);
    place.hash = check(hash);
    place.code = code;
    place.text.store(&held_.back().bstr(), std::memory_order_release);
    return;
  }
}

std::optional<std::int32_t> PublishedTextCodes::findContentless(int place) const noexcept {
  const std::int64_t code = contentless_[place].load(std::memory_order_acquire);
  if (code == kNoCode) return std::nullopt;
  return static_cast<std::int32_t>(code);
}

void PublishedTextCodes::publishContentless(int place, std::int32_t code) noexcept {
  std::int64_t none = kNoCode;
  // Only a slot still holding kNoCode is set, so the first code published stays.
  contentless_[place].compare_exchange_strong(none, code, std::memory_order_release, std::memory_order_relaxed);
}

void PublishedTextCodes::clear() noexcept {
  for (std::atomic<std::int64_t>& code : contentless_) code.store(kNoCode, std::memory_order_relaxed);
  if (held_.empty()) return;
  // Relaxed stores suffice because nobody finds during clear().
  for (std::size_t at = 0; at <= mask_; ++at) places_[at].text.store(nullptr, std::memory_order_relaxed);
  held_.clear();
}

}  // namespace orvane
