/*
 * Creates folder trees, matches file names against case-insensitive '*'/'?' wildcards, deletes the
 * matching files of a folder, and turns file URLs into paths. deleteMatchingFiles applies
 * matchesWildcard to each name of listFiles, and fileUrlToPath decodes percent escapes as UTF-8.
 */
#include "platform/win32/path_utilities.h"

#include <stdexcept>
#include <string>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"

namespace orvane {

void createDirectoryTree(const std::wstring& folder) {
  if (folder.empty() || directoryExists(folder)) return;
  // "a/b/" names the folder "a/b".
  if (folder.size() > 1 && folder.back() == L'/') {
    std::wstring trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == L'/') trimmed.pop_back();
    return createDirectoryTree(trimmed);
  }
  const std::wstring parent = parentFolder(folder);
  // Parents are made first, from the top down. The recursion ends at "/", whose parent is itself,
  // or at "" for a relative bare name, which returns at once.
  if (parent != folder) createDirectoryTree(parent);
  createDirectory(folder);
}

namespace {

bool matchesPattern(std::wstring_view name, std::wstring_view pattern) {
  // Greedy matching with one backtrack point: the last '*' seen absorbs one more character
  // whenever the rest fails, which is enough because '*' matches any run.
  std::size_t n = 0, p = 0;
  std::size_t starP = std::wstring_view::npos, starN = 0;
  while (n < name.size()) {
    // A literal or '?' match is tried before '*', and letters compare through foldCase. Example
    // "abXcd" against "a*cd": after 'a', '*' is noted at n=1, then 'c' fails on 'b' and on 'X',
    // each time moving starN on, until n=3 lets "cd" match.
    if (p < pattern.size() && (pattern[p] == L'?' || foldCase(pattern[p]) == foldCase(name[n]))) {
      ++n, ++p;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      starP = p++;
      starN = n;
    } else if (starP != std::wstring_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

}  // namespace

bool matchesWildcard(const std::wstring& name, const std::wstring& pattern) {
  if (matchesPattern(name, pattern)) return true;
  const std::wstring_view view(pattern);
  // This keeps the Win32 rule that "name.*" also matches a name with no dot: "log.*" matches "log"
  // by matching "log" against "log".
  return view.size() >= 2 && view.substr(view.size() - 2) == L".*" && name.find(L'.') == std::wstring::npos &&
         matchesPattern(name, view.substr(0, view.size() - 2));
}

void deleteMatchingFiles(const std::wstring& folder, const std::wstring& pattern) {
  // A '/' would let the pattern reach outside folder's own names, so it is refused before anything
  // is listed.
  if (pattern.find(L'/') != std::wstring::npos) {
    throw std::runtime_error("The file pattern '" + toUtf8(pattern) + "' must not contain '/'");
  }
  for (const std::wstring& name : listFiles(folder)) {
    if (matchesWildcard(name, pattern)) deleteFile(concatPath(folder, name));
  }
}

namespace {

int hexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

}  // namespace

std::wstring fileUrlToPath(const std::wstring& url) {
  std::wstring_view rest = url;
  constexpr std::wstring_view kPrefix = L"file://";
  if (rest.size() >= kPrefix.size() && equalNoCase(rest.substr(0, kPrefix.size()), kPrefix)) {
    rest.remove_prefix(kPrefix.size());
  }
  // The query and fragment are cut off before decoding and put back undecoded at the end.
  const std::size_t extra = rest.find_first_of(L"?#");
  const std::wstring_view escaped = rest.substr(0, extra);
  // Escapes stand for UTF-8 bytes; runs of them are collected and decoded together so a
  // character written as several escapes comes out whole.
  std::wstring out;
  std::string bytes;
  auto flush = [&] {
    out += fromUtf8(bytes);
    bytes.clear();
  };
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    // A '%' needs two hex digits after it. Otherwise it is copied as a literal character, and the
    // bytes collected so far are flushed first.
    if (escaped[i] == L'%' && i + 2 < escaped.size()) {
      const int hi = hexValue(escaped[i + 1]);
      const int lo = hexValue(escaped[i + 2]);
      if (hi >= 0 && lo >= 0) {
        const char byte = static_cast<char>(hi * 16 + lo);
        // A NUL byte would cut the path short in any C-string call later on, so it is refused.
        if (byte == '\0') {
          throw ComError(E_INVALIDARG, L"The file URL holds an escaped NUL character");
        }
        bytes.push_back(byte);
        i += 2;
        continue;
      }
    }
    flush();
    out.push_back(escaped[i]);
  }
  flush();
  if (extra != std::wstring_view::npos) out.append(rest.substr(extra));
  return out;
}

}  // namespace orvane
