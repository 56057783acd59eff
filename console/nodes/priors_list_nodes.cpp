/*
 * Implements the Priors list nodes. In OnInitOCX each kind calls setUpView, which enables the
 * control's list, sets headers and widths and keeps the control as view_. It then calls setRows,
 * which attaches a tabular data source built from its row callback. The rows get the node as a
 * weak PriorsListView, so they reach whichever view was set up last through refreshView and
 * viewWindow.
 */
#include "console/nodes/priors_list_nodes.h"

#include "console/nodes/page_node.h"
#include "console/pages/common/column_widths.h"
#include "console/pages/common/page_numbers.h"
#include "console/pages/common/severity_images.h"
#include "console/pages/model_shape/model_shape_strings.h"
#include "console/pages/priors/precedents_rows.h"
#include "console/pages/priors/rules_rows.h"
#include "console/shell/observer_objects.h"
#include "idl/orvane_dotfield.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/variant_arrays.h"
#include "platform/ui/control.h"

namespace orvane {
namespace {

constexpr Guid kRulesNodeType = guid("1B56922E-3FDC-4581-848A-A948A1F6FB6B");
constexpr Guid kPrecedentsNodeType = guid("53AA07CF-B673-4990-B6E5-10EDB8D734A6");
// Every precedent column starts from this width text; setUpView may still widen it to fit the
// header.
constexpr const wchar_t* kPrecedentColumnWidth = L"110";

}  // namespace

// A null family means the list shows whether or not the family has a training source.
HRESULT PriorsListNode::GetResultViewType(std::wstring& viewType, long& options) {
  return pageViewType(kDotfieldViewClass.clsid, nullptr, viewType, options);
}

void PriorsListNode::refreshView() const {
  // Does nothing until OnInitOCX has kept a view.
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
  // Widths are paired with headers up to the shorter list, and a text that does not parse as a
  // whole number counts as 100. For example, headers {A, B, C} with widths {"50", "x"} give two
  // widths, 50 and 100, each fitted to its header.
  for (std::size_t i = 0; i < widths.size() && i < headers.size(); ++i)
    widthValues.emplace_back(fittedColumnWidth(parseWholeNumber(widths[i]).value_or(100), headers[i]));
  callMethod(*control, L"setColumnHeaders",
             {makeVariantArrayFromStrings(headers), makeVariantArray(std::move(widthValues))});
  // Kept only after the headers are set, and it replaces any view kept earlier; setRows and
  // refreshView use it.
  view_ = control;
}

void PriorsListNode::setRows(std::shared_ptr<TabularRowSource> rows) {
  // Precondition: setUpView has run, since view_ is dereferenced here without a check.
  putProperty(*view_, L"dataSource", Variant::fromDispatch(createTabularDataSource(std::move(rows))));
}

std::weak_ptr<PriorsListView> PriorsListNode::weakSelf() {
  // weak_from_this locks to empty when no shared pointer owns the node, so the cast then yields an
  // empty weak pointer.
  return std::static_pointer_cast<PriorsListNode>(weak_from_this().lock());
}

// ---- "Rules" ----

std::wstring RulesNode::GetDisplayName(int) { return shapeText(kTextRules); }

Guid RulesNode::GetNodeType() const { return kRulesNodeType; }

HRESULT RulesNode::OnInitOCX(const ComPtr<Dispatch>& control) {
  setUpView(control, shapeTexts({kTextRuleName, kTextMembership, kTextPriority, kTextDisabledHeader, kTextDetails}),
            shapeTexts({kTextRuleNameWidth, kTextMembershipWidth, kTextPriorityWidth, kTextDisabledWidth,
                        kTextDetailsWidth}));
  // The rule rows read the family's configuration document, not the family itself.
  setRows(std::make_shared<RuleListCallback>(family().configuration().document(), weakSelf()));
  return S_OK;
}

// ---- "Reclassified Events" ----

std::wstring PrecedentsNode::GetDisplayName(int) { return shapeText(kTextReclassifiedEvents); }

Guid PrecedentsNode::GetNodeType() const { return kPrecedentsNodeType; }

HRESULT PrecedentsNode::OnInitOCX(const ComPtr<Dispatch>& control) {
  // Made before the headers because its columns supply the header names past the first two.
  auto rows = std::make_shared<PrecedentsListCallback>(family(), weakSelf());
  std::vector<std::wstring> headers;
  // An empty family gets no headers at all, so the widths list below is empty too.
  if (!family().isEmpty()) {
    headers = shapeTexts({kTextMembership, kTextClusterName});
    for (const ColumnDefinition& column : rows->columns()) headers.push_back(column.name);
  }
  // One width text per header, all the same.
  setUpView(control, headers, std::vector<std::wstring>(headers.size(), kPrecedentColumnWidth));
  images_ = severityImageList();
  // images_ keeps the list alive for the view made last, because the view only refers to it; each
  // OnInitOCX replaces it.
  putProperty(*control, L"imageList", Variant::fromDispatch(images_));
  setRows(std::move(rows));
  return S_OK;
}

}  // namespace orvane
