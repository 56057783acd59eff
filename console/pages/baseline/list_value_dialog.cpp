#include "console/pages/baseline/list_value_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

#include "console/pages/baseline/list_file.h"
#include "console/pages/baseline/training_strings.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {
namespace {

// A port has at most five digits: the edit takes no more.
constexpr int kPortDigits = 5;
// Wide enough for the longest caption and a dotted address.
constexpr int kDialogWidthInChars = 36;

}  // namespace

ListValueDialog::ListValueDialog(QWidget* parent, const wchar_t* title) : QDialog(parent) {
  setWindowTitle(toQString(title));
}

void ListValueDialog::setInput(QWidget* input) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(input);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &ListValueDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  setMinimumWidth(fontMetrics().averageCharWidth() * kDialogWidthInChars);
}

std::wstring ListValueDialog::value() const { return fromQString(text().trimmed()); }

void ListValueDialog::accept() {
  if (acceptable(value())) QDialog::accept();
}

ParsedValueDialog::ParsedValueDialog(QWidget* parent, const wchar_t* title, const wchar_t* wrong,
                                     const std::wstring& initial, int maxLength, Parse parse)
    : ListValueDialog(parent, title), wrong_(wrong), parse_(parse) {
  edit_ = new QLineEdit(toQString(initial), this);
  if (maxLength > 0) edit_->setMaxLength(maxLength);
  setInput(edit_);
}

QString ParsedValueDialog::text() const { return edit_->text(); }

bool ParsedValueDialog::acceptable(const std::wstring& value) {
  if (parse_(value)) return true;
  userDialogs().showMessage(this, MessageIcon::Critical, fromQString(windowTitle()), wrong_);
  return false;
}

CEditNumDlg::CEditNumDlg(const std::wstring& initial, QWidget* parent)
    : ParsedValueDialog(parent, training_text::kSpecifyNumber, training_text::kWrongNumber, initial, kPortDigits,
                        [](const std::wstring& text) { return isListValue(text, ListKind::Ports); }) {}

CEditIPDlg::CEditIPDlg(const std::wstring& initial, QWidget* parent)
    : ParsedValueDialog(parent, training_text::kSpecifyAddress, training_text::kWrongAddress, initial, 0,
                        [](const std::wstring& text) { return isListValue(text, ListKind::Addresses); }) {}

CEditStrDlg::CEditStrDlg(const std::vector<std::wstring>& choices, const std::wstring& initial, QWidget* parent,
                         ListKind kind)
    : ListValueDialog(parent, training_text::kSpecifyService), kind_(kind) {
  combo_ = new QComboBox(this);
  combo_->setEditable(true);
  combo_->setInsertPolicy(QComboBox::NoInsert);
  std::vector<std::wstring> sorted;
  for (const std::wstring& choice : choices)
    if (isListValue(choice, kind_)) sorted.push_back(choice);
  // Ports read in numeric order: 22 before 110.
  std::sort(sorted.begin(), sorted.end(), [this](const std::wstring& a, const std::wstring& b) {
    if (kind_ == ListKind::Ports) return *parsePort(a) < *parsePort(b);
    return QString::compare(toQString(a), toQString(b)) < 0;
  });
  QStringList offered;
  for (const std::wstring& choice : sorted) offered << toQString(choice);
  combo_->addItems(offered);
  const QString start = toQString(initial).trimmed();
  if (!start.isEmpty() && combo_->findText(start) < 0) combo_->insertItem(0, start);
  combo_->setCurrentText(start);
  setInput(combo_);
}

QString CEditStrDlg::text() const { return combo_->currentText(); }

bool CEditStrDlg::acceptable(const std::wstring& value) {
  if (isListValue(value, kind_)) return true;
  if (kind_ == ListKind::Ports)
    userDialogs().showMessage(this, MessageIcon::Critical, fromQString(windowTitle()), training_text::kWrongNumber);
  return false;
}

std::optional<std::wstring> askValue(ListValueDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.value();
}

}  // namespace orvane
