/*
 * Builds the model-type list from the *.xml files of one folder, read in name order. Each root
 * element gives typeName, description and namePrefix, and the file's path is kept with them. A
 * file whose reading or name check throws a std::exception is skipped and recorded in problems_.
 */
#include "analysis/store/model_type_catalogue.h"

#include <algorithm>
#include <exception>

#include "analysis/base/diagnostic_log.h"
#include "analysis/store/settings_paths.h"
#include "analysis/store/store_names.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/path_utilities.h"
#include "platform/xml/xml_element.h"

namespace orvane {

ModelTypeCatalogue::ModelTypeCatalogue() : ModelTypeCatalogue(getBuiltinModelTypesFolder()) {}

ModelTypeCatalogue::ModelTypeCatalogue(const std::wstring& folder) {
  // A missing folder leaves both lists empty and records no problem.
  if (!directoryExists(folder)) return;
  std::vector<std::wstring> files;
  for (std::wstring& name : listFiles(folder))
    if (matchesWildcard(name, L"*.xml")) files.push_back(std::move(name));
  std::sort(files.begin(), files.end());
  for (const std::wstring& file : files) {
    const std::wstring path = concatPath(folder, file);
    try {
      const XmlDocument document(path, false, false, L"");
      const XmlElement root(document.documentElement());
      ModelTypeDescriptor type{root.attribute(L"typeName").getString(), root.attribute(L"description").getString(),
                               path, root.attribute(L"namePrefix").getString()};
      // Checked before push_back, so a rejected typeName never enters types_.
      checkStoreName(type.typeName, "model type");
      types_.push_back(std::move(type));
    } catch (const std::exception& e) {
      // One "<path>: <reason>" line per skipped file; the loop then goes on with the next file.
      problems_.push_back(path + L": " + fromUtf8(e.what()));
      debugLogText(L"Model types: skipped " + problems_.back());
    }
  }
}

}  // namespace orvane
