/*
 * Runs the "Clusters" page. The upper property list holds one check item per source column plus
 * the miscellaneous settings. The lower list shows distinct value combinations of the checked
 * columns, each of which can be ticked as a cluster. fillPage loads the saved clusterization into
 * both panes. The list pulls its rows through rowCount, fetchRow and isItemChecked, and pushes
 * ticks back through onCheckItem. OnBoolChanged and OnStringChanged react to property edits. Each
 * path that changes something ends in saveSettings, which rebuilds the whole clusterization from
 * the property items and checked_ and writes it to the family's configuration.
 */
#include "console/pages/clusters/clusterization_page.h"

#include <QWidget>

#include "analysis/datasource/data_source.h"
#include "analysis/datasource/source_factory.h"
#include "console/pages/clusters/cluster_strings.h"
#include "console/pages/common/page_items.h"
#include "console/pages/common/property_access.h"
#include "console/pages/common/proxy_callback.h"
#include "idl/orvane_dotfield.h"
#include "idl/orvane_gui.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/variant_arrays.h"
#include "platform/ui/control.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {
namespace {

using Page = ClusterizationController;

}  // namespace

ClusterizationController::ClusterizationController(ModelFamilyPtr family, ClusterEditing editing)
    : family_(std::move(family)), editing_(std::move(editing)) {}

void ClusterizationController::Populate(const ComPtr<Dispatch>& splitter) {
  splitter_ = splitter;
  // Any model already in the family makes the column items read-only for the rest of the page's
  // life.
  readOnly_ = !family_->isEmpty();
  putProperty(*splitter, L"lowerPaneCLSID", Variant(guidToBstr(kDotfieldViewClass.clsid)));
  list_ = dispatchOf(getProperty(*splitter, L"lowerControl"));
  callMethod(*list_, L"SetListEnable", {Variant(std::int32_t{1})});
  // The list's data source reaches the rows through a weak pointer, so it does not keep the page
  // alive. Because of shared_from_this, the controller must already be owned by a shared pointer
  // when Populate runs.
  const std::weak_ptr<TabularRowSource> rows = std::static_pointer_cast<Page>(shared_from_this());
  putProperty(*list_, L"dataSource", Variant::fromDispatch(createTabularDataSource(std::make_shared<ProxyCallback>(rows))));
  putProperty(*list_, L"checkboxes", Variant::fromBool(true));

  const ComPtr<Dispatch> decorator = dispatchOf(getProperty(*splitter, L"upperDecorator"));
  putProperty(*decorator, L"titleText",
              Variant(readOnly_ ? cluster_text::kReadOnlyTitle : cluster_text::kEditableTitle));
  putProperty(*splitter, L"upperPaneCLSID", Variant(guidToBstr(kPropertyListClass.clsid)));
  propertyList_ = dispatchOf(getProperty(*splitter, L"upperControl"));
  // list_ is set above first, because fillPage ends by writing headers to it and refreshing it.
  fillList(*propertyList_, [this](Dispatch& categories) { fillPage(categories); });
}

