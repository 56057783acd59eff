/*
 * Implements the menu, double-click and marking logic of a cluster's results list. Every action
 * outside the rows goes through ClusterResultsListHooks, and each hook is checked for emptiness
 * before it is called. The constructor registers a properties opener on the shared results that
 * captures this list, and the destructor clears it again, so a properties request that arrives
 * after the list is gone does not reach it.
 */
#include "console/pages/cluster_results_list.h"

#include "analysis/runs/cluster_results_object.h"
#include "console/pages/priors_list_node.h"
#include "console/pages/severity_dialog.h"
#include "platform/com/call_by_name.h"

namespace orvane {

// Returns nothing both when the dialog is cancelled and when it is accepted without a membership.
// Otherwise it returns the membership together with the dialog's retraining flag.
std::optional<SeverityChoice> askSeverityWithDialog(QWidget* owner, const std::array<float, 3>& thresholds) {
  SeverityDialog dialog(thresholds, owner);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const std::optional<float> membership = dialog.membership();
  if (!membership) return std::nullopt;
  return SeverityChoice{*membership, dialog.accountForRetraining()};
}

ClusterResultsList::ClusterResultsList(std::shared_ptr<ClusterClassificationResults> results,
                                       ClusterResultsListHooks hooks)
    : results_(std::move(results)), hooks_(std::move(hooks)) {
  results_->setPropertiesOpener([this](std::int32_t row) { handleMenuCommand(kProperties, row); });
}

ClusterResultsList::~ClusterResultsList() { results_->setPropertiesOpener({}); }

bool ClusterResultsList::onRightClick(const ComPtr<Dispatch>& menu) {
  addMenuItem(*menu, L"Mark as Bad", kMarkAsBad);
  addMenuItem(*menu, L"Mark as Good", kMarkAsGood);
  addMenuItem(*menu, L"Assign Severity Level...", kAssignSeverity);
  callMethod(*menu, L"addSeparator");
  addMenuItem(*menu, L"Properties", kProperties, true);
  return true;
}

void ClusterResultsList::handleMenuCommand(std::int32_t command, std::int32_t row) {
  switch (command) {
    case kMarkAsGood:
      mark(row, kGoodMembership, true);
      return;
    case kMarkAsBad:
      mark(row, kBadMembership, true);
      return;
    case kAssignSeverity: {
      // A missing askSeverity hook behaves like Cancel, so nothing is marked.
      const std::optional<SeverityChoice> choice =
          hooks_.askSeverity ? hooks_.askSeverity(results_->thresholds()) : std::nullopt;
      if (choice) mark(row, choice->membership, choice->accountForRetraining);
      return;
    }
    case kProperties: {
      // A row outside 0 to rowCount() - 1 opens nothing. This matters because the opener
      // registered in the constructor passes rows that do not come from a click.
      if (row < 0 || row >= results_->rowCount()) return;
      ClusterClassificationResults::impl& results = results_->openResults();
      // The results are moved to the row and the dialog row is set before the dialog opens.
      // Registering followRow lets the dialog move the list's selection, and followRow(row, true)
      // selects the clicked row first.
      results.moveTo(row);
      results.setDialogRow(row);
      results.setListFollower(hooks_.followRow);
      if (hooks_.followRow) hooks_.followRow(row, true);
      if (hooks_.showProperties) hooks_.showProperties(results);
      return;
    }
    default:
      return;
  }
}

void ClusterResultsList::onDblClick(std::int32_t row) {
  if (row >= 0 && row < results_->rowCount()) handleMenuCommand(kProperties, row);
}

void ClusterResultsList::mark(std::int32_t row, float membership, bool retrain) {
  // With rows 2 and 5 selected and row 7 clicked, rows 2 and 5 are marked. With no selection, row
  // 7 alone is marked. With no selection and row -1, nothing is marked.
  std::vector<std::int32_t> rows = hooks_.selectedRows ? hooks_.selectedRows() : std::vector<std::int32_t>{};
  if (rows.empty() && row >= 0) rows.push_back(row);
  if (rows.empty()) return;
  results_->openResults().markEvents(rows, membership, retrain);
  if (hooks_.redraw) hooks_.redraw();
}

}  // namespace orvane
