/*
 * Tests the LIKE matcher: "%" takes any run, "_" takes one character, bracket sets allow ranges
 * and "^", only A-Z fold case, and an unclosed "[" is literal text. A parameterised table checks
 * single pattern and text pairs. Other tests check which direct matcher shape a pattern gets,
 * recompiling, the pointer-range overload, and long "%" runs that must not backtrack. Random
 * patterns built from tokens are checked against a dynamic-programming reference that encodes each
 * token's meaning.
 */
#include "analysis/filter/like_pattern.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace orvane {
namespace {

using Shape = LikePattern::Shape;

struct LikeCase {
  const wchar_t* pattern;
  const wchar_t* text;
  bool expected;
};

// gtest finds this overload by argument lookup and uses it to name a failing parameter. Each wide
// character is narrowed to char for printing.
void PrintTo(const LikeCase& c, std::ostream* os) {
  *os << "pattern '" << std::string(c.pattern, c.pattern + std::wcslen(c.pattern)) << "' text '"
      << std::string(c.text, c.text + std::wcslen(c.text)) << "'";
}

class LikeTable : public ::testing::TestWithParam<LikeCase> {};

TEST_P(LikeTable, MatchesAsSqlLike) {
  const LikeCase& c = GetParam();
  EXPECT_EQ(LikePattern(c.pattern).matches(std::wstring_view(c.text)), c.expected);
}

// Lone set members fold case like plain letters ([ab] takes "A"), while ranges compare exact
// characters ([a-c] rejects "B"). "[]" contributes nothing, and "[^]" is a literal caret.
INSTANTIATE_TEST_SUITE_P(
    Cases, LikeTable,
    ::testing::Values(
        // empty pattern and "%"
        LikeCase{L"", L"", true}, LikeCase{L"", L"a", false}, LikeCase{L"%", L"", true},
        LikeCase{L"%", L"anything", true}, LikeCase{L"%%%", L"", true},
        // exact text, case of A-Z only
        LikeCase{L"abc", L"abc", true}, LikeCase{L"ABC", L"abc", true},
        LikeCase{L"abc", L"abcd", false}, LikeCase{L"abc", L"ab", false},
        LikeCase{L"\u00c9t\u00e9", L"\u00e9t\u00e9", false},  // only A-Z fold
        // prefix, suffix, containment
        LikeCase{L"drop%", L"DROPPED", true}, LikeCase{L"drop%", L"dro", false},
        LikeCase{L"%log", L"syslog", true}, LikeCase{L"%log", L"logs", false},
        LikeCase{L"%og%", L"syslog", true}, LikeCase{L"%og%", L"OGRE", true},
        LikeCase{L"%og%", L"o g", false}, LikeCase{L"a%c", L"ac", true},
        LikeCase{L"a%c", L"abbbc", true}, LikeCase{L"a%c", L"abcb", false},
        LikeCase{L"ab%ba", L"aba", false},  // head and tail must not overlap
        LikeCase{L"%%%x", L"yyx", true}, LikeCase{L"%%%x", L"xy", false},
        // "_" is exactly one character at its place
        LikeCase{L"a_c", L"abc", true}, LikeCase{L"a_c", L"aXc", true},
        LikeCase{L"a_c", L"ac", false}, LikeCase{L"a_c", L"abbc", false},
        LikeCase{L"%ab_cd", L"xabQcd", true}, LikeCase{L"%ab_cd", L"xabQQcd", false},
        LikeCase{L"%ab_cd", L"xabcd", false}, LikeCase{L"%a_", L"ab", true},
        LikeCase{L"%a_", L"abc", false}, LikeCase{L"%a_", L"a", false},
        LikeCase{L"%_", L"", false}, LikeCase{L"%_", L"z", true},
        LikeCase{L"_%_", L"z", false}, LikeCase{L"_%_", L"zz", true},
        LikeCase{L"%a_b%", L"xxaXbyy", true}, LikeCase{L"%a_b%", L"xxabyy", false},
        LikeCase{L"%a%b%c", L"cbaabc", true}, LikeCase{L"%a%b%c", L"cbacb", false},
        // sets
        LikeCase{L"[ab]", L"A", true}, LikeCase{L"[ab]", L"c", false},
        LikeCase{L"[ab]", L"", false}, LikeCase{L"[a-c]", L"b", true},
        LikeCase{L"[a-c]", L"B", false}, LikeCase{L"[xa-c-e]", L"b", true},
        LikeCase{L"[xa-c-e]", L"x", false},  // x-e is an empty range
        LikeCase{L"[ea-c-x]", L"f", true}, LikeCase{L"[ea-c-x]", L"d", false}, LikeCase{L"[a-]", L"a", true},
        LikeCase{L"[a-]", L"-", true}, LikeCase{L"[a-]", L"b", false},
        LikeCase{L"[-a]", L"-", true}, LikeCase{L"[^a]", L"b", true},
        LikeCase{L"[^a]", L"A", false}, LikeCase{L"[^a]", L"", false},
        LikeCase{L"[^a-c]", L"d", true}, LikeCase{L"[^a-c]", L"b", false},
        LikeCase{L"[^]", L"^", true}, LikeCase{L"[^]", L"x", false},
        LikeCase{L"[]x", L"x", true}, LikeCase{L"%[ab]", L"zzB", true},
        LikeCase{L"%[ab]", L"ab c", false}, LikeCase{L"%[^ab]", L"abz", true},
        LikeCase{L"%[^ab]", L"za", false}, LikeCase{L"x[0-9][0-9]%", L"X42 rest", true},
        LikeCase{L"x[0-9][0-9]%", L"x4a", false},
        // wildcards written as one-member sets are literal ("escapes")
        LikeCase{L"100[%]", L"100%", true}, LikeCase{L"100[%]", L"1000", false},
        LikeCase{L"a[_]b", L"a_b", true}, LikeCase{L"a[_]b", L"axb", false},
        LikeCase{L"[[]x]", L"[x]", true}, LikeCase{L"%[%]%", L"5% off", true},
        LikeCase{L"%[%]%", L"5 off", false}, LikeCase{L"a]b", L"a]b", true},
        // unclosed sets are literal text
        LikeCase{L"[abc", L"abc", true}, LikeCase{L"[abc", L"a", false},
        LikeCase{L"%[abc", L"xxABC", true}, LikeCase{L"%[abc", L"abcx", false},
        LikeCase{L"[a%_", L"a%_", true}, LikeCase{L"[a%_", L"axy", false}));

struct ShapeCase {
  const wchar_t* pattern;
  Shape shape;
};

// Literal text with only leading and trailing "%" runs gets a direct shape, and repeated "%"
// collapse. Any "_", set or inner "%" makes the pattern General, even "[%]". The empty "[]"
// vanishes, so "[]abc" is Exact.
TEST(LikePatternShape, CommonShapesTakeTheDirectMatcher) {
  const ShapeCase cases[] = {
      {L"", Shape::Exact},         {L"abc", Shape::Exact},      {L"abc%", Shape::Prefix},
      {L"%abc", Shape::Suffix},    {L"%abc%", Shape::Contains}, {L"%", Shape::Any},
      {L"%%", Shape::Any},         {L"a%c", Shape::General},    {L"a_c", Shape::General},
      {L"%[ab]", Shape::General},  {L"%a%b%", Shape::General},  {L"[%]", Shape::General},
      {L"[]abc", Shape::Exact},    {L"%%abc%%", Shape::Contains},
  };
  for (const ShapeCase& c : cases) {
    EXPECT_EQ(LikePattern(c.pattern).shape(), c.shape)
        << std::string(c.pattern, c.pattern + std::wcslen(c.pattern));
  }
}

// compile replaces both the stored pattern text and the matching. A default-built pattern behaves
// like the empty pattern and matches only empty text.
TEST(LikePatternCompile, RecompileReplacesThePattern) {
  LikePattern p(L"a%");
  EXPECT_TRUE(p.matches(std::wstring_view(L"abc")));
  p.compile(L"%c");
  EXPECT_EQ(p.pattern(), L"%c");
  EXPECT_TRUE(p.matches(std::wstring_view(L"abc")));
  EXPECT_FALSE(p.matches(std::wstring_view(L"cab")));
  EXPECT_TRUE(LikePattern().matches(std::wstring_view(L"")));
  EXPECT_FALSE(LikePattern().matches(std::wstring_view(L"x")));
}

TEST(LikePatternCompile, PointerRangeFormMatchesTheSame) {
  const std::wstring text = L"firewall drop";
  LikePattern p(L"%DROP");
  // Matching on [begin, end) ignores case, so "%DROP" takes the trailing "drop".
  EXPECT_TRUE(p.matches(text.data(), text.data() + text.size()));
  // Only "fire" is in range, which does not end in "drop".
  EXPECT_FALSE(p.matches(text.data(), text.data() + 4));
}

// Many "%" over a long text that almost matches: a backtracking matcher takes exponential
// time here; this one must finish at once with the right answer.
TEST(LikePatternMatch, ManyPercentSignsDoNotBacktrack) {
  const std::wstring text(20000, L'a');
  std::wstring pattern;
  // 30 copies of "%a". Text of 20000 'a' satisfies every one, so only the tail decides the result:
  // a missing 'b' fails, while "_a" needs just any character then 'a' at the end.
  for (int i = 0; i < 30; ++i) pattern += L"%a";
  EXPECT_FALSE(LikePattern(pattern + L"%b").matches(text));
  EXPECT_FALSE(LikePattern(pattern + L"_%b").matches(text));
  EXPECT_TRUE(LikePattern(pattern + L"%").matches(text));
  EXPECT_TRUE(LikePattern(pattern + L"_a").matches(text));
}

// Random patterns built from whole tokens, checked against a plain dynamic-programming
// matcher that knows each token's meaning: covers every matcher path (fast and general).
struct Token {
  const wchar_t* text;
  // percent marks "%", whose accepts is null. Every other token matches exactly one character
  // through accepts.
  bool percent;
  // Encodes the expected folding per token. For example, "[a-b]" accepts only lowercase, because
  // ranges do not fold.
  bool (*accepts)(wchar_t);
};

// Token texts never merge into a different meaning when concatenated, so the pattern string and
// the token list describe the same matcher.
const Token kTokens[] = {
    {L"%", true, nullptr},
    {L"_", false, [](wchar_t) { return true; }},
    {L"a", false, [](wchar_t c) { return c == L'a' || c == L'A'; }},
    {L"B", false, [](wchar_t c) { return c == L'b' || c == L'B'; }},
    {L"[ab]", false, [](wchar_t c) { return c == L'a' || c == L'b' || c == L'A' || c == L'B'; }},
    {L"[^a]", false, [](wchar_t c) { return c != L'a' && c != L'A'; }},
    {L"[a-b]", false, [](wchar_t c) { return c == L'a' || c == L'b'; }},
    {L"[%]", false, [](wchar_t c) { return c == L'%'; }},
};

// Runs in time proportional to tokens times characters. For example, tokens "%","a" on text "Ba"
// give can[1][j] = 1 for every j, and can[2][2] = can[1][1] && accepts('a') = true.
bool referenceMatch(const std::vector<const Token*>& tokens, const std::wstring& text) {
  // can[i][j]: the first i tokens match the first j characters.
  const std::size_t n = tokens.size(), m = text.size();
  std::vector<std::vector<char>> can(n + 1, std::vector<char>(m + 1, 0));
  // No tokens match only no characters; the rest of row 0 stays false.
  can[0][0] = 1;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 0; j <= m; ++j) {
      if (tokens[i - 1]->percent) {
        // "%" either matches nothing more (the row above, same j) or absorbs one more character
        // (same row, j - 1).
        can[i][j] = can[i - 1][j] || (j > 0 && can[i][j - 1]);
      } else {
        // A one-character token must consume exactly text[j - 1] after the previous tokens matched
        // the first j - 1 characters.
        can[i][j] = j > 0 && can[i - 1][j - 1] && tokens[i - 1]->accepts(text[j - 1]);
      }
    }
  }
  return can[n][m] != 0;
}

