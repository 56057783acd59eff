/*
 * Presents a cluster's stored classification results as the rows of the results list and turns the
 * list's context menu, double-clicks and the results' own properties requests into marking events
 * or opening the event properties dialog. The dialogs and the selection come through
 * ClusterResultsRowsHooks, which openClusterResultsRows fills with the real dialogs. Before
 * anything is marked or shown, the results are checked for having been replaced under the view,
 * and if so they are read again instead.
 */
#include "console/pages/results/cluster_results_rows.h"

#include "analysis/runs/cluster_results_object.h"
#include "console/pages/clusters/event_properties_dialog.h"
#include "console/pages/priors/priors_rows.h"
#include "console/pages/results/severity_dialog.h"
#include "platform/com/call_by_name.h"

namespace orvane {

ClusterResultsRows::ClusterResultsRows(std::shared_ptr<ClusterClassificationResults> results, QWidget* owner,
                                       ClusterResultsRowsHooks hooks)
    : results_(std::move(results)), owner_(owner), hooks_(std::move(hooks)) {
  // The opener captures this; the destructor clears it again, so the results never call into a
  // destroyed rows object.
  results_->setPropertiesOpener([this](std::int32_t row) { showProperties(row); });
}

ClusterResultsRows::~ClusterResultsRows() { results_->setPropertiesOpener({}); }

CEventPropsDlg_callback& ClusterResultsRows::chartFeeder() { return results_->openResults(); }

// Returns false when there is no menu; "Properties" is added as the default item.
bool ClusterResultsRows::onRightClick(const ComPtr<Dispatch>& menu) {
  if (!menu) return false;
  addMenuItem(*menu, L"Mark as Bad", kMarkAsBadCommand);
  addMenuItem(*menu, L"Mark as Good", kMarkAsGoodCommand);
  addMenuItem(*menu, L"Assign Severity Level...", kAssignSeverityCommand);
  callMethod(*menu, L"addSeparator");
  addMenuItem(*menu, L"Properties", kPropertiesCommand, true);
  return true;
}

void ClusterResultsRows::handleMenuCommand(std::int32_t command, std::int32_t row) {
  switch (command) {
    // Only "Mark as Bad" passes neverLessSevere as true; "Mark as Good" and a chosen severity do
    // not. Unknown commands do nothing.
    case kMarkAsGoodCommand:
      mark(row, {kGoodMembership, true});
      return;
    case kMarkAsBadCommand:
      mark(row, {kBadMembership, true}, true);
      return;
    case kAssignSeverityCommand: {
      // A cancelled dialog or one that gives no membership marks nothing.
      if (!hooks_.chooseSeverity) return;
      if (const std::optional<ChosenSeverity> chosen = hooks_.chooseSeverity(results_->thresholds(), owner_))
        mark(row, *chosen);
      return;
    }
    case kPropertiesCommand:
      showProperties(row);
      return;
    default:
      return;
  }
}

void ClusterResultsRows::onDblClick(std::int32_t row) { showProperties(row); }

// The selection wins over the clicked row, which is used only when nothing is selected and it lies
// in range: with no selection, row 5 of 10 marks {5}, while row -1 marks nothing.
void ClusterResultsRows::mark(std::int32_t row, const ChosenSeverity& chosen, bool neverLessSevere) {
  std::vector<std::int32_t> rows = hooks_.selectedRows ? hooks_.selectedRows() : std::vector<std::int32_t>{};
  if (rows.empty() && row >= 0 && row < rowCount()) rows.push_back(row);
  if (rows.empty()) return;
  ClusterClassificationResults::impl& results = results_->openResults();
  // The rows chosen are rows of the results the page shows; results of another run put in their
  // place meanwhile are read again, with their title, before anything is marked in them.
  if (results_->changedUnderView()) return results_->tellChanged();
  results.markEvents(rows, chosen.membership, chosen.retrain, neverLessSevere);
  refreshList();
}

// Out-of-range rows open nothing; the results' cursor and dialog row are set, and the follow hook
// is handed over, before the dialog opens.
void ClusterResultsRows::showProperties(std::int32_t row) {
  if (row < 0 || row >= rowCount()) return;
  ClusterClassificationResults::impl& results = results_->openResults();
  if (results_->changedUnderView()) return results_->tellChanged();
  results.moveTo(row);
  results.setDialogRow(row);
  results.setListFollower(hooks_.followRow);
  if (hooks_.followRow) hooks_.followRow(row, true);
  if (hooks_.showProperties) hooks_.showProperties(results, owner_);
}

std::optional<ChosenSeverity> chooseSeverityInDialog(const std::array<float, 3>& thresholds, QWidget* owner) {
  CAssignSeverityDlg dialog(thresholds, owner);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const std::optional<float> membership = dialog.membership();
  if (!membership) return std::nullopt;
  return ChosenSeverity{*membership, dialog.accountForRetraining()};
}

// No selectedRows or followRow hook is set here, so marking acts only on the clicked row and the
// list is not told of the dialog's row.
std::shared_ptr<ShownClusterResults> openClusterResultsRows(std::shared_ptr<ClusterClassificationResults> stored,
                                                            QWidget* owner) {
  ClusterResultsRowsHooks hooks;
  hooks.chooseSeverity = chooseSeverityInDialog;
  hooks.showProperties = [](ClusterClassificationResults::impl& results, QWidget* parent) {
    CEventPropsDlg dialog(results, false, parent);
    dialog.exec();
  };
  return std::make_shared<ClusterResultsRows>(std::move(stored), owner, std::move(hooks));
}

}  // namespace orvane