void ClusterizationController::fillPage(Dispatch& categories) {
  // categories_ must be set before checkedColumns and saveSettings, which look their items up in
  // it.
  categories_ = ComPtr<Dispatch>(&categories);
  ModelFamilyConfig& config = family_->configuration();
  DataSourceDescription description;
  sourceColumns_.clear();
  // If the data source cannot be loaded, sourceColumns_ stays empty and no column items are
  // listed.
  if (config.loadDataSourceFor(description, true).first) {
    const FieldDescriptors fields = getDataSourceFields(description);
    for (std::size_t i = 0; i < fields.size(); ++i) sourceColumns_.push_back(fields[i].name);
  }
  Clusterization settings;
  config.loadClusterization(settings);

  const ComPtr<Dispatch> columns = addCategory(*categories_, kColumnsCategory, cluster_text::kColumnsCategory);
  for (std::size_t i = 0; i < sourceColumns_.size(); ++i) {
    // Each column item's id is its index in sourceColumns_, well below the miscellaneous ids from
    // 10000 up. That is how OnBoolChanged tells the two kinds apart.
    const ComPtr<Dispatch> item =
        addTwoWayBool(*columns, static_cast<std::int32_t>(i), sourceColumns_[i],
                      settings.isClusterizationColumn(sourceColumns_[i]), cluster_text::kDoNotUse, cluster_text::kUse);
    putProperty(*item, L"isReadonly", Variant::fromBool(readOnly_));
  }

  const ComPtr<Dispatch> misc = addCategory(*categories_, kMiscCategory, cluster_text::kMiscCategory);
  addTwoWayBool(*misc, kIgnoreItem, cluster_text::kHowToTreat, settings.noMissedClusters, cluster_text::kProcess,
                cluster_text::kIgnore);
  addTwoWayBool(*misc, kMiscClusterItem, cluster_text::kPutIntoMisc, settings.createMiscCluster, cluster_text::kNo,
                cluster_text::kYes);
  // The miscellaneous cluster choice only matters when unchecked clusters are processed, and its
  // name only when that cluster is also wanted.
  enableBoolProperty(*misc, kMiscClusterItem, !settings.noMissedClusters);
  const ComPtr<Dispatch> name = addStringItem(
      *misc, kMiscNameItem, cluster_text::kMiscName,
      settings.miscClusterName.empty() ? std::wstring(cluster_text::kDefaultMiscName) : settings.miscClusterName);
  enableStringProperty(*misc, kMiscNameItem, !settings.noMissedClusters && settings.createMiscCluster);
  // An existing miscellaneous cluster's name is locked, since saving a new name would no longer
  // match the cluster.
  putProperty(*name, L"isReadonly", Variant::fromBool(family_->hasMiscCluster()));

  // This reads back the items just added, so the saved column choice and the list agree.
  clusterColumns_ = checkedColumns();
  checked_.clear();
  rows_.clear();
  wholeFamilyCluster_.clear();
  // With no clusterization columns and a trained family, the single row names the first model, or
  // the family's cluster name when the model has no display name.
  if (clusterColumns_.empty() && !family_->isEmpty()) {
    const ConcreteModel& cluster = **family_->modelsBegin();
    wholeFamilyCluster_ = cluster.displayName().empty() ? family_->clusterName(nullptr) : cluster.displayName();
  }
  showColumnHeaders();
  if (!clusterColumns_.empty()) {
    readRows();
    // A row is ticked when the saved clusters contain its exact value combination.
    for (std::size_t r = 0; r < rows_.size(); ++r)
      if (settings.containsCluster(*definitionOf(static_cast<std::int32_t>(r))))
        checked_.insert(static_cast<std::int32_t>(r));
  }
  callMethod(*list_, L"RefreshNow");
}

// For example, checked columns {Host, User} give headers "!", Host, User with widths 35, 150, 150.
// An unsplit trained family gives "!", Clusters. The "!" column only appears when there is
// something to tick.
void ClusterizationController::showColumnHeaders() {
  std::vector<std::wstring> names, widths;
  if (!clusterColumns_.empty() || !wholeFamilyCluster_.empty()) {
    names.push_back(cluster_text::kCheckColumn);
    widths.push_back(cluster_text::kCheckColumnWidth);
  }
  for (const std::wstring& column : clusterColumns_) {
    names.push_back(column);
    widths.push_back(cluster_text::kColumnWidth);
  }
  if (!wholeFamilyCluster_.empty()) {
    names.push_back(cluster_text::kClusters);
    widths.push_back(cluster_text::kColumnWidth);
  }
  callMethod(*list_, L"setColumnHeaders", {makeVariantArrayFromStrings(names), makeVariantArrayFromStrings(widths)});
}

void ClusterizationController::readRows() {
  rows_.clear();
  DataSourceDescription description;
  // Without a loadable source the list stays empty rather than failing.
  if (!family_->configuration().loadDataSourceFor(description, true).first) return;
  const std::shared_ptr<DataSource> source =
      openDistinctRows(description, clusterColumns_, nullptr, nullptr, nullptr, nullptr);
  if (!source) return;
  FieldDescriptors fields;
  source->fieldDescriptors(fields);
  std::vector<int> positions;
  for (const std::wstring& column : clusterColumns_) positions.push_back(fields.indexOf(column));
  // Distinct combinations are read until the source ends or kClustersPageRows rows are held;
  // anything past that is never listed.
  for (; !source->atEof() && static_cast<std::int64_t>(rows_.size()) < kClustersPageRows; source->moveNext(false)) {
    std::vector<Variant> row;
    // A checked column missing from the source's fields gives a null cell instead of a shifted
    // row.
    for (int position : positions) row.push_back(position < 0 ? Variant::null() : source->getValueAt(position));
    rows_.push_back(std::move(row));
  }
}

