/*
 * Checks the string similarity pipeline from splitting to matrices. splitString cuts a value into
 * parts at delimiter characters, normaliseStrings cuts and upper-cases, and prepareStrings yields
 * PreparedString values that a StringComparer scores with four measures mixed by coefficients.
 * StringStatistics and StringMatrix hold the pairwise scores. Expected scores are worked by hand
 * from the rule these tests pin down: each part pair scores its matching characters, part i counts
 * weight^i times, and the whole measures score the concatenated parts. The matrices are also
 * checked for symmetry, on-demand filling after a stop, caching, key mapping, progress logging and
 * agreement between threads.
 */
#include "analysis/engine/string_similarity.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "analysis/base/notificator.h"
#include "analysis/engine/string_matrix.h"

namespace orvane {
namespace {

// Runs one value through prepareStrings. The final true leaves case as written, as
// normaliseStrings does with that flag, and front() takes the one prepared value.
PreparedString prepare(const std::wstring& text, const std::wstring& delimiters = L"/\\",
                       bool sorted = false) {
  return prepareStrings({text}, delimiters, sorted, -1, true).front();
}

// The value of one measure alone: its coefficient 1, the others 0.
double measure(int which, const std::wstring& a, const std::wstring& b, float weight = 0.5f) {
  // Both weights get the same value, so the result does not depend on which of the two weights a
  // measure uses.
  const float weights[2] = {weight, weight};
  float coeffs[4] = {0, 0, 0, 0};
  // Index which, from 0 to 3, picks the measure in the order HandCheckedPairs lists them: ordered,
  // unordered, whole ordered, whole unordered.
  coeffs[which] = 1.0f;
  const StringComparer comparer(weights, coeffs);
  return comparer.similarity(prepare(a), prepare(b));
}

// Adjacent delimiters make no empty part, and leading or trailing ones are dropped. A value made
// only of delimiters, or an empty one, stays one part. With sorted set, parts order by character
// code, so "Alpha" comes before "alpha".
TEST(StringSplit, PartsAtDelimiters) {
  struct Case {
    std::wstring value;
    bool sorted;
    std::vector<std::wstring> parts;
  };
  const Case cases[] = {
      {L"/a/b/", false, {L"a", L"b"}},
      {L"a//b\\c", false, {L"a", L"b", L"c"}},
      {L"///", false, {L"///"}},  // nothing but delimiters: one part, the whole value
      {L"", false, {L""}},
      {L"b/a/b", true, {L"a", L"b", L"b"}},
      {L"b/a/b", false, {L"b", L"a", L"b"}},
      {L"zeta/Alpha/alpha", true, {L"Alpha", L"alpha", L"zeta"}},  // by character code
  };
  for (const Case& c : cases) {
    // Parts are a start and a length into the original value, so their texts are cut out here for
    // comparison.
    const std::vector<StringPart> parts = splitString(c.value, L"/\\", c.sorted);
    std::vector<std::wstring> texts;
    for (const StringPart& p : parts) texts.push_back(c.value.substr(p.start, p.length));
    EXPECT_EQ(texts, c.parts) << std::string(c.value.begin(), c.value.end());
  }
}

// Values are cut to the limit first, then only a to z are upper-cased. "index.html" becomes "IND",
// "ab" is shorter than 3 and stays whole, and the accented letters pass through unchanged.
TEST(StringNormalise, CutsAndUpperCasesOnlyAsciiLetters) {
  std::vector<std::wstring> values = {L"index.html", L"ab", L"\u00e9t\u00e9x"};
  normaliseStrings(values, 3, false);
  EXPECT_EQ(values[0], L"IND");
  EXPECT_EQ(values[1], L"AB");
  EXPECT_EQ(values[2], L"\u00e9T\u00e9");  // only a..z change, as in the default locale

  std::vector<std::wstring> kept = {L"index.html"};
  // With the last flag true, neither case nor length changes.
  normaliseStrings(kept, -1, true);
  EXPECT_EQ(kept[0], L"index.html");
  normaliseStrings(kept, 0, true);  // zero means no limit
  EXPECT_EQ(kept[0], L"index.html");
}

TEST(StringMeasures, HandCheckedPairs) {
  // Weights 0.5. Measures: 0 ordered, 1 unordered, 2 whole ordered, 3 whole unordered.
  struct Case {
    std::wstring a;
    std::wstring b;
    double o, u, wo, wu;
  };
  // For "ab/c" against "a/bc", ordered scores "ab"~"a" as 1 and "c"~"bc" as 0, a total of 1;
  // unordered finds c in "bc", adding 0.5 for 1.5; both whole forms compare "abc" with "abc",
  // giving 3. For "x/abc/zz" against "y/abc", part two scores 3 x 0.5 = 1.5, and whole ordered
  // matches a, b, c at positions 1 to 3 for 3.
  const Case cases[] = {
      {L"abc", L"abd", 2, 2, 2, 2},
      {L"abc", L"bc", 0, 2, 0, 2},      // positions, not alignment
      {L"aab", L"abb", 2, 2, 2, 2},     // multiset: a once, b once
      {L"ab/c", L"a/bc", 1, 1.5, 3, 3}, // parts ab|c vs a|bc; concatenations agree
      {L"a/bc", L"a/bd", 1.5, 1.5, 2, 2},
      {L"x/abc/zz", L"y/abc", 1.5, 1.5, 3, 3},  // parts beyond the shorter list ignored
      {L"", L"abc", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a.begin(), c.a.end()) + " ~ " + std::string(c.b.begin(), c.b.end()));
    EXPECT_DOUBLE_EQ(measure(0, c.a, c.b), c.o);
    EXPECT_DOUBLE_EQ(measure(1, c.a, c.b), c.u);
    EXPECT_DOUBLE_EQ(measure(2, c.a, c.b), c.wo);
    EXPECT_DOUBLE_EQ(measure(3, c.a, c.b), c.wu);
    // Every measure is symmetric.
    for (int m = 0; m < 4; ++m) EXPECT_DOUBLE_EQ(measure(m, c.a, c.b), measure(m, c.b, c.a));
  }
}

TEST(StringComparer, MixesMeasuresByCoefficients) {
  const float weights[2] = {0.35f, 0.35f};
  const float coeffs[4] = {0.9f, 0.1f, 0.0f, 0.0f};
  const StringComparer comparer(weights, coeffs);
  // a/bc and a/bd score 1 for part a plus 0.35 for the shared b in part two, 1.35 under both the
  // ordered and unordered measures. The coefficients 0.9 and 0.1 sum to 1, so the mix is 1.35.
  EXPECT_NEAR(comparer.similarity(prepare(L"a/bc"), prepare(L"a/bd")), 1.35f, 1e-6);

  // Self-similarity with part lengths 3, 2, 1 and decay 0.5: O = U = 3 + 1 + 0.25,
  // WO = WU = 6.
  const float half[2] = {0.5f, 0.5f};
  const float all[4] = {1.0f, 2.0f, 3.0f, 4.0f};
  const StringComparer mix(half, all);
  const PreparedString v = prepare(L"abc/de/f");
  // Worked total: 4.25 + 8.5 + 18 + 24 = 54.75.
  EXPECT_FLOAT_EQ(mix.similarity(v, v), 4.25f * 1 + 4.25f * 2 + 6 * 3 + 6 * 4);

  // A default-constructed comparer scores even a value against itself as 0.
  const StringComparer none;
  EXPECT_FLOAT_EQ(none.similarity(v, v), 0.0f);
}

// The false flag before the comparer makes the fill upper-case values. Every element must equal a
// direct comparer call, including those for the empty value and the backslash path.
TEST(StringStatistics, CompleteMatrixIsSymmetricWithSelfSimilarityOnDiagonal) {
  const float weights[2] = {0.35f, 0.5f};
  const float coeffs[4] = {0.4f, 0.3f, 0.2f, 0.1f};
  const StringComparer comparer(weights, coeffs);
  std::vector<std::wstring> values = {L"/usr/bin/ls", L"/usr/bin/cat", L"/etc/passwd",
                                      L"c:\\windows\\cmd.exe", L"", L"/USR/BIN/LS"};
  StringStatistics stats;
  ASSERT_TRUE(stats.fillInMatrix(values, L"/\\", false, -1, false, comparer));
  StringMatrix& m = *stats.matrix();
  ASSERT_TRUE(m.complete());
  ASSERT_EQ(m.width(), 6);
  // These values are prepared with the same delimiters, sorting, limit and case flag as the fill,
  // so prepared[a] matches row a.
  const std::vector<PreparedString> prepared = prepareStrings(values, L"/\\", false, -1, false);
  for (int a = 0; a < 6; ++a) {
    for (int b = 0; b < 6; ++b) {
      EXPECT_FLOAT_EQ(m.similarity(a, b), m.similarity(b, a));
      EXPECT_FLOAT_EQ(m.similarity(a, b), comparer.similarity(prepared[a], prepared[b]));
    }
  }
  // Case-insensitive: /usr/bin/ls and /USR/BIN/LS are the same prepared value.
  EXPECT_FLOAT_EQ(m.similarity(0, 5), m.similarity(0, 0));
  // Index 6 equals the width, one past the last value.
  EXPECT_THROW(m.similarity(6, 0), std::out_of_range);
}

// The stop is requested before fillInMatrix runs, so it returns false and element (0,1) keeps the
// -1 mark. similarity then computes a/b~a/c itself: part a scores 1 under both the ordered and
// unordered measures and b~c scores 0, so the result is 1 + 1.
TEST(StringStatistics, StoppedFillLeavesAMatrixThatStillAnswersRight) {
  StopFlagNotificator stop;
  stop.requestStop();
  const float weights[2] = {0.5f, 0.5f};
  const float coeffs[4] = {1, 1, 0, 0};
  const StringComparer comparer(weights, coeffs);
  std::vector<std::wstring> values = {L"a/b", L"a/c", L"b"};
  StringStatistics stats;
  EXPECT_FALSE(stats.fillInMatrix(values, L"/", false, -1, true, comparer, &stop));
  StringMatrix& m = *stats.matrix();
  EXPECT_FALSE(m.complete());
  EXPECT_FLOAT_EQ(m.matrix().at(0, 1), -1.0f);
  EXPECT_FLOAT_EQ(m.similarity(0, 1), 1.0f + 1.0f);  // computed on demand
}

// Rows cover all current values. Columns cover the trained ones plus, when some current value is
// new, one column for self-similarities: here 2 trained and 1 new give 2 + 1.
TEST(StringMatrix, ClassificationKindComputesOnDemandWithSelfColumn) {
  const float weights[2] = {0.5f, 0.5f};
  const float coeffs[4] = {1, 0, 0, 0};
  const StringComparer comparer(weights, coeffs);
  // Two trained values, one value met only in classification.
  StringMatrix m({L"abc", L"abd", L"xbcd"}, {L"abc", L"abd"}, L"/", false, -1, true, comparer);
  EXPECT_EQ(m.knownCount(), 2);
  EXPECT_EQ(m.width(), 3);  // one extra column for self-similarities of new values
  EXPECT_EQ(m.height(), 3);
  EXPECT_FLOAT_EQ(m.matrix().at(2, 0), -1.0f);
  EXPECT_FLOAT_EQ(m.similarity(2, 0), 2.0f);  // xbcd ~ abc: b, c
  EXPECT_FLOAT_EQ(m.matrix().at(2, 0), 2.0f);  // cached
  EXPECT_FLOAT_EQ(m.matrix().at(0, 2), -1.0f); // only that element, not its mirror
  EXPECT_FLOAT_EQ(m.similarity(2, 2), 4.0f);   // self-similarity of the new value
  EXPECT_FLOAT_EQ(m.similarity(0, 1), 2.0f);

  // No new values: no extra column.
  StringMatrix same({L"abc"}, {L"abc"}, L"/", false, -1, true, comparer);
  EXPECT_EQ(same.width(), 1);
}

TEST(StringMatrix, KeyedKindMapsValueIndices) {
  const float weights[2] = {0.5f, 0.5f};
  const float coeffs[4] = {0, 0, 0, 1};
  const StringComparer comparer(weights, coeffs);
  const std::map<std::int32_t, std::wstring> values = {{7, L"aab"}, {3, L"abb"}};
  // Keys become indices, so the width is the largest key plus one, 8 for key 7, and a key with no
  // value such as 4 throws. Under whole unordered, aab~abb shares one a and one b for 2, and aab
  // with itself scores 3.
  StringMatrix m(values, L"/", false, -1, true, comparer);
  EXPECT_EQ(m.width(), 8);
  EXPECT_FLOAT_EQ(m.similarity(7, 3), 2.0f);
  EXPECT_FLOAT_EQ(m.similarity(7, 7), 3.0f);
  EXPECT_THROW(m.similarity(4, 3), std::out_of_range);
}

}  // namespace
}  // namespace orvane

