/*
 * Implements the data-source node and the Baseline Settings node built on it. DataSourceNode owns
 * a DataSourceController shown in a RichSplitter. BaselineSettingsNode wraps that node's
 * controller, together with a scheduling controller and an analysis-configuration controller, in
 * one DataAndAnalysisController, and uses it as its own page. Its callbacks train, edit filters
 * and edit list files in windows parented to that page. It inserts the given children once, and
 * forwards each cluster added or removed to the children that show clusters.
 */
#include "console/nodes/data_source_node.h"

#include "analysis/store/settings_paths.h"
#include "console/pages/common/module_strings.h"
#include "console/pages/filter/filter_editor_dialog.h"
#include "console/pages/baseline/list_file_editor.h"
#include "console/runs/schema_training.h"
#include "console/runs/training_with_progress.h"
#include "idl/orvane_gui.h"
#include "platform/com/guid.h"

namespace orvane {
namespace {

constexpr Guid kDataSourceNodeType = guid("5D03A0C6-9996-45BE-9489-EEBF723F1A31");
constexpr Guid kBaselineSettingsNodeType = guid("3158D8E7-EF4D-428C-BBBB-D5552B4B5F37");

}  // namespace

// The controller gets the family, the report and the training flag; the RichSplitter class is the
// control the console creates for the result view.
DataSourceNode::DataSourceNode(ModelFamily& family, ClassificationPtr report, bool forTraining)
    : PageNode(std::make_shared<DataSourceController>(family, std::move(report), forTraining), kRichSplitterClass.clsid) {}

std::wstring DataSourceNode::GetDisplayName(int) { return pageText(kStrDataSources); }

Guid DataSourceNode::GetNodeType() const { return kDataSourceNodeType; }

BaselineSettingsNode::BaselineSettingsNode(ModelFamilyPtr family, ClusterCreator createCluster,
                                           std::vector<std::shared_ptr<DelegationBase>> children)
    : DataSourceNodeHolder(*family, nullptr, true), createCluster_(std::move(createCluster)) {
  // Children are appended in the given order; they reach the console only when this node is first
  // expanded.
  for (auto& child : children) children_.append(*this, std::move(child));
  // The page's controllers live as long as this node, so they may call back into it.
  auto scheduling = std::make_shared<SchedulingController>(
      family,
      [this](ModelFamily& trained) { return trainWithProgress(page_->pageWindow(), trained, createCluster_); },
      [this](const std::wstring& text, const ModelColumns& columns,
             ModelFamilyConfig& config) -> std::optional<EventFilterClausePtr> {
        // editFilter works on a copy, so the caller's text stays as it was when editing is
        // cancelled; the edited text itself is not returned.
        std::wstring edited = text;
        EventFilterClausePtr filter;
        // A false result from editFilter (the user did not confirm) becomes nullopt, which tells
        // the scheduling controller that no filter was chosen.
        if (!editFilter(edited, filter, config, columns, nullptr, true, false, page_->pageWindow())) return std::nullopt;
        return filter;
      });
  auto analysis = std::make_shared<AnalysisConfigurationController>(
      family, getModelsFolder(), installedSchemaBinding(),
      [this](const ListFileEditing& list) { return editListFile(list, page_->pageWindow()); });
  // page_ is set last, but the lambdas above read it only when they run, which is after
  // construction; the data-source node from the base class already exists here, so its controller
  // can be shared.
  page_ = std::make_shared<DataAndAnalysisController>(dataSourceNode().pageController(), std::move(scheduling),
                                                      std::move(analysis));
}

// Replaces the holder's OnInitOCX, so the combined controller fills the control rather than the
// data-source node's page alone.
HRESULT BaselineSettingsNode::OnInitOCX(const ComPtr<Dispatch>& control) {
  page_->Populate(control);
  return S_OK;
}

HRESULT BaselineSettingsNode::OnExpand(IConsoleNameSpace2* nameSpace, IConsole2*, ScopeItem item) {
  if (!nameSpace) return E_POINTER;
  return expandOnce(children_, *nameSpace, item);
}

// Children that do not show clusters fail the dynamic_cast and are skipped; each one that does is
// told of the new cluster.
void BaselineSettingsNode::addClusterNode(const ConcreteModelPtr& model) {
  for (const auto& entry : children_.entries())
    if (auto* owner = dynamic_cast<ClusterNodeOwner*>(entry.node.get())) owner->addClusterNode(model);
}

void BaselineSettingsNode::removeClusterNode(const ConcreteModelPtr& model) {
  for (const auto& entry : children_.entries())
    if (auto* owner = dynamic_cast<ClusterNodeOwner*>(entry.node.get())) owner->removeClusterNode(model);
}

std::wstring BaselineSettingsNode::GetDisplayName(int) { return pageText(kStrBaselineSettings); }

Guid BaselineSettingsNode::GetNodeType() const { return kBaselineSettingsNodeType; }

}  // namespace orvane