SingleClusterPtr ClusterizationController::definitionOf(std::int32_t row) const {
  auto definition = std::make_shared<SingleCluster>();
  // at() throws for a row that rows_ does not hold, and callers rely on rows coming from the same
  // rows_.
  const std::vector<Variant>& values = rows_.at(static_cast<std::size_t>(row));
  // Each checked column maps to that row's value in the same position; a short row just leaves
  // later columns out.
  for (std::size_t c = 0; c < clusterColumns_.size() && c < values.size(); ++c)
    definition->values[clusterColumns_[c]] = values[c];
  return definition;
}

std::vector<std::wstring> ClusterizationController::checkedColumns() const {
  std::vector<std::wstring> names;
  // Columns come back in source order, checked ones only, read from the live items and not from
  // saved settings.
  const ComPtr<Dispatch> columns = findCategory(*categories_, kColumnsCategory);
  for (std::size_t i = 0; i < sourceColumns_.size(); ++i)
    if (PropCategoryRef(columns)[static_cast<std::int32_t>(i)].getBool()) names.push_back(sourceColumns_[i]);
  return names;
}

std::int32_t ClusterizationController::rowCount() {
  // An unsplit family shows exactly one row, whatever rows_ holds.
  return wholeFamilyCluster_.empty() ? static_cast<std::int32_t>(rows_.size()) : 1;
}

void ClusterizationController::fetchRow(std::int32_t row, Variant& data) {
  // The first, empty cell sits under the "!" column; the values follow in checked column order.
  std::vector<Variant> cells{Variant()};
  if (!wholeFamilyCluster_.empty()) {
    cells.emplace_back(wholeFamilyCluster_);
    data = makeVariantArray(std::move(cells));
    return;
  }
  const std::vector<Variant>& values = rows_.at(static_cast<std::size_t>(row));
  cells.insert(cells.end(), values.begin(), values.end());
  data = makeVariantArray(std::move(cells));
}

void ClusterizationController::onCheckItem(std::int32_t row, bool checked) {
  if (row < 0 || row >= rowCount()) return;
  // The family's one cluster stays, ticked, as a row whose deletion is refused stays.
  if (!wholeFamilyCluster_.empty()) return;
  try {
    const SingleClusterPtr definition = definitionOf(row);
    if (checked) {
      // A cluster is only created when the family lacks that definition, so ticking a row twice
      // does not duplicate it.
      if (!family_->hasClusterWithDefinition(*definition)) editing_.create(definition, L"");
      checked_.insert(row);
    } else {
      const auto existing = family_->findClusterForDefinition(definition, L"");
      if (existing != family_->modelsEnd()) {
        // On No, the method returns before checked_ and the settings change, so the row stays
        // ticked and nothing is saved.
        if (!userAgreesToDelete((*existing)->displayName())) return;
        editing_.remove(definition, L"");
      }
      checked_.erase(row);
    }
    // The settings are saved after checked_ has its final state, because saveSettings rebuilds the
    // cluster list from it.
    saveSettings();
  } catch (...) {
    // The list calls back from its own event handling: nothing may escape into it.
    reportError(pageWindow(), cluster_text::kClusters, std::current_exception());
  }
}