#include <fstream>
#include <sstream>

#include "analysis/base/diagnostic_log.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

// Reads from the given byte offset to the end of the file, so only text appended after that offset
// is searched.
std::string readFrom(const std::string& path, std::streamoff offset) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(offset);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(StringStatistics, FillWritesProgressEvery32RowsToTheDiagnosticLog) {
  const std::string path = toUtf8(diagnosticLogPath());
  ASSERT_FALSE(path.empty());
  std::streamoff before = 0;
  {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // If the log does not exist yet, the offset stays 0 and the whole file is read afterwards.
    if (in) before = in.tellg();
  }
  std::vector<std::wstring> values;
  // 40 rows pass exactly one multiple of 32, so lines appear for rows 0 and 32 and none for row 1.
  for (int i = 0; i < 40; ++i) values.push_back(L"v" + std::to_wstring(i));
  const float weights[2] = {0.5f, 0.5f};
  const float coeffs[4] = {1, 0, 0, 0};
  setDiagnosticsEnabled(true);
  StringStatistics stats;
  stats.fillInMatrix(values, L"/", false, -1, true, StringComparer(weights, coeffs));
  setDiagnosticsEnabled(false);

  const std::string log = readFrom(path, before);
  EXPECT_NE(log.find("StringStatistics::fillInMatrix(40) starts calculating Matrix values\n"),
            std::string::npos);
  EXPECT_NE(log.find("\n0 rows processed\n"), std::string::npos);
  EXPECT_NE(log.find("\n32 rows processed\n"), std::string::npos);
  EXPECT_EQ(log.find("\n1 rows processed\n"), std::string::npos);
  EXPECT_NE(log.find("StringStatistics::fillInMatrix() finished calculating Matrix values\n"),
            std::string::npos);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// Threads scoring events share one matrix computed on demand: every element they ask for at
// once comes out as one thread computing them in turn gives it.
void expectThreadsAtOnceGiveTheSerialElements(const float coeffs[4]) {
  // There are 60 current values of the form host<7v>/net<v mod 5>, and the first 40 serve as
  // trained ones. The other 20 rows are new values, which brings in the extra self column.
  const float weights[2] = {0.5f, 0.5f};
  const StringComparer comparer(weights, coeffs);
  std::vector<std::wstring> current, trained;
  for (int v = 0; v < 60; ++v) current.push_back(L"host" + std::to_wstring(v * 7) + L"/net" + std::to_wstring(v % 5));
  for (int v = 0; v < 40; ++v) trained.push_back(current[static_cast<std::size_t>(v)]);
  // Both matrices are built alike. serial is read in one thread to give the expected elements,
  // while shared starts uncomputed and is filled only by the threads' on-demand calls.
  StringMatrix serial(current, trained, L"/", false, -1, true, comparer);
  StringMatrix shared(current, trained, L"/", false, -1, true, comparer);
  const std::int32_t rows = serial.height(), columns = serial.width();
  std::vector<float> expected;
  for (std::int32_t a = 0; a < rows; ++a)
    for (std::int32_t b = 0; b < columns; ++b) expected.push_back(serial.similarity(a, b));

  std::vector<std::vector<float>> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < seen.size(); ++t)
    threads.emplace_back([&, t] {
      // Each thread walks the matrix from another start, so that they meet on elements.
      for (std::int32_t k = 0; k < rows * columns; ++k) {
        // Thread t starts at element 97t and wraps modulo rows x columns, so each thread reads
        // every element exactly once in a rotated order: thread 1 begins at 97, thread 2 at 194.
        const std::int32_t at = (k + static_cast<std::int32_t>(t) * 97) % (rows * columns);
        seen[t].push_back(shared.similarity(at / columns, at % columns));
      }
    });
  for (auto& thread : threads) thread.join();
  for (std::size_t t = 0; t < seen.size(); ++t)
    for (std::int32_t k = 0; k < rows * columns; ++k) {
      const std::int32_t at = (k + static_cast<std::int32_t>(t) * 97) % (rows * columns);
      // The comparison is exact float equality: concurrent computing must give the same bits as
      // the serial pass, not merely close values.
      ASSERT_EQ(seen[t][static_cast<std::size_t>(k)], expected[static_cast<std::size_t>(at)]) << t << " " << at;
    }
}

TEST(StringMatrix, ElementsAskedByManyThreadsAtOnceEqualThoseOfOne) {
  // The second set uses every measure, and so every scratch buffer of the comparer.
  const float coefficientSets[2][4] = {{1, 1, 0, 0}, {0.25f, 0.5f, 1, 2}};
  for (const float* coeffs : coefficientSets) {
    // coeffs[2] is 0 in the first set and 1 in the second, which tells the sets apart in failure
    // messages.
    SCOPED_TRACE(coeffs[2]);
    expectThreadsAtOnceGiveTheSerialElements(coeffs);
  }
}

}  // namespace
}  // namespace orvane
