// Text of a new, random GUID, used to give results unique names. Safe on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

constexpr std::int32_t kGuidWithBraces = 0;
constexpr std::int32_t kGuidWithoutBraces = 1;

// A new random (version 4) GUID in registry form, upper-case hex:
// form kGuidWithBraces gives "{1B4E28BA-2FA1-41D2-883F-0016D3CCA427}" (38 characters),
// form kGuidWithoutBraces the same without the braces (36); any other form "".
// When no random bytes can be had it throws std::runtime_error "Failed to create a unique GUID".
std::wstring createGuidString(std::int32_t form);

// True for a GUID in the form kGuidWithoutBraces gives (hex digits of either case).
bool isGuidString(std::wstring_view text) noexcept;

}  // namespace orvane
