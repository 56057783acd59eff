#include "console/pages/results/severity_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "console/pages/common/page_numbers.h"
#include "platform/ui/plain_text.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {

namespace {

constexpr int kLow = 3;
constexpr float kProposalFactor = 0.9f;
constexpr const wchar_t* kMembershipCaption = L"Membership Value";

// A membership as the dialog shows it: six significant digits, always as digits and a decimal
// mark, never in an exponent form (which some locales write with their own signs and marks, and
// which the dialog would then not read back), trailing zeros of the fraction dropped.
QString membershipText(float value, const QLocale& locale) {
  constexpr int kSignificant = 6;
  const double shown = static_cast<double>(value);
  const int leading = shown > 0.0 ? static_cast<int>(std::floor(std::log10(shown))) : 0;
  const int decimals = std::max(0, kSignificant - 1 - leading);
  QString text = locale.toString(shown, 'f', decimals);
  const QString mark = locale.decimalPoint();
  if (decimals > 0 && text.contains(mark)) {
    const QString zero = locale.zeroDigit();
    while (text.endsWith(zero)) text.chop(zero.size());
    if (text.endsWith(mark)) text.chop(mark.size());
  }
  return text;
}

// One half in the user's number format, where it differs from the point form.
QString ownHalf(const QLocale& locale) {
  const QString own = locale.toString(0.5);
  return own == QStringLiteral("0.5") ? QString() : own;
}

// The forms the dialog takes, as its label and its refusal name them: "0,5 or 0.5".
QString formsTaken(const QLocale& locale) {
  const QString own = ownHalf(locale);
  return own.isEmpty() ? QStringLiteral("0.5") : own + QStringLiteral(" or 0.5");
}

}  // namespace

float proposedMembership(const std::array<float, 3>& thresholds, int level) {
  if (level >= kLow) return thresholds[2] + (1.0f - thresholds[2]) / 2.0f;
  const float upper = thresholds[static_cast<std::size_t>(level)];
  const float lower = level == 0 ? 0.0f : thresholds[static_cast<std::size_t>(level - 1)];
  const float proposal = kProposalFactor * upper;
  return proposal >= lower ? proposal : (lower + upper) / 2.0f;
}

std::optional<double> readTypedNumber(const QString& text, const QLocale& locale) {
  if (const auto pointed = parseDecimalNumber(fromQString(text))) return pointed;
  // The locale's form as the point form: its digits as 0-9, its decimal mark as a point. Its
  // zero digit may lie beyond one UTF-16 unit, so the text is compared by code points.
  const QList<uint> zero = locale.zeroDigit().toUcs4();
  if (zero.size() != 1) return std::nullopt;
  const QString mark = locale.decimalPoint();
  std::wstring plain;
  const QString marked = QString(text).replace(mark, QStringLiteral("."));
  for (const uint c : marked.toUcs4()) {
    if (c >= zero.front() && c <= zero.front() + 9)
      plain += static_cast<wchar_t>(L'0' + (c - zero.front()));
    else
      plain += static_cast<wchar_t>(c);
  }
  return parseDecimalNumber(plain);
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
  auto* membershipLabel = newPlainLabel(toQString(kMembershipCaption).prepend(QLatin1Char('&')) + QLatin1Char(':'));
  membershipLabel->setBuddy(membership_);
  grid->addWidget(levelLabel, 0, 0);
  grid->addWidget(level_, 0, 1);
  grid->addWidget(membershipLabel, 1, 0);
  grid->addWidget(membership_, 1, 1);
  const QString own = ownHalf(locale_);
  formNote_ = newPlainLabel(own.isEmpty() ? QStringLiteral("(between 0 and 1, as 0.5)")
                                          : QStringLiteral("(between 0 and 1, in your number format as %1; 0.5 is "
                                                           "taken too)")
                                                .arg(own));
  grid->addWidget(formNote_, 1, 2);
  layout->addWidget(group);
  retraining_ = new QCheckBox(QStringLiteral("&Account for this event during retraining"));
  retraining_->setChecked(true);
  layout->addWidget(retraining_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &CAssignSeverityDlg::tryAccept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(level_, &QComboBox::currentIndexChanged, this, &CAssignSeverityDlg::levelChosen);
  level_->setCurrentIndex(0);
  levelChosen(0);
}

std::optional<float> CAssignSeverityDlg::membership() const {
  const std::optional<double> value = readTypedNumber(membership_->text(), locale_);
  if (!value || !(*value >= 0.0 && *value <= 1.0)) return std::nullopt;
  return static_cast<float>(*value);
}

bool CAssignSeverityDlg::accountForRetraining() const { return retraining_->isChecked(); }

void CAssignSeverityDlg::levelChosen(int level) {
  if (level < 0) return;
  membership_->setText(membershipText(proposedMembership(thresholds_, level), locale_));
}

void CAssignSeverityDlg::tryAccept() {
  if (membership()) {
    accept();
    return;
  }
  const QString text = membership_->text();
  // The forms are named in the reason itself: no note on a comma, which this dialog may take.
  userDialogs().showMessage(
      this, MessageIcon::Warning, kInvalidEntryCaption,
      refusalText(kMembershipCaption, fromQString(text), readTypedNumber(text, locale_).has_value(),
                  L"enter a number between 0 and 1, as " + fromQString(formsTaken(locale_)) + L".", false));
  membership_->setFocus();
  membership_->selectAll();
}

}  // namespace orvane
