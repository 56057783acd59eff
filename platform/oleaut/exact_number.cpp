/*
 * Converts between ExactNumber (a sign, decimal digits and a power of ten) and the integer,
 * currency, DECIMAL and double forms. Every constructor ends in normalise, so equal values share
 * digits and exponent, which roundedMagnitude and compareExact rely on. Integer, currency and
 * DECIMAL outputs all go through roundedMagnitude, which scales by a power of ten and rounds half
 * to even in 128-bit arithmetic.
 */
#include "platform/oleaut/exact_number.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace orvane {

namespace {

using U128 = unsigned __int128;

// Zero gives an empty string, the digits of a normalised zero.
std::string u128Digits(U128 v) {
  if (v == 0) return {};
  std::string s;
  while (v != 0) {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  }
  return s;
}

constexpr U128 kTwoPow96 = U128{1} << 96;

// The magnitude of v * 10^shift rounded half to even, or false when it is 10^38 or more.
bool roundedMagnitude(const ExactNumber& v, int shift, U128& out) {
  out = 0;
  if (v.isZero()) return true;
  const long long length = static_cast<long long>(v.digits.size());
  // These are the digits before the point after scaling: "12345" at exponent -3 (12.345) with
  // shift 0 gives 2, so m = 12. Capping at 38 digits keeps m below 10^38, inside 128 bits.
  const long long integerDigits = length + v.exponent + shift;
  if (integerDigits > 38) return false;
  U128 m = 0;
  for (long long i = 0; i < integerDigits; ++i) {
    m = m * 10 + (i < length ? static_cast<unsigned>(v.digits[static_cast<std::size_t>(i)] - '0') : 0u);
  }
  if (integerDigits < length) {
    // The fraction starts at digits[integerDigits] (possibly after leading zeros).
    bool up = false;
    // With integerDigits 0 the value lies below 1: 0.5 rounds to 0, which is even, and 0.6 rounds
    // to 1.
    if (integerDigits >= 0) {
      const char first = v.digits[static_cast<std::size_t>(integerDigits)];
      const bool moreAfter = integerDigits + 1 < length;  // normalised: the rest is non-zero
      // Since trailing zeros are stripped, any digit after a leading '5' puts the fraction above
      // one half: 12.51 goes up, 12.5 stays 12, and 13.5 goes to 14.
      if (first > '5' || (first == '5' && moreAfter)) up = true;
      else if (first == '5') up = (m % 2) == 1;
    }
    // integerDigits < 0: below 0.1, rounds to 0.
    if (up) ++m;
  }
  out = m;
  return true;
}

}  // namespace

// Leading zeros are dropped and trailing zeros move into the exponent, so "01200" at exponent 0
// becomes "12" at 2. Empty digits reset to positive zero at exponent 0.
void ExactNumber::normalise() {
  std::size_t lead = 0;
  while (lead < digits.size() && digits[lead] == '0') ++lead;
  digits.erase(0, lead);
  std::size_t end = digits.size();
  while (end > 0 && digits[end - 1] == '0') --end;
  exponent += static_cast<int>(digits.size() - end);
  digits.resize(end);
  if (digits.empty()) {
    negative = false;
    exponent = 0;
  }
}

ExactNumber exactFromUInt(std::uint64_t v) {
  ExactNumber n;
  n.digits = u128Digits(v);
  n.normalise();
  return n;
}

ExactNumber exactFromInt(std::int64_t v) {
  const std::uint64_t magnitude =
      v < 0 ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  ExactNumber n = exactFromUInt(magnitude);
  n.negative = v < 0;
  return n;
}

ExactNumber exactFromCurrency(Currency v) {
  ExactNumber n = exactFromInt(v.scaled);
  if (!n.isZero()) n.exponent -= 4;
  return n;
}

ExactNumber exactFromDecimal(const Decimal& v) {
  ExactNumber n;
  // The 96-bit mantissa is hi32 above lo64; normalise clears the sign of a negative zero.
  n.digits = u128Digits((U128{v.hi32} << 64) | v.lo64);
  n.negative = v.negative;
  n.exponent = -static_cast<int>(v.scale);
  n.normalise();
  return n;
}

