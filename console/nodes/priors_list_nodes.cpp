#include "console/nodes/priors_list_nodes.h"

#include "console/pages/common/column_widths.h"
#include "console/pages/common/page_numbers.h"
#include "console/shell/observer_objects.h"
#include "console/pages/common/property_access.h"
#include "idl/orvane_dotfield.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/variant_arrays.h"
#include "platform/ui/console_interfaces.h"
#include "platform/ui/control.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {

HRESULT PriorsListNode::GetResultViewType(std::wstring& viewType, long& options) {
  viewType = guidToBstr(kDotfieldViewClass.clsid);
  options = MMC_VIEW_OPTIONS_CREATENEW;
  return S_OK;
}

void PriorsListNode::refreshView() const {
  if (view_) callMethod(*view_, L"RefreshNow");
}

QWidget* PriorsListNode::viewWindow() const {
  Control* control = view_ ? controlOf(*view_) : nullptr;
  return control ? control->widget() : nullptr;
}

void PriorsListNode::setUpView(const ComPtr<Dispatch>& control, const std::vector<std::wstring>& headers,
                               const std::vector<std::wstring>& widths) {
  callMethod(*control, L"SetListEnable", {Variant(std::int32_t{1})});
  std::vector<Variant> widthValues;
  for (std::size_t i = 0; i < widths.size() && i < headers.size(); ++i)
    widthValues.emplace_back(fittedColumnWidth(parseWholeNumber(widths[i]).value_or(100), headers[i]));
  callMethod(*control, L"setColumnHeaders",
             {makeVariantArrayFromStrings(headers), makeVariantArray(std::move(widthValues))});
  view_ = control;
}

void PriorsListNode::setRows(std::shared_ptr<TabularRowSource> rows) {
  putProperty(*view_, L"dataSource", Variant::fromDispatch(createTabularDataSource(std::move(rows))));
}

std::weak_ptr<PriorsListNode> PriorsListNode::weakSelf() {
  return std::static_pointer_cast<PriorsListNode>(weak_from_this().lock());
}

QWidget* listOwner(const std::weak_ptr<PriorsListNode>& node) {
  const auto alive = node.lock();
  return alive ? alive->viewWindow() : nullptr;
}

void runListCommand(const std::weak_ptr<PriorsListNode>& node, const std::wstring& caption,
                    const std::function<void()>& command) {
  try {
    command();
  } catch (...) {
    reportError(listOwner(node), caption, std::current_exception());
  }
  if (const auto alive = node.lock()) alive->refreshView();
}

void addMenuItem(Dispatch& menu, const std::wstring& text, std::int32_t command, bool isDefault) {
  callMethod(menu, L"addItem", {Variant(text), Variant(command), Variant(std::int32_t{isDefault ? 1 : 0})});
}

}  // namespace orvane
