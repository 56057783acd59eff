// IpAddressEdit: a text box for one IPv4 address in dotted form that may also be left blank.
// It accepts only digits and dots while typing; address() reads the whole text, so a partial
// or mistyped address is never taken for 0.0.0.0. GUI thread only.
#pragma once

#include <QLineEdit>

#include <cstdint>
#include <optional>

namespace orvane {

class IpAddressEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit IpAddressEdit(QWidget* parent = nullptr);

  bool isBlank() const;
  // The address when the text is exactly four numbers of 0 to 255 joined by dots.
  std::optional<std::uint32_t> address() const;
  void setAddress(std::uint32_t address);
};

// True when mask is a network mask: ones from the top bit down, then only zeros.
bool isContiguousMask(std::uint32_t mask) noexcept;
// The address of exactly "a.b.c.d" (no text before or after); none otherwise.
std::optional<std::uint32_t> parseWholeIPv4(const std::wstring& text);

}  // namespace orvane
