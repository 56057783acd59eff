/*
 * Implements the address box and two helpers. Typing is limited by a pattern. address() then
 * parses the trimmed text strictly with parseWholeIPv4.
 */
#include "console/pages/common/ip_address_edit.h"

#include <QRegularExpressionValidator>

#include "analysis/datasource/ipv4_address.h"
#include "platform/ui/qt_text.h"

namespace orvane {

IpAddressEdit::IpAddressEdit(QWidget* parent) : QLineEdit(parent) {
  // The pattern admits partial text such as "10." while typing, and it does not check the 0 to 255
  // range.
  setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9]{0,3}(\\.[0-9]{0,3}){0,3}")), this));
  setPlaceholderText(QStringLiteral("0.0.0.0"));
  setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("255.255.255.255")) * 3 / 2);
}

bool IpAddressEdit::isBlank() const { return text().trimmed().isEmpty(); }

std::optional<std::uint32_t> IpAddressEdit::address() const { return parseWholeIPv4(fromQString(text().trimmed())); }

void IpAddressEdit::setAddress(std::uint32_t address) { setText(toQString(formatIPv4(address))); }

bool isContiguousMask(std::uint32_t mask) noexcept {
  const std::uint32_t inverted = ~mask;
  // Ones followed by zeros invert to a run of low ones, which +1 clears: 0xFFFFFF00 gives 0xFF &
  // 0x100 = 0, so it is true; 0xFF00FF00 gives 0x00FF0000, so it is false.
  return (inverted & (inverted + 1)) == 0;
}

std::optional<std::uint32_t> parseWholeIPv4(const std::wstring& text) {
  std::uint32_t address = 0;
  std::size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (at >= text.size() || text[at] != L'.') return std::nullopt;
      ++at;
    }
    const std::size_t start = at;
    std::uint32_t value = 0;
    // Groups stop at three digits, so "1234.1.1.1" fails at the dot check that follows.
    while (at < text.size() && at - start < 3 && text[at] >= L'0' && text[at] <= L'9')
      value = value * 10 + static_cast<std::uint32_t>(text[at++] - L'0');
    if (at == start || value > 255) return std::nullopt;
    address = (address << 8) | value;
  }
  if (at != text.size()) return std::nullopt;
  return address;
}

}  // namespace orvane
