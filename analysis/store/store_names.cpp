/*
 * Tests store names: problemOf finds the first rule a name breaks, refusal builds the sentence
 * around it, and the public functions return that sentence, test it or throw it, with the
 * file-name limit for any name and the smaller limit for new names.
 */
#include "analysis/store/store_names.h"

#include <cstdint>
#include <stdexcept>

#include "platform/oleaut/char_classes.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

// Bytes of the name in UTF-8 (what a file system counts), counted without building it: a name
// typed by a user may be of any length.
std::size_t utf8Bytes(const std::wstring& name) noexcept {
  std::size_t bytes = 0;
  for (const wchar_t c : name) {
    const auto code = static_cast<std::uint32_t>(c);
    // Each code unit counts by its value: 'a' takes 1, 'é' (0xE9) takes 2 and '€' (0x20AC) takes
    // 3, so "ab€" takes 5.
    bytes += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
  }
  return bytes;
}

std::string problemOf(const std::wstring& name, std::size_t longestBytes) {
  // Tested first, so the front() and back() calls below always have a character.
  if (name.empty()) return "the name is empty";
  if (utf8Bytes(name) > longestBytes)
    return "the name is longer than " + std::to_string(longestBytes) + " bytes in UTF-8, the most a name may take (" +
           std::to_string(longestBytes) + " letters from a to z or digits; other letters take 2 to 4 bytes each)";
  if (name.find_first_of(L"/\\") != std::wstring::npos) return "the name holds a path separator";
  // Any run of two dots is refused, "a..b" and "..." included, besides "." alone.
  if (name == L"." || name.find(L"..") != std::wstring::npos) return "the name holds \"..\" or is \".\"";
  for (wchar_t c : name)
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return "the name holds a control character";
  if (isBlankCharacter(name.front()) || isBlankCharacter(name.back())) return "the name starts or ends with a blank";
  return {};
}

std::wstring refusal(const std::wstring& name, const char* what, std::size_t longestBytes) {
  const std::string problem = problemOf(name, longestBytes);
  if (problem.empty()) return {};
  // Only the ASCII text around the name is converted; the name goes in as it stands.
  return fromUtf8(std::string("Invalid ") + what + " name '") + name + fromUtf8("': " + problem);
}

const std::wstring& checked(const std::wstring& name, const char* what, std::size_t longestBytes) {
  const std::wstring refused = refusal(name, what, longestBytes);
  // The returned reference is the caller's own argument, so it lives as long as that does.
  if (!refused.empty()) throw std::runtime_error(toUtf8(refused));
  return name;
}

}  // namespace

const std::wstring& checkStoreName(const std::wstring& name, const char* what) {
  return checked(name, what, kLongestFileNameBytes);
}

bool isValidStoreName(const std::wstring& name) noexcept {
  try {
    return problemOf(name, kLongestFileNameBytes).empty();
  } catch (const std::exception&) {
    return false;  // no memory for the sentence
  }
}

std::wstring storeNameRefusal(const std::wstring& name, const char* what) {
  return refusal(name, what, kLongestFileNameBytes);
}

const std::wstring& checkNewStoreName(const std::wstring& name, const char* what) {
  return checked(name, what, kMaxNewStoreNameBytes);
}

std::wstring newStoreNameRefusal(const std::wstring& name, const char* what) {
  return refusal(name, what, kMaxNewStoreNameBytes);
}

}  // namespace orvane