ExactNumber exactFromDouble(double v, int significantDigits) {
  // to_chars, unlike printf, ignores the C locale that a host program may have set.
  std::string buffer(static_cast<std::size_t>(significantDigits) + 32, '\0');
  // Precision significantDigits - 1 in scientific format yields significantDigits digits. For 0.1
  // with 15, the digits start with "1" and e = -1, giving exponent -15, which normalises to "1" at
  // -1.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v,
                                    std::chars_format::scientific, significantDigits - 1);
  buffer.resize(static_cast<std::size_t>(result.ptr - buffer.data()));
  ExactNumber n;
  std::size_t i = 0;
  if (i < buffer.size() && buffer[i] == '-') n.negative = true, ++i;
  for (; i < buffer.size() && buffer[i] != 'e'; ++i) {
    if (buffer[i] >= '0' && buffer[i] <= '9') n.digits.push_back(buffer[i]);
  }
  const int e = i < buffer.size() ? std::atoi(buffer.c_str() + i + 1) : 0;
  n.exponent = e - static_cast<int>(n.digits.size()) + 1;
  n.normalise();
  return n;
}

double exactToDouble(const ExactNumber& v) {
  if (v.isZero()) return 0.0;
  std::string text = v.digits;
  text += 'e';
  text += std::to_string(v.exponent);
  double magnitude = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond the double range: infinite when large, zero when tiny.
    const long long top = static_cast<long long>(v.digits.size()) + v.exponent;
    magnitude = top > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return v.negative ? -magnitude : magnitude;
}

HRESULT exactToInt64(const ExactNumber& v, std::int64_t& out) {
  U128 m;
  if (!roundedMagnitude(v, 0, m)) return DISP_E_OVERFLOW;
  if (v.negative) {
    // A negative magnitude may reach 2^63, which is INT64_MIN; positive values stop at 2^63 - 1.
    if (m > (U128{1} << 63)) return DISP_E_OVERFLOW;
    out = static_cast<std::int64_t>(static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(m));
  } else {
    if (m >= (U128{1} << 63)) return DISP_E_OVERFLOW;
    out = static_cast<std::int64_t>(m);
  }
  return S_OK;
}

HRESULT exactToUInt64(const ExactNumber& v, std::uint64_t& out) {
  U128 m;
  if (!roundedMagnitude(v, 0, m)) return DISP_E_OVERFLOW;
  if (m > UINT64_MAX || (v.negative && m != 0)) return DISP_E_OVERFLOW;
  out = static_cast<std::uint64_t>(m);
  return S_OK;
}

HRESULT exactToCurrency(const ExactNumber& v, Currency& out) {
  ExactNumber scaled = v;
  // Adding 4 to the exponent multiplies by 10 000, so 1.23456 becomes 12345.6 and rounds to 12346.
  if (!scaled.isZero()) scaled.exponent += 4;
  std::int64_t s;
  const HRESULT hr = exactToInt64(scaled, s);
  if (FAILED(hr)) return hr;
  out.scaled = s;
  return S_OK;
}

HRESULT exactToDecimal(const ExactNumber& v, Decimal& out) {
  // The loop starts at the value's own decimal places, capped at 28, and drops one place at a time
  // until the rounded mantissa is below 2^96. A value that rounds to 0 is stored as positive.
  int scale = v.exponent < 0 ? std::min(28, -v.exponent) : 0;
  for (; scale >= 0; --scale) {
    U128 m;
    if (!roundedMagnitude(v, scale, m) || m >= kTwoPow96) continue;
    out = Decimal{};
    out.scale = static_cast<std::uint8_t>(scale);
    out.negative = v.negative && m != 0;
    out.hi32 = static_cast<std::uint32_t>(m >> 64);
    out.lo64 = static_cast<std::uint64_t>(m);
    return S_OK;
  }
  return DISP_E_OVERFLOW;
}

int compareExact(const ExactNumber& a, const ExactNumber& b) noexcept {
  if (a.negative != b.negative) return a.negative ? -1 : 1;
  if (a.isZero() || b.isZero()) {
    if (a.isZero() && b.isZero()) return 0;
    const bool aLarger = b.isZero();
    return (aLarger != a.negative) ? 1 : -1;
  }
  int magnitude = 0;
  // Position of the leading digit decides first.
  const long long aTop = static_cast<long long>(a.digits.size()) + a.exponent;
  const long long bTop = static_cast<long long>(b.digits.size()) + b.exponent;
  if (aTop != bTop) {
    magnitude = aTop < bTop ? -1 : 1;
  } else {
    // At equal leading positions, string order is numeric order: "12" (1.2) sorts below "125"
    // (1.25).
    const int c = a.digits.compare(b.digits);  // same leading position: digit by digit
    magnitude = c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return a.negative ? -magnitude : magnitude;
}

}  // namespace orvane
