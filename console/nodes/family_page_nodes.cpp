#include "console/nodes/family_page_nodes.h"

#include "console/pages/common/training_source.h"
#include "console/pages/common/property_access.h"
#include "platform/ui/console_interfaces.h"

namespace orvane {

HRESULT FamilyPageNode::GetResultViewType(std::wstring& viewType, long& options) {
  if (identity_.needsTrainingSource) return sourcePageViewType(*family_, identity_.control, viewType, options);
  viewType = guidToBstr(identity_.control);
  options = MMC_VIEW_OPTIONS_CREATENEW;
  return S_OK;
}

HRESULT FamilyPageNode::OnInitOCX(const ComPtr<Dispatch>& control) {
  controller_->Populate(control);
  return S_OK;
}

}  // namespace orvane
