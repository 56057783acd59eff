/*
 * Implements the rows that a results view shows over a cluster's stored results. Each of the three
 * context-menu commands becomes a membership and a retraining flag, which are then written for the
 * clicked row alone before the list is refreshed. The charts are fed by the results object itself.
 * openClusterResultsRows builds the rows with the severity dialog as the chooser.
 */
#include "console/pages/cluster_results_rows.h"

#include "analysis/runs/cluster_results_object.h"
#include "console/pages/severity_dialog.h"
#include "platform/com/call_by_name.h"

namespace orvane {
namespace {

// These hold the same values as ClusterResultsList's kBadMembership and kGoodMembership, but they
// are kept separately, so a change to one pair does not change the other.
constexpr float kBadMembership = 0.01f;
constexpr float kGoodMembership = 0.95f;

void addMenuItem(Dispatch& menu, const wchar_t* name, std::int32_t command) {
  // Each item is added with the name, its command and a third argument that is always 0.
  callMethod(menu, L"addItem", {Variant(name), Variant(command), Variant(std::int32_t{0})});
}

}  // namespace

ClusterResultsRows::ClusterResultsRows(std::shared_ptr<ClusterClassificationResults> results, QWidget* owner,
                                       SeverityChooser chooseSeverity)
    : results_(std::move(results)), owner_(owner), chooseSeverity_(std::move(chooseSeverity)) {}

// Each call opens the results object again and returns it as the charts' feeder.
CEventPropsDlg_callback& ClusterResultsRows::chartFeeder() { return results_->openResults(); }

bool ClusterResultsRows::onRightClick(const ComPtr<Dispatch>& menu) {
  if (!menu) return false;
  addMenuItem(*menu, L"Mark as Bad", kMarkAsBadCommand);
  addMenuItem(*menu, L"Mark as Good", kMarkAsGoodCommand);
  addMenuItem(*menu, L"Assign Severity Level...", kAssignSeverityCommand);
  return true;
}

void ClusterResultsRows::handleMenuCommand(std::int32_t command, std::int32_t row) {
  // A row out of range is rejected before any dialog is shown.
  if (row < 0 || row >= rowCount()) return;
  std::optional<ChosenSeverity> chosen;
  if (command == kMarkAsBadCommand) chosen = ChosenSeverity{kBadMembership, true};
  if (command == kMarkAsGoodCommand) chosen = ChosenSeverity{kGoodMembership, true};
  // A missing chooser, or a cancelled choice, leaves chosen empty, so nothing is marked.
  if (command == kAssignSeverityCommand && chooseSeverity_) chosen = chooseSeverity_(results_->thresholds(), owner_);
  if (!chosen) return;
  // Only the clicked row is marked, not a selection.
  results_->openResults().markEvents({row}, chosen->membership, chosen->retrain);
  refreshList();
}

std::optional<ChosenSeverity> chooseSeverityInDialog(const std::array<float, 3>& thresholds, QWidget* owner) {
  SeverityDialog dialog(thresholds, owner);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const std::optional<float> membership = dialog.membership();
  if (!membership) return std::nullopt;
  return ChosenSeverity{*membership, dialog.accountForRetraining()};
}

std::shared_ptr<ShownClusterResults> openClusterResultsRows(std::shared_ptr<ClusterClassificationResults> stored,
                                                            QWidget* owner) {
  // The dialog function is passed as the chooser, so "Assign Severity Level..." asks modally over
  // owner.
  return std::make_shared<ClusterResultsRows>(std::move(stored), owner, chooseSeverityInDialog);
}

}  // namespace orvane
