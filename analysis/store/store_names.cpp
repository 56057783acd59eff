#include "analysis/store/store_names.h"

#include <cwctype>
#include <stdexcept>

#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

const char* problemOf(const std::wstring& name) noexcept {
  if (name.empty()) return "the name is empty";
  if (name.size() > kMaxStoreNameLength) return "the name is longer than 120 characters";
  if (name.find_first_of(L"/\\") != std::wstring::npos) return "the name holds a path separator";
  if (name == L"." || name.find(L"..") != std::wstring::npos) return "the name holds \"..\" or is \".\"";
  for (wchar_t c : name)
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return "the name holds a control character";
  if (std::iswspace(name.front()) || std::iswspace(name.back())) return "the name starts or ends with a blank";
  return nullptr;
}

}  // namespace

const std::wstring& checkStoreName(const std::wstring& name, const char* what) {
  const std::wstring refusal = storeNameRefusal(name, what);
  if (!refusal.empty()) throw std::runtime_error(toUtf8(refusal));
  return name;
}

bool isValidStoreName(const std::wstring& name) noexcept { return problemOf(name) == nullptr; }

std::wstring storeNameRefusal(const std::wstring& name, const char* what) {
  const char* problem = problemOf(name);
  if (!problem) return {};
  return fromUtf8(std::string("Invalid ") + what + " name '") + name + fromUtf8(std::string("': ") + problem);
}

}  // namespace orvane
