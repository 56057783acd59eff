/*
 * Scope node for one cluster of a report, together with the console's callbacks for its results
 * page. The node's page is a ClassifResultsController over the report and model. Hiding the node
 * lets the base class hide the page first and then releases the results. consoleResultsServices
 * fills the callbacks that controller uses: opening stored rows, classifying behind a progress
 * window, and editing filters.
 */
#include "console/nodes/concrete_model_node.h"

#include "analysis/base/diagnostic_log.h"
#include "console/pages/results/cluster_results_rows.h"
#include "console/pages/filter/filter_editor_dialog.h"
#include "console/runs/classification_with_progress.h"
#include "idl/orvane_gui.h"
#include "platform/com/guid.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

constexpr Guid kConcreteModelNodeType = guid("D6E68165-8D48-4F51-8F22-960A637045BE");

}  // namespace

ConcreteModelNode::ConcreteModelNode(ClassificationPtr report, ConcreteModelPtr model, ClassifResultsServices services)
    : PageNode(std::make_shared<ClassifResultsController>(std::move(report), model, std::move(services)),
               kRichSplitterClass.clsid),
      model_(std::move(model)) {}

std::wstring ConcreteModelNode::GetDisplayName(int) { return model_->displayName(); }

Guid ConcreteModelNode::GetNodeType() const { return kConcreteModelNodeType; }

HRESULT ConcreteModelNode::OnShow(IConsole2* console, bool show, ScopeItem item) {
  // The base OnShow runs first, and its HRESULT is returned whether or not releasing the results
  // succeeds.
  const HRESULT result = PageNode::OnShow(console, show, item);
  if (!show) {
    try {
      // Only std::exception is caught here; anything else propagates to the caller.
      pageController()->ReleaseResults();
    } catch (const std::exception& error) {
      // Hiding goes on: the view is destroyed whether its chart views could be saved or not. The
      // user can do nothing about it, so it goes to the diagnostic log, not the terminal.
      debugLogStamped(L"Chart views of a cluster's results not saved: " + fromUtf8(error.what()) + L"\n");
    }
  }
  return result;
}

ClassifResultsServices consoleResultsServices() {
  ClassifResultsServices services;
  services.openResults = openClusterResultsRows;
  // classify forwards to classifyWithProgress with the owner window, report and model.
  services.classify = [](QWidget* owner, Classification& report, ConcreteModel& model) {
    return classifyWithProgress(owner, report, model);
  };
  services.editFilters = [](const std::wstring& text, const ModelColumns& columns, ModelFamilyConfig& config,
                            const Classification& report, QWidget* owner) -> std::optional<EventFilterClausePtr> {
    // The editor works on a copy of text, and the edited text is discarded. A false return from
    // editFilter yields nullopt; otherwise the resulting filter is returned.
    std::wstring edited = text;
    EventFilterClausePtr filter;
    if (!editFilter(edited, filter, config, columns, &report, true, false, owner)) return std::nullopt;
    return filter;
  };
  return services;
}

}  // namespace orvane
