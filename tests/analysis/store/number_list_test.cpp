#include "analysis/store/number_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "platform/oleaut/number_format.h"
#include "platform/oleaut/utf8.h"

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
