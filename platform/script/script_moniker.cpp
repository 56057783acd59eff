#include "platform/script/script_moniker.h"

#include <filesystem>
#include <optional>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"
#include "platform/script/component_file_name.h"
#include "platform/script/wsc_file.h"
#include "platform/win32/path_below_folder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr std::wstring_view kPrefix = L"script:";

}  // namespace

std::wstring scriptMonikerPath(const std::wstring& displayName) {
  if (displayName.size() <= kPrefix.size() ||
      compareTextNoCase(std::wstring_view(displayName).substr(0, kPrefix.size()), kPrefix) != 0)
    throw ComError(MK_E_SYNTAX, L"'" + displayName + L"' is not a script component moniker (\"script:\" and a path).",
                   kScriptComponentSource);
  return displayName.substr(kPrefix.size());
}

std::wstring resolveScriptMoniker(const std::wstring& displayName, const std::vector<std::wstring>& allowedRoots) {
  const std::wstring path = scriptMonikerPath(displayName);
  std::error_code ec;
  const fs::path real = fs::canonical(fs::path(toUtf8(path)), ec);
  if (ec || !fs::is_regular_file(real, ec))
    throw ComError(MK_E_CANTOPENFILE, L"The script component '" + path + L"' does not exist.", kScriptComponentSource);
  // Judged on the file itself, after links: a link named like a component that leads to a
  // family file is still a family file.
  if (!isScriptComponentFileName(fromUtf8(real.string())))
    throw ComError(E_ACCESSDENIED,
                   L"'" + path + L"' is not a script component file (" + std::wstring(kScriptComponentExtension) +
                       L"): only component files are run, never data files.",
                   kScriptComponentSource);
  // Judged on the path as named: the links of the roots' trees are their own, and a path that
  // climbs with ".." or comes in through a link from elsewhere is outside.
  for (const std::wstring& root : allowedRoots) {
    if (root.empty()) continue;
    const std::optional<fs::path> below = pathBelowFolder(fs::path(toUtf8(path)), fs::path(toUtf8(root)));
    if (below && !below->empty()) return fromUtf8(real.string());
  }
  throw ComError(E_ACCESSDENIED,
                 L"The script component '" + path +
                     L"' lies outside the models folder and the built-in model types: it is not run.",
                 kScriptComponentSource);
}

}  // namespace orvane
