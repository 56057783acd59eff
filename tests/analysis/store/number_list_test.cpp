#include "analysis/store/number_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

#include "platform/oleaut/number_format.h"
#include "platform/oleaut/utf8.h"
#include "tests/support/scoped_locale.h"

namespace orvane {
namespace {

std::string fast(float v) {
  char text[32];
  return std::string(text, floatText(v, text));
}

std::string exact(float v) { return doubleTextWithDigits(static_cast<double>(v), 6); }

// The numbers are taken from the float's shortest decimal; they must be the six digits of its
// exact value whatever the float. Cases where the two ways could part: ties at the seventh
// digit, carries into a new digit, the edges of the fixed layout, subnormals.
TEST(FloatText, WritesTheSixDigitsOfTheExactValue) {
  const float cases[] = {1234565.0f, 1234575.0f, 0.1234565f, 9.999995f, 9.9999951f, 999999.5f, 999999.4f,
                         123456.5f,  0.0001f,    0.00009999995f, 1e-5f, 100000.0f, 1e6f, 1e-45f, 1.17549e-38f,
                         std::numeric_limits<float>::min(), std::numeric_limits<float>::max(), -0.0f, 0.0f,
                         std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN(), 1.0f / 3, -2.5e-5f, 7.0e22f};
  for (float v : cases) EXPECT_EQ(fast(v), exact(v)) << v;
  // A spread over every sign, exponent and mantissa (every 4 099th bit pattern).
  int differing = 0;
  for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 4099) {
    const auto b = static_cast<std::uint32_t>(bits);
    float v;
    std::memcpy(&v, &b, sizeof v);
    if (fast(v) != exact(v) && ++differing <= 5) ADD_FAILURE() << std::hex << b << ": " << fast(v) << " vs " << exact(v);
  }
}

// The C library's text in the C locale, the one the lists were written in.
std::string printed(float v) {
  const orvane::testing::ScopedLocale c("C");
  char text[64];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

// The stored lists have always been printf's "%g" texts: any value, whatever way it takes
// through floatText, must give the same bytes.
TEST(FloatText, WritesWhatPrintfWritesForG) {
  const float denormalMax = std::nextafter(std::numeric_limits<float>::min(), 0.0f);
  const float cases[] = {
      0.0f, -0.0f, 1.0f, -1.0f, 7.0f, 10.0f, 100.0f, 120000.0f, 999999.0f, -999999.0f, 1e6f, 1000001.0f,
      16777215.0f, 16777216.0f, 2147483648.0f, 4294967296.0f, 123456789.0f,  // large dictionary indexes
      999999.5f, 999999.4f, 999998.5f, 99999.95f, 9999.995f, 0.5f, 1.5f, 2.5f, -0.25f, 0.05f, 0.3f,
      1e-4f, 1e-5f, 0.000099999f, 0.00009999995f, 0.000100001f, 1.00001e-5f, 9.99999e-6f,
      1e21f, 1e20f, 9.999995e20f, 1.2345675e21f, 3.4028235e38f, -3.4028235e38f,
      std::numeric_limits<float>::min(), denormalMax, std::numeric_limits<float>::denorm_min(), -1e-40f,
      std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
      std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()};
  for (float v : cases) EXPECT_EQ(fast(v), printed(v)) << printed(v);

  int differing = 0;
  auto check = [&](float v) {
    if (fast(v) != printed(v) && ++differing <= 5) ADD_FAILURE() << printed(v) << " written as " << fast(v);
  };
  // Every whole number up to 2^20 and a spread beyond, and each neighbour of a power of ten.
  for (std::uint32_t n = 0; n <= (1u << 20); ++n) check(static_cast<float>(n)), check(-static_cast<float>(n));
  for (std::uint32_t n = 1u << 20; n < (1u << 31); n += 7919) check(static_cast<float>(n));
  for (int k = -45; k <= 38; ++k) {
    const float p = std::pow(10.0f, static_cast<float>(k));
    float v = std::nextafter(p, 0.0f);
    for (int i = 0; i < 4; ++i, v = std::nextafter(v, HUGE_VALF)) check(v), check(-v);
  }
  // A spread over every sign, exponent and mantissa.
  for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 65521) {
    const auto b = static_cast<std::uint32_t>(bits);
    float v;
    std::memcpy(&v, &b, sizeof v);
    check(v);
  }

  std::string list = "x";
  appendNumberList(cases, std::size(cases), list);
  std::string expected = "x";
  for (float v : cases) expected += printed(v) + ' ';
  EXPECT_EQ(list, expected);
  list.clear();
  appendNumberList(cases, 0, list);
  EXPECT_EQ(list, "");
}

TEST(NumberList, ReadsBackWhatItWroteAndStopsAtWhatIsNoNumber) {
  const float written[] = {0.0f, -2.5e-5f, 1234565.0f, 1.0f / 3, 7.0e22f, std::numeric_limits<float>::infinity()};
  float read[6] = {};
  ASSERT_EQ(readNumberList(numberList(written, 6), read, 6), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(std::string(fast(read[i])), fast(written[i])) << i;

  struct Case {
    const wchar_t* text;
    std::size_t count;
  };
  for (const Case c : {Case{L"", 0}, Case{L"  1 2", 2}, Case{L"1 +2 3", 3}, Case{L"1 2 3 4", 3}, Case{L"1,5 2", 1},
                       Case{L"1 x 3", 1}, Case{L"1 \u00e9 3", 1}, Case{L"1e999 2", 2}}) {
    float values[3] = {-1.0f, -1.0f, -1.0f};
    EXPECT_EQ(readNumberList(c.text, values, 3), c.count) << toUtf8(c.text);
  }
}

}  // namespace
}  // namespace orvane
