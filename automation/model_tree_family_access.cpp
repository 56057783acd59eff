/*
 * Adapts the on-disk model tree to ModelFamilyAccess. openModelTreeFamily opens a
 * FileSystemSimpleModelTree for the folder and scans its families for a case-insensitive name
 * match. It hands the tree and the matched family to a TreeFamilyAccess, which owns the tree for
 * its own lifetime. Column and settings loads read the family configuration's document.
 * openTrainingSource combines the cluster, date and traffic filters, adds an optional ordering,
 * and asks the source factory. A process-wide set records which folder texts have already been
 * repaired.
 */
#include "automation/model_tree_family_access.h"

#include <mutex>
#include <set>

#include "analysis/base/time_period.h"
#include "analysis/datasource/ado_provider_syntax.h"
#include "analysis/datasource/source_factory.h"
#include "analysis/filter/time_window_filter.h"
#include "analysis/store/file_system_model_tree.h"
#include "platform/oleaut/text_case.h"

namespace orvane {
namespace {

// A script looks families up again and again; what a crash left is repaired by the first
// lookup of each folder in the process, as a start does, and the later ones only read.
FileSystemSimpleModelTree::Repair repairOnFirstOpen(const std::wstring& modelFolder) {
  static std::mutex mutex;
  static std::set<std::wstring> repaired;
  // The set is shared by every thread of the process, so it is read and written only under the
  // mutex.
  const std::lock_guard lock(mutex);
  // insert().second is true only the first time a folder text is seen, so just that call repairs;
  // folder texts are compared exactly, so two spellings of one folder each count as new.
  return repaired.insert(modelFolder).second ? FileSystemSimpleModelTree::Repair::AtOpen
                                             : FileSystemSimpleModelTree::Repair::None;
}

class TreeFamilyAccess final : public ModelFamilyAccess {
 public:
  TreeFamilyAccess(std::unique_ptr<SimpleModelTree> tree, ModelFamilyPtr family)
      : tree_(std::move(tree)), family_(std::move(family)) {}

  std::wstring name() const override { return family_->name(); }
  std::wstring folderPath() const override { return family_->folderPath(); }
  void loadModelColumns(ModelColumns& columns) override {
    family_->configuration().document()->loadModelColumns(columns);
  }
  void loadTrainingSettings(TrainingSettings& settings) override {
    family_->configuration().document()->loadTrainingSettings(settings);
  }

  std::optional<ClusterModelInfo> findCluster(const std::wstring& clusterGuid) override {
    const auto found = family_->findClusterByName(clusterGuid);
    if (found == family_->modelsEnd()) return std::nullopt;
    // The cluster's model pointer is copied into info; columns and sequence start at their
    // defaults and are filled from the cluster's own serializer.
    ClusterModelInfo info{*found, {}, {}};
    (*found)->serializer().loadModelColumns(info.columns);
    (*found)->serializer().loadSequenceSettings(info.sequence);
    return info;
  }

  std::shared_ptr<DataSource> openTrainingSource(const std::optional<std::wstring>& clusterGuid) override {
    ModelFamilyConfig& config = family_->configuration();
    DataSourceDescription description;
    // A false first member means the family has no training description, which is answered with
    // null rather than an error.
    if (!config.loadDataSourceFor(description, true).first) return nullptr;

    EventFilterClausePtr clusterFilter;
    std::optional<ClusterModelInfo> cluster;
    if (clusterGuid) {
      // An unknown GUID throws here, before dates or traffic settings are read.
      cluster = findClusterModel(*this, *clusterGuid);
      clusterFilter = cluster->model->isMiscCluster() ? family_->buildMiscClusterFilter()
                                                       : cluster->model->singleCluster()->buildFilter();
    }
    TimePeriod period;
    std::wstring dateColumn;
    config.loadTrainingDates(period, dateColumn);
    TrafficTypeConfig traffic;
    config.loadTrafficTypeConfig(traffic);
    const EventFilterClausePtr filter =
        andCombineFilters(andCombineFilters(clusterFilter, createFilter(period, dateColumn)), traffic.buildFilter());

    std::vector<OrderItem> order;
    const bool ordered = cluster && cluster->sequence.useDataSorting;
    // Only a named cluster whose sequence settings sort the data is ordered: grouping columns
    // first, then the time column when it has one, both ascending.
    if (ordered) {
      appendOrderByColumns(order, cluster->sequence.groupingColumns, true);
      if (!cluster->sequence.timeColumnName.empty()) appendOrderByColumns(order, {cluster->sequence.timeColumnName}, true);
    }
    // A null order pointer leaves the source unordered; order lives until the factory call
    // returns.
    return openDataSource(description, nullptr, nullptr, filter, ordered ? &order : nullptr, 0);
  }

 private:
  std::unique_ptr<SimpleModelTree> tree_;  // keeps the family's tree as long as the family is used
  ModelFamilyPtr family_;
};

}  // namespace

std::unique_ptr<ModelFamilyAccess> openModelTreeFamily(const std::wstring& modelFolder, const std::wstring& name) {
  auto tree = std::make_unique<FileSystemSimpleModelTree>(modelFolder, repairOnFirstOpen(modelFolder));
  for (auto& [familyName, family] : *tree) {
    if (!equalNoCase(familyName, name)) continue;
    // The family is copied out of the binding before tree is moved into the access object that
    // keeps it.
    ModelFamilyPtr found = family;
    return std::make_unique<TreeFamilyAccess>(std::move(tree), std::move(found));
  }
  // No name matched: the tree is destroyed on return, and findModelFamily turns the null into its
  // error.
  return nullptr;
}

}  // namespace orvane
