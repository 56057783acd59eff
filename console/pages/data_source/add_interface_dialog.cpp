/*
 * Builds a dialog with three groups: an address range, an address with a mask, and a name. One
 * radio button picks the active group. The constructor disables the other groups and picks a
 * starting kind. It loads the preset entry, and updateOk decides whether OK can be pressed. accept
 * checks the fields of the chosen kind and writes entry_ only when they pass.
 */
#include "console/pages/data_source/add_interface_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "console/pages/common/ip_address_edit.h"
#include "platform/oleaut/char_classes.h"
#include "platform/oleaut/text_case.h"
#include "platform/ui/whole_title.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/user_dialogs.h"
#include "platform/ui/plain_text.h"

namespace orvane {
namespace {

// Host names are ASCII (a name beyond it is written in its ASCII form), under every locale.
bool isHostNameCharacter(wchar_t c) { return isAsciiLetterOrDigit(c) || c == L'.' || c == L'_' || c == L'-'; }

// The kind a new entry starts with when its preset kind is not offered.
std::int32_t offeredKind(std::int32_t kind, const std::array<bool, 3>& enabled) {
  // Example: a preset kind of mask with mask not offered falls to range if range is offered,
  // otherwise to name. The fallback itself is not checked against enabled.
  if (enabled[static_cast<std::size_t>(kind)]) return kind;
  switch (kind) {
    case kEntryRange:
      return enabled[kEntryMask] ? kEntryMask : kEntryName;
    case kEntryMask:
      return enabled[kEntryRange] ? kEntryRange : kEntryName;
    default:
      return enabled[kEntryRange] ? kEntryRange : kEntryMask;
  }
}

// The label of the names box: "Host Name: " for no display name or the plain "Name", else the
// display name followed by " Name: ", but never with "Name" twice.
std::wstring hostNameLabel(const std::wstring& displayName) {
  // Example: "Interface" becomes "Interface Name: ". "Host name" ends in "name" in any case, so it
  // becomes "Host name: ". Requiring the text to be longer than "Name" leaves the bare word to the
  // branch above.
  constexpr std::wstring_view kName = L"Name";
  if (displayName.empty() || equalNoCase(displayName, kName)) return L"Host Name: ";
  const std::wstring_view shown(displayName);
  const bool endsWithName = shown.size() > kName.size() && equalNoCase(shown.substr(shown.size() - kName.size()), kName);
  return displayName + (endsWithName ? L": " : L" Name: ");
}

}  // namespace

AddInterfaceDialog::AddInterfaceDialog(const InterfaceEntry& entry, InterfaceEntryOptions options, QWidget* parent)
    : QDialog(parent), entry_(entry), options_(std::move(options)) {
  setWindowTitle(QStringLiteral("Specify IP or Interface"));
  auto* layout = new QVBoxLayout(this);

  radios_[kEntryRange] = new QRadioButton(QStringLiteral("&IP range"));
  auto* range = new QGroupBox;
  auto* rangeForm = new QFormLayout(range);
  rangeFirst_ = new IpAddressEdit;
  rangeSecond_ = new IpAddressEdit;
  rangeForm->addRow(radios_[kEntryRange]);
  rangeForm->addRow(QStringLiteral("&First IP:"), rangeFirst_);
  rangeForm->addRow(QStringLiteral("Second IP:"), rangeSecond_);

  radios_[kEntryMask] = new QRadioButton(QStringLiteral("IP with mask"));
  auto* masked = new QGroupBox;
  auto* maskForm = new QFormLayout(masked);
  maskAddress_ = new IpAddressEdit;
  mask_ = new IpAddressEdit;
  maskForm->addRow(radios_[kEntryMask]);
  maskForm->addRow(QStringLiteral("I&P address:"), maskAddress_);
  maskForm->addRow(QStringLiteral("N&etwork mask:"), mask_);

  const std::wstring& nameLabel = options_.displayNames[kEntryName];
  // An empty display name falls back to "Name" for the radio. The same text feeds hostNameLabel
  // below.
  radios_[kEntryName] = new QRadioButton(nameLabel.empty() ? QStringLiteral("Name") : plainOneLine(nameLabel));
  auto* named = new QGroupBox;
  auto* nameForm = new QFormLayout(named);
  hostName_ = new QComboBox;
  hostName_->setEditable(true);
  hostName_->setInsertPolicy(QComboBox::NoInsert);
  hostName_->setMinimumContentsLength(24);
  showItemsOnOneLine(*hostName_->view());  // the names offered were read from the data
  hostLabel_ = newPlainLabel(plainOneLine(hostNameLabel(nameLabel)));
  hostLabel_->setBuddy(hostName_);
  nameForm->addRow(radios_[kEntryName]);
  nameForm->addRow(hostLabel_, hostName_);

  layout->addWidget(range);
  layout->addWidget(masked);
  layout->addWidget(named);
  auto* buttons = new QDialogButtonBox;
  ok_ = buttons->addButton(options_.changeMode ? QStringLiteral("Change") : QStringLiteral("Add"),
                           QDialogButtonBox::AcceptRole);
  ok_->setDefault(true);
  buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  keepTitleWhole(*this);

  // std::sort orders by character code, so names starting with capitals come before lowercase
  // ones. Offered names fill the list only when the name kind is enabled.
  std::vector<std::wstring> names = options_.offeredNames;
  std::sort(names.begin(), names.end());
  if (options_.enabled[kEntryName])
    for (const std::wstring& name : names) hostName_->addItem(toQString(name));

  for (std::int32_t kind : {kEntryRange, kEntryMask, kEntryName}) {
    QRadioButton* radio = radios_[static_cast<std::size_t>(kind)];
    // Switching kind clears the other groups' fields, so OK is turned off until the next edit
    // calls updateOk.
    connect(radio, &QRadioButton::clicked, this, [this, kind] {
      chooseKind(kind);
      ok_->setEnabled(false);
    });
  }
  // Any text change re-evaluates OK for the current kind only.
  for (IpAddressEdit* edit : {rangeFirst_, rangeSecond_, maskAddress_, mask_})
    connect(edit, &QLineEdit::textChanged, this, &AddInterfaceDialog::updateOk);
  connect(hostName_, &QComboBox::currentTextChanged, this, &AddInterfaceDialog::updateOk);

  kind_ = options_.changeMode ? entry_.kind : offeredKind(entry_.kind, options_.enabled);
  for (std::int32_t kind : {kEntryRange, kEntryMask, kEntryName}) {
    const bool offered = options_.changeMode ? kind == kind_ : options_.enabled[static_cast<std::size_t>(kind)];
    radios_[static_cast<std::size_t>(kind)]->setEnabled(offered);
  }
  // chooseKind runs before the presets are loaded, because it clears the fields of kinds other
  // than kind_.
  chooseKind(kind_);
  // An entry being changed shows its addresses whatever they are, 0.0.0.0 included; a new one
  // starts blank unless the caller preset addresses.
  const bool presetAddresses = options_.changeMode || entry_.first != 0 || entry_.second != 0;
  if (kind_ == kEntryRange && presetAddresses) {
    rangeFirst_->setAddress(entry_.first);
    rangeSecond_->setAddress(entry_.second);
  } else if (kind_ == kEntryMask && presetAddresses) {
    maskAddress_->setAddress(entry_.first);
    mask_->setAddress(entry_.second);
  }
  const QString preset = toQString(entry_.hostName).trimmed();
  if (!preset.isEmpty()) {
    // A preset name that is not among the offered names is inserted at the top, so setCurrentIndex
    // always finds it.
    if (hostName_->findText(preset, Qt::MatchExactly) < 0) hostName_->insertItem(0, preset);
    hostName_->setCurrentIndex(hostName_->findText(preset, Qt::MatchExactly));
  } else {
    // Without a preset the box starts empty instead of showing the first offered name.
    hostName_->setCurrentIndex(-1);
    hostName_->setEditText(QString());
  }
  // This is set last, so it wins over any enabling by updateOk that the preset texts above may
  // have triggered. A new entry therefore waits for the user's first edit.
  ok_->setEnabled(options_.changeMode);
}

void AddInterfaceDialog::chooseKind(std::int32_t kind) {
  kind_ = kind;
  for (std::int32_t k : {kEntryRange, kEntryMask, kEntryName})
    radios_[static_cast<std::size_t>(k)]->setChecked(k == kind);
  rangeFirst_->setEnabled(kind == kEntryRange);
  rangeSecond_->setEnabled(kind == kEntryRange);
  maskAddress_->setEnabled(kind == kEntryMask);
  mask_->setEnabled(kind == kEntryMask);
  hostName_->setEnabled(kind == kEntryName);
  if (kind != kEntryRange) {
    rangeFirst_->clear();
    rangeSecond_->clear();
  }
  if (kind != kEntryMask) {
    maskAddress_->clear();
    mask_->clear();
  }
  if (kind != kEntryName) hostName_->setEditText(QString());
}

void AddInterfaceDialog::updateOk() {
  switch (kind_) {
    case kEntryRange:
      // Either address alone enables OK for a range. accept then treats a blank second address as
      // equal to the first.
      ok_->setEnabled(!rangeFirst_->isBlank() || !rangeSecond_->isBlank());
      break;
    case kEntryMask:
      // A masked entry needs both its address and its mask filled in.
      ok_->setEnabled(!maskAddress_->isBlank() && !mask_->isBlank());
      break;
    default:
      ok_->setEnabled(!hostName_->currentText().isEmpty());
  }
}

// Name errors get a critical icon and address errors a warning. Callers return right after,
// without QDialog::accept, so the dialog stays open for correction.
bool AddInterfaceDialog::refuse(const std::wstring& text, bool hostName) {
  userDialogs().showMessage(this, hostName ? MessageIcon::Critical : MessageIcon::Warning,
                            fromQString(windowTitle()), text);
  return false;
}

void AddInterfaceDialog::accept() {
  InterfaceEntry result;
  result.kind = kind_;
  if (kind_ == kEntryRange) {
    const auto first = rangeFirst_->address();
    const auto second = rangeSecond_->isBlank() ? first : rangeSecond_->address();
    if (!first || !second) return (void)refuse(L"Wrong IP Address");
    // Addresses are compared as their numeric values.
    if (*second < *first) return (void)refuse(L"The range ends before it starts.");
    result.first = *first;
    result.second = *second;
  } else if (kind_ == kEntryMask) {
    const auto address = maskAddress_->address();
    const auto mask = mask_->address();
    if (!address || !mask) return (void)refuse(L"Wrong IP Address");
    if (!isContiguousMask(*mask)) return (void)refuse(L"The network mask must be ones followed by zeros.");
    result.first = *address;
    result.second = *mask;
  } else {
    const std::wstring name = fromQString(hostName_->currentText());
    // An empty name is refused here as well, even though OK is disabled for it, because Enter can
    // still trigger accept through the default button.
    if (name.empty() || !std::all_of(name.begin(), name.end(), isHostNameCharacter))
      return (void)refuse(L"Invalid host name", true);
    result.hostName = name;
  }
  // A fresh entry is built, so the fields of the kinds not chosen are reset to zero or empty.
  // entry_ changes only once every check above has passed.
  entry_ = result;
  QDialog::accept();
}

bool editInterfaceEntry(InterfaceEntry& entry, const InterfaceEntryOptions& options, QWidget* owner) {
  AddInterfaceDialog dialog(entry, options, owner);
  if (dialog.exec() != QDialog::Accepted) return false;
  // The caller's entry is overwritten only on OK. On cancel it keeps its previous value.
  entry = dialog.entry();
  return true;
}

}  // namespace orvane
