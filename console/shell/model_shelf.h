// ModelShelf: where the root node gets its model types and the model tree of each type's
// folder. CatalogueModelShelf is the one in use: the model-type catalogue of the built-in model
// types folder and a folder-backed model tree per type (created with its folder when missing),
// with the types' analysis components installed in the models folder (builtin_schemas.h).
// Tests put a shelf of their own in its place.
//
// Errors: what the catalogue and the model tree throw (std::runtime_error with the system's
// text). GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analysis/store/model_tree.h"
#include "analysis/store/model_type_catalogue.h"

namespace orvane {

class ModelShelf {
 public:
  virtual ~ModelShelf() = default;
  virtual std::vector<ModelTypeDescriptor> modelTypes() const = 0;
  virtual std::shared_ptr<SimpleModelTree> openTypeFolder(const std::wstring& folder) const = 0;
  // Puts what the types' families need into the models folder before any tree is opened; a
  // text per thing that could not be put there.
  virtual std::vector<std::wstring> prepareModelsFolder(const std::wstring&) const { return {}; }
};

class CatalogueModelShelf : public ModelShelf {
 public:
  std::vector<ModelTypeDescriptor> modelTypes() const override;
  std::shared_ptr<SimpleModelTree> openTypeFolder(const std::wstring& folder) const override;
  std::vector<std::wstring> prepareModelsFolder(const std::wstring& modelsFolder) const override;
};

}  // namespace orvane
