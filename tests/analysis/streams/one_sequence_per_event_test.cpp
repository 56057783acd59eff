/*
 * Tests oneSequencePerEvent against a table of cases, each with the found sequences given, the
 * ones expected to be kept and a name to print on failure. Each found_sequence has its record ids
 * and a period in seconds. Both lists are rendered to text with shown and compared, so any
 * difference in order, ids or period appears in the message.
 */
#include "analysis/streams/one_sequence_per_event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

using Ids = std::vector<std::int32_t>;

struct Case {
  const char* name;
  std::vector<found_sequence> given;
  std::vector<found_sequence> kept;
};

// Writes each sequence as "[1 2 3 @60] ", with the period cast to int, so fractions of a second
// are not compared.
std::string shown(const std::vector<found_sequence>& sequences) {
  std::string text;
  for (const found_sequence& s : sequences) {
    text += "[";
    for (std::int32_t id : s.recordIds) text += std::to_string(id) + " ";
    text += "@" + std::to_string(static_cast<int>(s.periodSeconds)) + "] ";
  }
  return text;
}

// Each event stays in the first sequence that holds it in the order longest, shorter period,
// lower first id; a sequence sharing any event with one kept before it goes whole.
TEST(OneSequencePerEvent, KeepsTheLongestSequenceOfEachEventInTheOrderOfChoice) {
  const std::vector<Case> cases = {
      {"a beacon's multiples go",
       {{{1, 2, 3, 4, 5, 6}, 60}, {{1, 3, 5}, 120}, {{2, 4, 6}, 120}},
       {{{1, 2, 3, 4, 5, 6}, 60}}},
      {"the longest wins whatever its period, reported first",
       {{{1, 3, 5}, 60}, {{1, 2, 3, 4}, 90}},
       {{{1, 2, 3, 4}, 90}}},
      {"equally long: the shorter period",
       {{{1, 2, 3}, 120}, {{3, 4, 5}, 60}},
       {{{3, 4, 5}, 60}}},
      {"equally long, one period: the lower first id, whatever the order given",
       {{{7, 8, 9}, 60}, {{5, 7, 11}, 60}},
       {{{5, 7, 11}, 60}}},
      {"disjoint sequences all stay, in the order of choice",
       {{{10, 11}, 30}, {{1, 2, 3}, 60}, {{4, 5, 6}, 60}, {{20, 21}, 20}},
       {{{1, 2, 3}, 60}, {{4, 5, 6}, 60}, {{20, 21}, 20}, {{10, 11}, 30}}},
      {"one shared event is enough to drop a sequence",
       {{{1, 2, 3, 4}, 60}, {{4, 9, 10}, 60}, {{9, 10, 11}, 90}},
       {{{1, 2, 3, 4}, 60}, {{9, 10, 11}, 90}}},
      {"ids need not rise with time; negative ids are events too",
       {{{9, -3, 4}, 60}, {{-3, 12}, 60}, {{100, 50}, 60}},
       {{{9, -3, 4}, 60}, {{100, 50}, 60}}},
      {"nothing given", {}, {}},
  };
  for (const Case& c : cases) {
    // The order of the kept sequences matters, as in the case of disjoint sequences, where [10 11]
    // comes after the longer ones despite being given first.
    const std::vector<found_sequence> kept = oneSequencePerEvent(c.given);
    EXPECT_EQ(shown(kept), shown(c.kept)) << c.name;
  }
}

}  // namespace
}  // namespace orvane