TEST(LikePatternMatch, AgreesWithReferenceOnRandomPatterns) {
  // A fixed seed makes every run check the same patterns and texts.
  std::mt19937 rng(12345);
  // The alphabet includes '%' for the "[%]" token and 'c', which no letter token accepts. The
  // index uses % 6 to skip the terminating null.
  const wchar_t alphabet[] = L"aAbB%c";
  int checked = 0;
  for (int round = 0; round < 4000; ++round) {
    // 0 to 6 tokens, so the empty pattern is tested too.
    std::vector<const Token*> tokens(rng() % 7);
    std::wstring pattern;
    for (auto& t : tokens) {
      t = &kTokens[rng() % std::size(kTokens)];
      pattern += t->text;
    }
    const LikePattern compiled(pattern);
    for (int k = 0; k < 8; ++k) {
      // Texts of 0 to 8 characters.
      std::wstring text(rng() % 9, L' ');
      for (wchar_t& c : text) c = alphabet[rng() % 6];
      ASSERT_EQ(compiled.matches(text), referenceMatch(tokens, text))
          << "pattern " << std::string(pattern.begin(), pattern.end()) << " text "
          << std::string(text.begin(), text.end());
      ++checked;
    }
  }
  // ASSERT_EQ returns from the test on the first mismatch, so the count reaches 4000 × 8 = 32000
  // only when every comparison agreed.
  EXPECT_EQ(checked, 32000);
}

}  // namespace
}  // namespace orvane
