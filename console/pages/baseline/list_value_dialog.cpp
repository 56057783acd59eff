/*
 * Implements the value dialogs. ListValueDialog lays out one input above OK and Cancel, and on OK
 * it takes the trimmed text and checks it twice: first the subclass's acceptable, then the list of
 * taken values. The dialog closes only when both checks pass. ParsedValueDialog wraps a QLineEdit
 * and a refusal function that returns the message to show. CEditNumDlg and CEditIPDlg each pick a
 * refusal function and a length limit. CEditStrDlg fills an editable combo with the choices that
 * are valid for its kind, sorted. askValue runs any of these dialogs modally and returns the value
 * only after OK.
 */
#include "console/pages/baseline/list_value_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

#include "console/pages/baseline/list_file.h"
#include "console/pages/baseline/training_strings.h"
#include "platform/ui/plain_text.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/user_dialogs.h"
#include "platform/ui/whole_title.h"

namespace orvane {
namespace {

// A port has at most five digits: the edit takes no more.
constexpr int kPortDigits = 5;
// Wide enough for a dotted address (and at least as wide as the title needs).
constexpr int kDialogWidthInChars = 36;

// A wrong port says why: "-1" is below 1, "80a" is not a whole number.
std::wstring wrongNumberText(const std::wstring& text) {
  // An empty reason from whyNotListValue means the text is a valid port, so no message is needed.
  const std::wstring why = whyNotListValue(text, ListKind::Ports);
  if (why.empty()) return L"";
  // Empty text gets the plain message, because quoting "" with a reason would read oddly.
  if (text.empty()) return training_text::kWrongNumber;
  return fromQString(toQString(training_text::kWrongNumberBecause).arg(plainOneLine(text), toQString(why)));
}

// An address gets only the generic message, with no reason attached.
std::wstring wrongAddressText(const std::wstring& text) {
  return isListValue(text, ListKind::Addresses) ? L"" : training_text::kWrongAddress;
}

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
  // The width is counted in average characters, so it follows the dialog's font: 36 characters
  // rather than a fixed number of pixels.
  setMinimumWidth(fontMetrics().averageCharWidth() * kDialogWidthInChars);
  keepTitleWhole(*this);
}

std::wstring ListValueDialog::value() const { return fromQString(text().trimmed()); }

void ListValueDialog::setTakenValues(std::vector<std::wstring> taken, ListKind kind) {
  taken_ = std::move(taken);
  takenKind_ = kind;
}

void ListValueDialog::accept() {
  const std::wstring typed = value();
  // The && stops at the first failure, so one press of OK shows at most one message box, and an
  // invalid value is never reported as already listed.
  if (acceptable(typed) && notTaken(typed)) QDialog::accept();
}

bool ListValueDialog::notTaken(const std::wstring& typed) {
  // Values are compared by key rather than by text, so for ports a typed "0443" matches a taken
  // "443".
  const std::wstring key = listValueKey(typed, takenKind_);
  const bool taken = std::any_of(taken_.begin(), taken_.end(),
                                 [&](const std::wstring& value) { return listValueKey(value, takenKind_) == key; });
  if (!taken) return true;
  userDialogs().showMessage(this, MessageIcon::Warning, fromQString(windowTitle()),
                            fromQString(toQString(training_text::kAlreadyListed).arg(plainOneLine(typed))));
  return false;
}

ParsedValueDialog::ParsedValueDialog(QWidget* parent, const wchar_t* title, const std::wstring& initial,
                                     int maxLength, Refusal refusal)
    : ListValueDialog(parent, title), refusal_(refusal) {
  edit_ = new QLineEdit(toQString(initial), this);
  // A maxLength of 0, which CEditIPDlg passes, sets no limit.
  if (maxLength > 0) edit_->setMaxLength(maxLength);
  setInput(edit_);
}

QString ParsedValueDialog::text() const { return edit_->text(); }

bool ParsedValueDialog::acceptable(const std::wstring& value) {
  const std::wstring refused = refusal_(value);
  if (refused.empty()) return true;
  userDialogs().showMessage(this, MessageIcon::Critical, fromQString(windowTitle()), refused);
  return false;
}

CEditNumDlg::CEditNumDlg(const std::wstring& initial, QWidget* parent)
    : ParsedValueDialog(parent, training_text::kSpecifyNumber, initial, kPortDigits, wrongNumberText) {}

CEditIPDlg::CEditIPDlg(const std::wstring& initial, QWidget* parent)
    : ParsedValueDialog(parent, training_text::kSpecifyAddress, initial, 0, wrongAddressText) {}

CEditStrDlg::CEditStrDlg(const std::vector<std::wstring>& choices, const std::wstring& initial, QWidget* parent,
                         ListKind kind)
    : ListValueDialog(parent, training_text::kSpecifyService), kind_(kind) {
  combo_ = new QComboBox(this);
  combo_->setEditable(true);
  // NoInsert keeps a typed value out of the offered items when Enter is pressed, so the list shows
  // only the given choices.
  combo_->setInsertPolicy(QComboBox::NoInsert);
  showItemsOnOneLine(*combo_->view());  // the services offered were read from the data
  std::vector<std::wstring> sorted;
  for (const std::wstring& choice : choices)
    if (isListValue(choice, kind_)) sorted.push_back(choice);
  // Ports read in numeric order: 22 before 110.
  std::sort(sorted.begin(), sorted.end(), [this](const std::wstring& a, const std::wstring& b) {
    if (kind_ == ListKind::Ports) return *parsePort(a) < *parsePort(b);
    // QString::compare is case-sensitive by default and orders by code point, so "SSH" sorts
    // before "http".
    return QString::compare(toQString(a), toQString(b)) < 0;
  });
  QStringList offered;
  for (const std::wstring& choice : sorted) offered << toQString(choice);
  combo_->addItems(offered);
  const QString start = toQString(initial).trimmed();
  // An initial value that is not among the choices is put first, so an edit shows it at the top.
  // An empty initial adds nothing and leaves the combo blank.
  if (!start.isEmpty() && combo_->findText(start) < 0) combo_->insertItem(0, start);
  combo_->setCurrentText(start);
  setInput(combo_);
}

QString CEditStrDlg::text() const { return combo_->currentText(); }

bool CEditStrDlg::acceptable(const std::wstring& value) {
  // For services a refused value, such as an empty one, shows no message and just keeps the dialog
  // open.
  if (isListValue(value, kind_)) return true;
  if (kind_ == ListKind::Ports)
    userDialogs().showMessage(this, MessageIcon::Critical, fromQString(windowTitle()), wrongNumberText(value));
  return false;
}

std::optional<std::wstring> askValue(ListValueDialog& dialog) {
  // The value is read only after exec returns Accepted, which means it has already passed accept's
  // checks.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.value();
}

}  // namespace orvane
