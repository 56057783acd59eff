// "Specify IP or Interface": enters or changes one entry of a trusted or excluded address list,
// an address range, an address with its network mask, or a name (an interface or host).
//
// Refused on OK, with the dialog left open: an address that is not four numbers of 0 to 255
// ("Wrong IP Address"), a range whose end lies before its start, a mask that is not ones
// followed by zeros, a name with other characters than letters, digits, ".", "_" and "-"
// ("Invalid host name"). A range given only its first address is a range of one address.
// GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>

class QAbstractButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace orvane {

class IpAddressEdit;

enum InterfaceEntryKind : std::int32_t { kEntryRange = 0, kEntryMask = 1, kEntryName = 2 };

// What the dialog edits; the caller fills it before and reads it after OK.
struct InterfaceEntry {
  std::int32_t kind = kEntryRange;
  std::uint32_t first = 0;
  std::uint32_t second = 0;  // the range's end, or the mask
  std::wstring hostName;
};

struct InterfaceEntryOptions {
  bool changeMode = false;  // editing an existing entry: its kind cannot change
  std::array<bool, 3> enabled{true, true, true};
  std::array<std::wstring, 3> displayNames;
  std::vector<std::wstring> offeredNames;
};

class AddInterfaceDialog : public QDialog {
  Q_OBJECT
 public:
  AddInterfaceDialog(const InterfaceEntry& entry, InterfaceEntryOptions options, QWidget* parent = nullptr);

  const InterfaceEntry& entry() const noexcept { return entry_; }
  QRadioButton* kindButton(std::int32_t kind) const { return radios_[static_cast<std::size_t>(kind)]; }
  IpAddressEdit* firstAddress() const { return rangeFirst_; }
  IpAddressEdit* secondAddress() const { return rangeSecond_; }
  IpAddressEdit* maskAddress() const { return maskAddress_; }
  IpAddressEdit* mask() const { return mask_; }
  QComboBox* hostName() const { return hostName_; }
  QPushButton* okButton() const { return ok_; }

  void accept() override;

 private:
  void chooseKind(std::int32_t kind);
  void updateOk();
  bool refuse(const std::wstring& text, bool hostName = false);

  InterfaceEntry entry_;
  InterfaceEntryOptions options_;
  std::int32_t kind_ = kEntryRange;
  std::array<QRadioButton*, 3> radios_{};
  IpAddressEdit* rangeFirst_ = nullptr;
  IpAddressEdit* rangeSecond_ = nullptr;
  IpAddressEdit* maskAddress_ = nullptr;
  IpAddressEdit* mask_ = nullptr;
  QComboBox* hostName_ = nullptr;
  QLabel* hostLabel_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// Runs the dialog over entry; true (entry changed) on OK.
bool editInterfaceEntry(InterfaceEntry& entry, const InterfaceEntryOptions& options, QWidget* owner);

}  // namespace orvane