bool ClusterizationController::OnBoolChanged(const ComPtr<Dispatch>& item) {
  const std::int32_t id = uniqueIdOf(*item);
  // The changed item's value is taken from the item itself, and the other miscellaneous value from
  // the category.
  const bool value = toInt32(getProperty(*item, L"value")) != 0;
  if (miscItem(id)) {
    const ComPtr<Dispatch> misc = findCategory(*categories_, kMiscCategory);
    const bool ignore = id == kIgnoreItem ? value : PropCategoryRef(misc)[kIgnoreItem].getBool();
    const bool intoMisc = id == kMiscClusterItem ? value : PropCategoryRef(misc)[kMiscClusterItem].getBool();
    const bool wanted = !ignore && intoMisc;
    // Without clusterization columns the family is not split: its one cluster, stored as the
    // miscellaneous one, holds all its data, and these settings neither make nor delete it.
    const bool split = !clusterColumns_.empty();
    // The miscellaneous cluster is about to go, so the user is asked first.
    if (split && !wanted && family_->hasMiscCluster() && !miscName().empty()) {
      if (!userAgreesToDelete((*family_->findClusterForDefinition(nullptr, miscName()))->displayName())) {
        // On No, the item is flipped back (1 becomes 0 and 0 becomes 1), and the method returns
        // without enabling, deleting or saving anything.
        putProperty(*item, L"value", Variant(std::int32_t{value ? 0 : 1}));
        return true;
      }
    }
    if (id == kIgnoreItem) enableBoolProperty(*misc, kMiscClusterItem, !ignore);
    // The name is editable only while the miscellaneous cluster is wanted: unchecked clusters are
    // processed and go into it.
    enableStringProperty(*misc, kMiscNameItem, wanted);
    // Creation and deletion happen only when the wanted state differs from what the family holds,
    // so repeating the same setting does nothing.
    if (split && !wanted && family_->hasMiscCluster()) deleteMiscCluster();
    if (split && wanted && !family_->hasMiscCluster()) createMiscCluster();
    // As when the page is filled: the name of an existing miscellaneous cluster is its own.
    putProperty(*findStringItem(*misc, kMiscNameItem), L"isReadonly", Variant::fromBool(family_->hasMiscCluster()));
    saveSettings();
    return true;
  }
  // A column item changed: the combinations are read again for the new column set, and every new
  // row is ticked.
  if (id >= 0 && id < static_cast<std::int32_t>(sourceColumns_.size())) {
    clusterColumns_ = checkedColumns();
    showColumnHeaders();
    checked_.clear();
    rows_.clear();
    if (!clusterColumns_.empty()) {
      readRows();
      for (std::int32_t r = 0; r < rowCount(); ++r) checked_.insert(r);
    }
    callMethod(*list_, L"RefreshNow");
  }
  saveSettings();
  // Column items and unknown ids return false; the miscellaneous branch above returns true.
  return false;
}

bool ClusterizationController::OnStringChanged(const ComPtr<Dispatch>&) {
  saveSettings();
  return false;
}

bool ClusterizationController::miscItem(std::int32_t id) const { return id == kIgnoreItem || id == kMiscClusterItem; }

std::wstring ClusterizationController::miscName() const {
  // The name is read from the item's current text, so it reflects an edit not yet saved elsewhere.
  return PropCategoryRef(findCategory(*categories_, kMiscCategory))[kMiscNameItem].getText();
}

bool ClusterizationController::userAgreesToDelete(const std::wstring& clusterName) const {
  return userDialogs().ask(pageWindow(), MessageIcon::Question, cluster_text::kDeleteClusterCaption,
                           cluster_text::withName(cluster_text::kDeleteClusterQuestion, clusterName),
                           QuestionButtons::YesNo) == Answer::Yes;
}

void ClusterizationController::deleteMiscCluster() {
  const std::wstring name = miscName();
  // An empty name means there is no miscellaneous cluster to address, so nothing is removed.
  if (!name.empty()) editing_.remove(nullptr, name);
}

void ClusterizationController::createMiscCluster() {
  const std::wstring name = miscName();
  // An empty name creates nothing.
  if (!name.empty()) editing_.create(nullptr, name);
}

// The whole clusterization is rebuilt from the page's current state on each call, not patched.
void ClusterizationController::saveSettings() {
  Clusterization settings;
  const PropCategoryRef misc(findCategory(*categories_, kMiscCategory));
  settings.noMissedClusters = misc[kIgnoreItem].getBool();
  settings.createMiscCluster = misc[kMiscClusterItem].getBool();
  settings.miscClusterName = misc[kMiscNameItem].getText();
  settings.columnNames = checkedColumns();
  // Row definitions are only saved when columns are checked; otherwise checked_ is ignored.
  if (!settings.columnNames.empty())
    for (std::int32_t row : checked_) settings.clusters.push_back(definitionOf(row));
  family_->configuration().saveClusterization(settings);
}

// Parent window for the page's questions and error reports; null when there is no splitter, no
// control or no widget.
QWidget* ClusterizationController::pageWindow() const {
  if (!splitter_) return nullptr;
  Control* control = controlOf(*splitter_);
  return control && control->widget() ? control->widget()->window() : nullptr;
}

}  // namespace orvane
