#include "analysis/base/text_utilities.h"

#include <locale.h>

#include <cerrno>
#include <cstdarg>
#include <cwchar>
#include <limits>
#include <stdexcept>

namespace orvane {

namespace {

// The system's formats follow the wide-printf conventions where %s is wide text; the C
// library reads %s as narrow text, which would be undefined with a wide argument. Conversions
// are rewritten so each argument is read as the type the format's author meant.
std::wstring toLibraryFormat(const wchar_t* format) {
  std::wstring out;
  for (const wchar_t* p = format; *p != L'\0';) {
    if (*p != L'%') {
      out.push_back(*p++);
      continue;
    }
    out.push_back(*p++);
    if (*p == L'%') {
      out.push_back(*p++);
      continue;
    }
    while (*p != L'\0' && std::wcschr(L"-+ #0'", *p) != nullptr) out.push_back(*p++);
    while (*p == L'*' || (*p >= L'0' && *p <= L'9')) out.push_back(*p++);
    if (*p == L'.') {
      out.push_back(*p++);
      while (*p == L'*' || (*p >= L'0' && *p <= L'9')) out.push_back(*p++);
    }
    enum { kDefault, kNarrow, kWide } size = kDefault;
    std::wstring length;
    for (;;) {
      if (*p == L'h') {
        size = kNarrow;
        length.push_back(*p++);
      } else if (*p == L'l' || *p == L'w') {
        size = kWide;
        length.push_back(L'l');
        ++p;
      } else if (std::wcsncmp(p, L"I64", 3) == 0) {
        length += L"ll";
        p += 3;
      } else if (std::wcsncmp(p, L"I32", 3) == 0) {
        p += 3;
      } else if (*p == L'I') {
        length.push_back(L'z');
        ++p;
      } else if (*p == L'L' || *p == L'j' || *p == L'z' || *p == L't') {
        length.push_back(*p++);
      } else {
        break;
      }
    }
    wchar_t conversion = *p;
    if (conversion == L'\0') break;
    ++p;
    if (conversion == L'S' || conversion == L'C') {
      conversion = static_cast<wchar_t>(conversion + (L's' - L'S'));
      size = size == kWide ? kWide : kNarrow;
    }
    if (conversion == L's' || conversion == L'c') {
      out += size == kNarrow ? L"" : L"l";
    } else {
      out += length;
    }
    out.push_back(conversion);
  }
  return out;
}

}  // namespace

namespace detail {

std::wstring formatStringRaw(const wchar_t* format, ...) {
  const std::wstring libraryFormat = toLibraryFormat(format == nullptr ? L"" : format);
  // A negative result means either "too small" or a conversion error, which no buffer size
  // cures; the growth stops at a bound so an error cannot loop for ever.
  constexpr std::size_t kLimit = std::size_t{1} << 26;
  std::wstring buffer(1024, L'\0');
  for (;;) {
    va_list args;
    va_start(args, format);
    errno = 0;
    // Numbers in the C locale's form ('.' before a fraction) on this thread, whatever locale the
    // host program took from the environment: the texts go to logs and files that are read back.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const locale_t previous = uselocale(cLocale);
    const int n = std::vswprintf(buffer.data(), buffer.size(), libraryFormat.c_str(), args);
    const int error = errno;
    uselocale(previous);
    va_end(args);
    if (n >= 0 && static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    // The C library tells an unconvertible argument (EILSEQ) from a full buffer, so that case
    // fails at once instead of growing the buffer to the bound first.
    if (error == EILSEQ || buffer.size() >= kLimit)
      throw std::runtime_error("The text cannot be formatted");
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace detail

std::wstring truncateWithSuffix(const std::wstring& text, int maxLength, const std::wstring& suffix) {
  if (maxLength <= 0) return {};
  const auto max = static_cast<std::size_t>(maxLength);
  if (text.size() <= max) return text;
  if (suffix.size() >= max) return suffix.substr(0, max);
  return text.substr(0, max - suffix.size()) + suffix;
}

std::wstring replaceCharacter(std::wstring_view text, wchar_t c, std::wstring_view replacement) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t x : text) {
    if (x == c) {
      out.append(replacement);
    } else {
      out.push_back(x);
    }
  }
  return out;
}

std::wstring rangeToWString(const wchar_t* first, const wchar_t* last) {
  if (first == nullptr || last <= first) return {};
  return std::wstring(first, last);
}

bool isNonEmpty(const wchar_t* text) noexcept { return text != nullptr && text[0] != L'\0'; }

const wchar_t* findCharNoCase(const wchar_t* text, wchar_t c) noexcept {
  if (text == nullptr) return nullptr;
  const wchar_t folded = foldCase(c);
  for (; *text != L'\0'; ++text) {
    if (foldCase(*text) == folded) return text;
  }
  return nullptr;
}

const wchar_t* findSubstringNoCase(const wchar_t* first, const wchar_t* last,
                                   const wchar_t* pattern) noexcept {
  if (first == nullptr || pattern == nullptr || pattern[0] == L'\0' || last <= first) return nullptr;
  const std::wstring_view needle(pattern);
  const auto length = static_cast<std::size_t>(last - first);
  if (needle.size() > length) return nullptr;
  for (std::size_t i = 0; i + needle.size() <= length; ++i) {
    if (compareNoCase(std::wstring_view(first + i, needle.size()), needle) == 0) return first + i;
  }
  return nullptr;
}

float meanOfValues(const std::vector<float>& values) noexcept {
  if (values.empty()) return std::numeric_limits<float>::quiet_NaN();
  double sum = 0.0;
  for (float v : values) sum += v;
  return static_cast<float>(sum / static_cast<double>(values.size()));
}

}  // namespace orvane
