/*
 * Defines two console scope nodes. DataSourceNode shows its page in a rich splitter result view
 * and lets its shared DataSourceController fill the control once the console hands it over.
 * BaselineSettingsNode holds child nodes and inserts them into the namespace on the first
 * successful expand. Each node reports a fixed node type and takes its display name from the page
 * strings.
 */
#include "console/pages/data_source_node.h"

#include "console/pages/data_source_strings.h"
#include "idl/orvane_gui.h"
#include "platform/com/guid.h"

namespace orvane {
namespace {

constexpr Guid kDataSourceNodeType = guid("5D03A0C6-9996-45BE-9489-EEBF723F1A31");
constexpr Guid kBaselineSettingsNodeType = guid("3158D8E7-EF4D-428C-BBBB-D5552B4B5F37");

}  // namespace

DataSourceNode::DataSourceNode(ModelFamily& family, ClassificationPtr report, bool forTraining)
    : controller_(std::make_shared<DataSourceController>(family, std::move(report), forTraining)) {}

std::wstring DataSourceNode::GetDisplayName(int) { return pageText(kStrDataSources); }

Guid DataSourceNode::GetNodeType() const { return kDataSourceNodeType; }

HRESULT DataSourceNode::GetResultViewType(std::wstring& viewType, long& options) {
  viewType = guidText(kRichSplitterClass.clsid);
  // A new control is created for this view, and OnInitOCX then populates that fresh control
  // through the controller.
  options = MMC_VIEW_OPTIONS_CREATENEW;
  return S_OK;
}

HRESULT DataSourceNode::OnInitOCX(const ComPtr<Dispatch>& control) {
  controller_->Populate(control);
  return S_OK;
}

BaselineSettingsNode::BaselineSettingsNode(ModelFamily& family, std::vector<std::shared_ptr<DelegationBase>> children)
    : DataSourceNodeHolder(family, nullptr, true) {
  for (auto& child : children) children_.append(*this, std::move(child));
}

HRESULT BaselineSettingsNode::OnExpand(IConsoleNameSpace2* nameSpace, IConsole2*, ScopeItem item) {
  if (!nameSpace) return E_POINTER;
  if (expanded_) return S_OK;
  const HRESULT hr = children_.insertAll(*nameSpace, item);
  // The flag is set only on success, so a failed insert is retried on the next expand, while any
  // expand after a success inserts nothing.
  if (SUCCEEDED(hr)) expanded_ = true;
  return hr;
}

std::wstring BaselineSettingsNode::GetDisplayName(int) { return pageText(kStrBaselineSettings); }

Guid BaselineSettingsNode::GetNodeType() const { return kBaselineSettingsNodeType; }

}  // namespace orvane
