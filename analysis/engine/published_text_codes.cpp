#include "analysis/engine/published_text_codes.h"

namespace orvane {

PublishedTextCodes::PublishedTextCodes(std::size_t places)
    : places_(std::make_unique<Place[]>(places)), mask_(places - 1) {}

std::optional<std::int32_t> PublishedTextCodes::find(const std::wstring& text, std::size_t hash) const noexcept {
  for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
    const Place& place = places_[at];
    if (!place.taken.load(std::memory_order_acquire)) return std::nullopt;
    if (place.hash == hash && place.text.bstr() == text) return place.code;
  }
}

void PublishedTextCodes::publish(const Variant& text, std::size_t hash, std::int32_t code) {
  // At most half the places are taken, so every search meets a free one.
  if (2 * (taken_ + 1) > mask_ + 1) return;
  const std::wstring& key = text.bstr();
  for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
    Place& place = places_[at];
    if (place.taken.load(std::memory_order_relaxed)) {
      if (place.hash == hash && place.text.bstr() == key) return;
      continue;
    }
    place.hash = hash;
    place.text = text;
    place.code = code;
    place.taken.store(true, std::memory_order_release);
    ++taken_;
    return;
  }
}

void PublishedTextCodes::clear() noexcept {
  if (taken_ == 0) return;
  for (std::size_t at = 0; at <= mask_; ++at) {
    Place& place = places_[at];
    if (!place.taken.load(std::memory_order_relaxed)) continue;
    place.taken.store(false, std::memory_order_relaxed);
    place.text = Variant();
  }
  taken_ = 0;
}

}  // namespace orvane
