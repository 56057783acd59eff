/*
 * Builds trained-data file paths from the model and family folders, after checking that the name
 * parts cannot leave the folder.
 */
#include "automation/trained_cluster_data.h"

#include <stdexcept>

#include "automation/model_family_access.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/path_utilities.h"

namespace orvane {
namespace {

// Rejects "..", both separators, control characters below 0x20 and DEL, and returns the text
// unchanged otherwise.
const std::wstring& checkedNamePart(const std::wstring& text) {
  bool bad = text.find(L"..") != std::wstring::npos;
  for (wchar_t c : text) bad = bad || c == L'/' || c == L'\\' || c < 0x20 || c == 0x7f;
  if (bad) throw std::runtime_error(toUtf8(L"Invalid name for a trained data file: '" + text + L"'"));
  return text;
}

}  // namespace

bool isWholeModelKey(const std::wstring& clusterKey) { return equalNoCase(clusterKey, kWholeModelKey); }

std::wstring trainedClusterDataPath(const std::wstring& modelFolder, const std::wstring& modelName,
                                    const std::wstring& clusterKey, const std::wstring& dataVariety) {
  const std::wstring name = checkedNamePart(dataVariety) + L"-" + checkedNamePart(clusterKey) + L".xmldata";
  // Only keys other than the whole-model key look up a model family, and that lookup can fail for
  // an unknown name.
  if (isWholeModelKey(clusterKey)) return concatPath(modelFolder, name);
  return concatPath(findModelFamily(modelName, modelFolder)->folderPath(), name);
}

}  // namespace orvane
