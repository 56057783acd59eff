#include "console/pages/results/severity_dialog.h"
#include "platform/ui/plain_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr int kLow = 3;
constexpr float kProposalFactor = 0.9f;

QString membershipText(float value) { return QLocale().toString(static_cast<double>(value), 'g', 6); }

}  // namespace

float proposedMembership(const std::array<float, 3>& thresholds, int level) {
  if (level >= kLow) return thresholds[2] + (1.0f - thresholds[2]) / 2.0f;
  const float upper = thresholds[static_cast<std::size_t>(level)];
  const float lower = level == 0 ? 0.0f : thresholds[static_cast<std::size_t>(level - 1)];
  const float proposal = kProposalFactor * upper;
  return proposal >= lower ? proposal : (lower + upper) / 2.0f;
}

CAssignSeverityDlg::CAssignSeverityDlg(const std::array<float, 3>& thresholds, QWidget* parent)
    : QDialog(parent), thresholds_(thresholds) {
  setWindowTitle(QStringLiteral("Custom Event Classification"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("Event Severity Level"));
  auto* grid = new QGridLayout(group);
  membership_ = new QLineEdit;
  level_ = new QComboBox;
  level_->addItems({QStringLiteral("Critical"), QStringLiteral("High"), QStringLiteral("Medium"), QStringLiteral("Low")});
  auto* levelLabel = newPlainLabel(QStringLiteral("Severity &Level:"));
  levelLabel->setBuddy(level_);
  auto* membershipLabel = newPlainLabel(QStringLiteral("&Membership Value:"));
  membershipLabel->setBuddy(membership_);
  grid->addWidget(levelLabel, 0, 0);
  grid->addWidget(level_, 0, 1);
  grid->addWidget(membershipLabel, 1, 0);
  grid->addWidget(membership_, 1, 1);
  grid->addWidget(newPlainLabel(QStringLiteral("(between 0 and 1)")), 1, 2);
  layout->addWidget(group);
  retraining_ = new QCheckBox(QStringLiteral("&Account for this event during retraining"));
  retraining_->setChecked(true);
  layout->addWidget(retraining_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(level_, &QComboBox::currentIndexChanged, this, &CAssignSeverityDlg::levelChosen);
  connect(membership_, &QLineEdit::textChanged, this, &CAssignSeverityDlg::membershipEdited);
  level_->setCurrentIndex(0);
  levelChosen(0);
}

std::optional<float> CAssignSeverityDlg::membership() const {
  bool ok = false;
  const double value = QLocale().toDouble(membership_->text(), &ok);
  if (!ok || !(value >= 0.0 && value <= 1.0)) return std::nullopt;
  return static_cast<float>(value);
}

bool CAssignSeverityDlg::accountForRetraining() const { return retraining_->isChecked(); }

void CAssignSeverityDlg::levelChosen(int level) {
  if (level < 0) return;
  membership_->setText(membershipText(proposedMembership(thresholds_, level)));
}

void CAssignSeverityDlg::membershipEdited() { ok_->setEnabled(membership().has_value()); }

}  // namespace orvane
