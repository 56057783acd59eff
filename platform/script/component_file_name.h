// Which files the system binds code from: script component files, known by their extension. A
// family, report, list, results file or any other data file of the models folder is data,
// whatever document it holds, and is never bound as a component.
#pragma once

#include <string_view>

namespace orvane {

inline constexpr std::wstring_view kScriptComponentExtension = L".wsc";

// True when path ends in the component extension (ASCII letters in any case).
inline bool isScriptComponentFileName(std::wstring_view path) noexcept {
  const std::wstring_view ext = kScriptComponentExtension;
  if (path.size() <= ext.size()) return false;
  const std::wstring_view tail = path.substr(path.size() - ext.size());
  for (std::size_t i = 0; i < ext.size(); ++i) {
    wchar_t c = tail[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != ext[i]) return false;
  }
  const wchar_t before = path[path.size() - ext.size() - 1];
  return before != L'/';  // ".wsc" alone names no component
}

}  // namespace orvane
