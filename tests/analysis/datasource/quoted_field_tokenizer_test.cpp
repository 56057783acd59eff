/*
 * Tests QuotedFieldTokenizer, which splits a wide string at a delimiter, takes a quoted field
 * whole, and hands out fields that point into the given text.
 */
#include "analysis/datasource/quoted_field_tokenizer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Collects fields until atEnd. A trailing delimiter yields no empty last field, while a lone ","
// yields one.
std::vector<std::wstring> fields(const std::wstring& text, wchar_t delimiter = L',') {
  QuotedFieldTokenizer tokenizer(text, delimiter);
  std::vector<std::wstring> out;
  while (!tokenizer.atEnd()) out.emplace_back(tokenizer.next());
  return out;
}

TEST(QuotedFieldTokenizer, SplitsAtDelimitersAndTakesQuotedFieldsWhole) {
  struct Case {
    const wchar_t* text;
    std::vector<std::wstring> fields;
  };
  const Case cases[] = {
      {L"a,\"b,c\",d", {L"a", L"b,c", L"d"}},
      {L"a,,b", {L"a", L"", L"b"}},
      {L"a,b,", {L"a", L"b"}},
      {L"", {}},
      {L",", {L""}},
      {L"x \"q\" y,z", {L"q", L"z"}},          // text around the quotes is dropped
      {L"\"say \"\"hi\"\"\",n", {L"say ", L"n"}},  // doubled quotes are not unescaped
      {L"a,\"open field, never closed", {L"a", L"open field, never closed"}},
      {L"\"\",b", {L"", L"b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(fields(c.text), c.fields) << c.text;
  EXPECT_EQ(fields(L"1\t\"2\t3\"\t4", L'\t'), (std::vector<std::wstring>{L"1", L"2\t3", L"4"}));
}

TEST(QuotedFieldTokenizer, FieldsPointIntoTheText) {
  const std::wstring text = L"ab,\"cd\"";
  QuotedFieldTokenizer tokenizer(text, L',');
  // The quoted field starts at offset 4, just past its opening quote: "ab" fills 0 and 1, the
  // comma 2 and the quote 3.
  EXPECT_EQ(tokenizer.next().data(), text.data());
  EXPECT_EQ(tokenizer.next().data(), text.data() + 4);
  EXPECT_TRUE(tokenizer.atEnd());
  // Past the end, next gives an empty field.
  EXPECT_TRUE(tokenizer.next().empty());
}

}  // namespace
}  // namespace orvane
