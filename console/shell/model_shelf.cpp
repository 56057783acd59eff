/*
 * Supplies the catalogue's model types, a file-system model tree per folder, and the installation
 * of the built-in schemas into the models folder.
 */
#include "console/shell/model_shelf.h"

#include "analysis/store/builtin_schemas.h"
#include "analysis/store/file_system_model_tree.h"
#include "analysis/store/settings_paths.h"

namespace orvane {

std::vector<ModelTypeDescriptor> CatalogueModelShelf::modelTypes() const {
  const ModelTypeCatalogue catalogue;
  return {catalogue.begin(), catalogue.end()};
}

std::shared_ptr<SimpleModelTree> CatalogueModelShelf::openTypeFolder(const std::wstring& folder) const {
  // A new tree object is made on each call; nothing is cached.
  return std::make_shared<FileSystemSimpleModelTree>(folder);
}

std::vector<std::wstring> CatalogueModelShelf::prepareModelsFolder(const std::wstring& modelsFolder) const {
  return installBuiltinSchemas(getBuiltinModelTypesFolder(), modelsFolder);
}

}  // namespace orvane
