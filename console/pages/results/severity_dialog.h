// "Custom Event Classification": the user picks a severity level for the marked events, is
// proposed a membership inside that level's band of the report's thresholds, may edit it, and
// decides whether the events count in the next retraining. Numbers are shown and read in the
// user's locale.
#pragma once

#include <QDialog>
#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace orvane {

// Severity levels in the order offered: 0 Critical, 1 High, 2 Medium, 3 Low.
constexpr int kSeverityLevels = 4;

// The membership proposed for a level with ascending thresholds t: 0.9 t[i] for the first three
// levels when that still lies in the level's band (at or above t[i-1]), else the band's middle;
// halfway between t[2] and 1 for Low.
float proposedMembership(const std::array<float, 3>& thresholds, int level);

class CAssignSeverityDlg final : public QDialog {
 public:
  CAssignSeverityDlg(const std::array<float, 3>& thresholds, QWidget* parent);

  // The membership entered; empty unless the text is a number from 0 to 1.
  std::optional<float> membership() const;
  bool accountForRetraining() const;

  QLineEdit* membershipEdit() const { return membership_; }
  QComboBox* levelBox() const { return level_; }
  QCheckBox* retrainingBox() const { return retraining_; }
  QPushButton* okButton() const { return ok_; }

 private:
  void levelChosen(int level);
  void membershipEdited();

  std::array<float, 3> thresholds_;
  QLineEdit* membership_;
  QComboBox* level_;
  QCheckBox* retraining_;
  QPushButton* ok_;
};

}  // namespace orvane
