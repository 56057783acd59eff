#include "analysis/store/number_list.h"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/oleaut/number_format.h"

namespace orvane {
namespace {

constexpr int kDigits = 6;

// The exact form: every float widened to double and rounded to six digits.
std::size_t exactText(float value, char* buffer) {
  return doubleTextWithDigits(static_cast<double>(value), kDigits, buffer, 32);
}

// 10^k for the exponents a normal float's six digits need, as the compiler rounds the
// literals (correctly).
constexpr int kLowestPower = -40;
constexpr double kPowersOfTen[] = {
    1e-40, 1e-39, 1e-38, 1e-37, 1e-36, 1e-35, 1e-34, 1e-33, 1e-32, 1e-31, 1e-30, 1e-29, 1e-28,
    1e-27, 1e-26, 1e-25, 1e-24, 1e-23, 1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15,
    1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,
    1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17,
    1e18, 1e19, 1e20, 1e21, 1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31, 1e32, 1e33,
    1e34, 1e35, 1e36, 1e37, 1e38, 1e39, 1e40, 1e41, 1e42, 1e43, 1e44, 1e45};

double powerOfTen(int k) { return kPowersOfTen[k - kLowestPower]; }

// The text of the two-digit numbers 00 to 99, one after the other.
constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Pieces of up to kCopied digits are copied as one block of that size, which the compiler
// makes a single move: the digits are held with room behind them, and every text is written
// to a buffer of 32 bytes, longer than the longest text and one block.
constexpr std::size_t kCopied = 8;

// Writes the six digits (count of them significant: 1 <= count <= 6, no trailing zero before
// them) times 10^exponent for the first digit as "%g" lays it out.
std::size_t layOut(bool negative, const char* digits, int count, int exponent, char* buffer) {
  char* out = buffer;
  if (negative) *out++ = '-';
  if (exponent < -4 || exponent >= kDigits) {
    *out++ = digits[0];
    if (count > 1) {
      *out++ = '.';
      std::memcpy(out, digits + 1, kCopied);
      out += count - 1;
    }
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude >= 100) *out++ = static_cast<char>('0' + magnitude / 100);
    *out++ = static_cast<char>('0' + magnitude / 10 % 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
  } else if (exponent >= 0) {
    const int whole = exponent + 1;
    std::memcpy(out, digits, kCopied);  // the digits after count are zeros
    out += whole;
    if (count > whole) {
      *out++ = '.';
      std::memcpy(out, digits + whole, kCopied);
      out += count - whole;
    }
  } else {
    // "0." and a zero for each place between the point and the first digit (three at most).
    constexpr char kLeading[] = "0.000";
    std::memcpy(out, kLeading, sizeof kLeading - 1);
    out += 1 - exponent;
    std::memcpy(out, digits, kCopied);
    out += count;
  }
  return static_cast<std::size_t>(out - buffer);
}

}  // namespace

std::size_t floatText(float value, char* buffer) {
  // Whole numbers below 10^6 (dictionary indexes, counts, zero) are their own six digits.
  const double magnitude = std::fabs(static_cast<double>(value));
  if (magnitude < 1e6) {
    const auto whole = static_cast<std::uint32_t>(magnitude);
    if (static_cast<double>(whole) == magnitude) {
      char* out = buffer;
      if (std::signbit(value)) *out++ = '-';
      return static_cast<std::size_t>(std::to_chars(out, buffer + 32, whole).ptr - buffer);
    }
  }
  // Rounding the exact value with a double's full expansion is slow. A normal float has 24
  // bits, so its value times a power of ten, in double, is within 1e-9 of the exact product
  // for the six digits wanted: rounding it gives the exact digits unless the product is that
  // close to a half (an exact tie, or nearly so), which takes the exact way, as do
  // subnormals, infinities and NaN.
  if (!std::isfinite(value) || magnitude < std::numeric_limits<float>::min()) return exactText(value, buffer);
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int binaryExponent = static_cast<int>((bits >> 23) & 0xFF) - 127;  // magnitude in [2^e, 2^(e+1))
  // floor(e * log10(2)) for |e| < 128, by a multiply and a shift.
  int exponent = (binaryExponent * 78913) >> 18;
  if (magnitude >= powerOfTen(exponent + 1)) ++exponent;
  if (magnitude < powerOfTen(exponent)) --exponent;
  const double scaled = magnitude * powerOfTen(kDigits - 1 - exponent);
  double whole = static_cast<double>(static_cast<std::int64_t>(scaled));
  const double fraction = scaled - whole;
  if (std::fabs(fraction - 0.5) < 1e-6) return exactText(value, buffer);
  if (fraction > 0.5) whole += 1;
  if (whole >= 1e6) whole = 1e5, ++exponent;
  if (whole < 1e5 || whole >= 1e6) return exactText(value, buffer);
  const auto n = static_cast<std::uint32_t>(whole);
  char digits[kDigits + kCopied] = {};
  std::memcpy(digits, kTwoDigits + 2 * (n / 10000), 2);
  std::memcpy(digits + 2, kTwoDigits + 2 * (n / 100 % 100), 2);
  std::memcpy(digits + 4, kTwoDigits + 2 * (n % 100), 2);
  int count = kDigits;
  while (count > 1 && digits[count - 1] == '0') --count;
  return layOut(value < 0, digits, count, exponent, buffer);
}

void appendNumberList(const float* values, std::size_t count, std::string& out) {
  // Each number is written in place: room for the longest text and its blank each, and for
  // what floatText may touch beyond the last one, cut back to what was written at the end.
  constexpr std::size_t kLongestText = 12;  // "-1.17549e-38"
  std::size_t at = out.size();
  out.resize(at + count * (kLongestText + 1) + 32);
  for (std::size_t i = 0; i < count; ++i) {
    at += floatText(values[i], out.data() + at);
    out[at++] = ' ';
  }
  out.resize(at);
}

std::wstring numberList(const float* values, std::size_t count) {
  std::string text;
  appendNumberList(values, count, text);
  return std::wstring(text.begin(), text.end());  // ASCII
}

std::size_t readNumberList(std::wstring_view text, float* values, std::size_t count) {
  // The list is ASCII; anything else ends it where it stands.
  std::string narrow;
  narrow.reserve(text.size());
  for (const wchar_t c : text) narrow.push_back(c > 0 && c < 0x80 ? static_cast<char>(c) : '\x01');
  const char* at = narrow.data();
  const char* const end = at + narrow.size();
  std::size_t read = 0;
  while (read < count) {
    while (at < end && (*at == ' ' || *at == '\t')) ++at;
    // from_chars takes no leading '+', which printf never writes but a hand-made list may.
    if (at < end && *at == '+') ++at;
    float value = 0.0f;
    const auto [next, error] = std::from_chars(at, end, value);
    if (error != std::errc() && error != std::errc::result_out_of_range) break;
    values[read++] = value;
    at = next;
  }
  return read;
}

}  // namespace orvane
