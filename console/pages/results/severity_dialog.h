// "Custom Event Classification": the user picks a severity level for the marked events, is
// proposed a membership inside that level's band of the report's thresholds, may edit it, and
// decides whether the events count in the next retraining. The membership is shown in the
// user's number format (the locale's digits and decimal mark), as the label beside it says,
// and read in that format or with a point before the fraction, as every other page writes
// numbers. OK refuses a value it cannot read, or one outside 0 to 1, with a message naming the
// forms it takes, and leaves the dialog open.
#pragma once

#include <QDialog>
#include <QLocale>
#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane {

// Severity levels in the order offered: 0 Critical, 1 High, 2 Medium, 3 Low.
constexpr int kSeverityLevels = 4;

// The membership proposed for a level with ascending thresholds t: 0.9 t[i] for the first three
// levels when that still lies in the level's band (at or above t[i-1]), else the band's middle;
// halfway between t[2] and 1 for Low.
float proposedMembership(const std::array<float, 3>& thresholds, int level);

// A number typed in the dialog: with a point before the fraction, or in the locale's format (its
// digits and decimal mark, no grouping); surrounding blanks are passed over. Empty otherwise.
std::optional<double> readTypedNumber(const QString& text, const QLocale& locale);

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
  QLabel* formNote() const { return formNote_; }

 private:
  void levelChosen(int level);
  // OK: accepts a membership it can read, else tells the user what it takes.
  void tryAccept();

  std::array<float, 3> thresholds_;
  // The user's number format, as the dialog opened.
  QLocale locale_;
  QLineEdit* membership_;
  QComboBox* level_;
  QLabel* formNote_;
  QCheckBox* retraining_;
  QPushButton* ok_;
};

}  // namespace orvane
