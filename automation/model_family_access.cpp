/*
 * Keeps one process-wide family opener and resolves a family by name and a cluster within it,
 * turning a null or empty lookup into std::runtime_error with a text naming what was sought. When
 * no opener is installed, lookups go to the model tree on disk.
 */
#include "automation/model_family_access.h"

#include <stdexcept>

#include "automation/model_tree_family_access.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

// A function-local static, so the opener exists on first use; an empty std::function here means
// none is installed.
ModelFamilyOpener& installedOpener() {
  static ModelFamilyOpener opener;
  return opener;
}

}  // namespace

ModelFamilyOpener setModelFamilyOpener(ModelFamilyOpener opener) {
  ModelFamilyOpener previous = std::move(installedOpener());
  installedOpener() = std::move(opener);
  return previous;
}

std::unique_ptr<ModelFamilyAccess> findModelFamily(const std::wstring& name, const std::wstring& modelFolder) {
  const ModelFamilyOpener& opener = installedOpener();
  std::unique_ptr<ModelFamilyAccess> family =
      opener ? opener(modelFolder, name) : openModelTreeFamily(modelFolder, name);
  if (!family) throw std::runtime_error(toUtf8(L"Model [" + name + L"] could not be found"));
  return family;
}

ClusterModelInfo findClusterModel(ModelFamilyAccess& family, const std::wstring& clusterGuid) {
  std::optional<ClusterModelInfo> cluster = family.findCluster(clusterGuid);
  if (!cluster)
    throw std::runtime_error(
        toUtf8(L"Cluster {" + clusterGuid + L"} could not be found in the model [" + family.name() + L"]"));
  return std::move(*cluster);
}

}  // namespace orvane
