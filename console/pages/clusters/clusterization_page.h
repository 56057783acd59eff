// ClusterizationController: the "Clusters" page. The upper pane lists the training source's
// columns (each used for clusterization or not) and the miscellaneous cluster's settings; the
// lower list shows the distinct value combinations of the clusterization columns, at most
// kClustersPageRows of them, one check box each: a ticked row is a cluster of the family.
// Every change is saved into the family's clusterization at once.
//
// Clusters are made and deleted through ClusterEditing (the family's scope node, so that the
// tree follows). Deleting a cluster drops its model, its files and its results, so the page
// asks first; on No the row stays ticked and the setting as it was.
//
// Once the family holds clusters, the column items are read-only; rows and the miscellaneous
// items stay editable. A family without clusterization columns is not split: its one cluster
// (stored as the miscellaneous one) is listed alone, ticked, and neither a row nor the
// miscellaneous items make or delete it. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analysis/store/model_tree.h"
#include "console/pages/common/abstract_controller.h"
#include "console/runs/cluster_generation.h"

class QWidget;

namespace orvane {

// Deletes the cluster of the definition (the miscellaneous one, named miscName, when it is
// empty); nothing happens when the family has none.
using ClusterDeleter = std::function<void(const SingleClusterPtr& definition, const std::wstring& miscName)>;

struct ClusterEditing {
  ClusterCreator create;
  ClusterDeleter remove;
};

class ClusterizationController final : public AbstractController, public TabularRowSource {
 public:
  static constexpr std::int32_t kColumnsCategory = 0;
  static constexpr std::int32_t kMiscCategory = 1;
  static constexpr std::int32_t kIgnoreItem = 10000;
  static constexpr std::int32_t kMiscClusterItem = 10001;
  static constexpr std::int32_t kMiscNameItem = 10002;

  ClusterizationController(ModelFamilyPtr family, ClusterEditing editing);

  // Fills the splitter: the settings above, the combinations below.
  void Populate(const ComPtr<Dispatch>& splitter) override;
  // A column switched: the rows are read again and all ticked. A miscellaneous item: the
  // miscellaneous cluster is made or (after the question) deleted; true.
  bool OnBoolChanged(const ComPtr<Dispatch>& item) override;
  bool OnStringChanged(const ComPtr<Dispatch>& item) override;

  std::int32_t rowCount() override;
  // An empty cell under "!", then the row's values (the one cluster's name).
  void fetchRow(std::int32_t row, Variant& data) override;
  void cacheHint(std::int32_t, std::int32_t) override {}
  bool isItemChecked(std::int32_t row) override { return !wholeFamilyCluster_.empty() || checked_.count(row) != 0; }
  // Ticked: the row's cluster is made unless the family has it. Unticked: its cluster is
  // deleted when the user agrees. Then the settings are saved.
  void onCheckItem(std::int32_t row, bool checked) override;

  const ComPtr<Dispatch>& propertyList() const noexcept { return propertyList_; }
  const ComPtr<Dispatch>& list() const noexcept { return list_; }
  bool readOnly() const noexcept { return readOnly_; }

 private:
  void fillPage(Dispatch& categories);
  void showColumnHeaders();
  void readRows();
  SingleClusterPtr definitionOf(std::int32_t row) const;
  std::vector<std::wstring> checkedColumns() const;
  bool miscItem(std::int32_t id) const;
  std::wstring miscName() const;
  // Asks before a cluster goes; true when the user agrees.
  bool userAgreesToDelete(const std::wstring& clusterName) const;
  void deleteMiscCluster();
  void createMiscCluster();
  void saveSettings();
  QWidget* pageWindow() const;

  ModelFamilyPtr family_;
  ClusterEditing editing_;
  ComPtr<Dispatch> splitter_;
  ComPtr<Dispatch> propertyList_;
  ComPtr<Dispatch> categories_;
  ComPtr<Dispatch> list_;
  std::vector<std::wstring> sourceColumns_;
  std::vector<std::wstring> clusterColumns_;
  std::vector<std::vector<Variant>> rows_;
  std::set<std::int32_t> checked_;
  // The name of the family's one cluster while it is not split; empty otherwise.
  std::wstring wholeFamilyCluster_;
  bool readOnly_ = false;
};

}  // namespace orvane
