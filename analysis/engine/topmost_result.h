// The verdict of a classified event: why it is typical, or which cells (column and row of the
// event sequence) make it atypical and by how much.
//
//   TopmostResult          the explaining cells, largest share first, and what else decided the
//                          membership (a precedent, a rule, the closest basis event)
//   typicalEventVerdict,   three process-wide empty results that stand for a verdict by their
//   standardEventVerdict,  address alone: a pointer equal to one of them means that verdict,
//   basisEventVerdict      any other pointer is an explained (or empty) result
//   StandardTopmostNames   the display texts of the special verdicts, supplied by the caller
//   TopmostSettings        the settings of the verdict calculation
//
// Pointers inside a result (columns, precedent, rule, basis event) are borrowed from the model
// and must outlive the result. Plain records: one thread at a time; the markers are never
// changed and may be read from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

struct ColumnDefinition;
class CompiledEvent;
struct EventRule;
struct Precedent;

// The five display texts, in this order. The console fills them from its string table
// ("Basis Event", "Typical Event", "Reclassified Event", "Classified by Rule ", "Impossible to
// estimate").
struct StandardTopmostNames {
  std::wstring basisEvent;
  std::wstring typicalEvent;
  std::wstring reclassifiedEvent;
  std::wstring classifiedByRule;
  std::wstring impossibleToEstimate;
};

// One explaining cell.
struct TopmostEntry {
  const ColumnDefinition* column = nullptr;  // not owned
  std::int32_t row = 0;                      // row in the event sequence, from 0
  // While a verdict is computed: the membership change the cell causes (negative). In a
  // finished result: the cell's fraction of the explanation (positive, all adding up to 1).
  // After toPercentages: a whole-number percentage.
  float share = 0.0f;
};

struct TopmostResult {
  std::vector<TopmostEntry> entries;
  const Precedent* precedent = nullptr;             // set when a precedent decided
  const EventRule* rule = nullptr;                  // set when a rule decided
  const CompiledEvent* closestBasisEvent = nullptr; // the event the explanation is measured against

  // The first entry of that row whose column name equals name ignoring case; entries.end()
  // when there is none.
  std::vector<TopmostEntry>::const_iterator find(const std::wstring& name, std::int32_t row) const;

  // Turns the shares into whole numbers that add up to total: each becomes floor(total x share
  // + 0.5) (computed in single precision), and what is missing or in excess goes to the first
  // of the smallest values. Does nothing when a precedent or rule is set.
  void toPercentages(std::int32_t total);

  // The short text of the explanation: at most maxEntries entries, each written as the column
  // name, ".<row from 1>" unless omitRows, and "(<percent>%)", joined with separator; entries of
  // 0% are skipped. With more entries than maxEntries the first ones are used with
  // floor(100 x share + 0.5) each (the sum may then be below 100); otherwise the percentages of
  // toPercentages(100). An empty result (every marker included) gives "".
  // Example: src.1(62%),port.2(38%).
  std::wstring summaryText(std::int32_t maxEntries, bool omitRows, const std::wstring& separator) const;
};

extern const TopmostResult typicalEventVerdict;
extern const TopmostResult standardEventVerdict;
extern const TopmostResult basisEventVerdict;

// The result itself when it is one of the three markers, null otherwise.
const TopmostResult* verdictMarker(const TopmostResult* result) noexcept;

struct TopmostSettings {
  // The values every run uses: typical from a membership of 0.5 on, candidates from 0.99 of it.
  static constexpr float kUsualTypicalThreshold = 0.5f;
  static constexpr float kUsualCandidateFactor = 0.99f;

  // substituteIntoBasis is always true after construction.
  explicit TopmostSettings(std::int32_t withReasons_p, float typicalThreshold_p = kUsualTypicalThreshold,
                           float candidateFactor_p = kUsualCandidateFactor)
      : withReasons(withReasons_p), typicalThreshold(typicalThreshold_p),
        candidateFactor(candidateFactor_p) {}

  // Nonzero: a precedent or rule that decides an event is passed on in the verdict.
  std::int32_t withReasons;
  // A membership at or above it is typical.
  float typicalThreshold;
  // Basis events of membership >= typicalThreshold x candidateFactor are the candidates for
  // explanations.
  float candidateFactor;
  // Explain by putting the event's cells into the basis event (true) or the basis event's
  // cells into the event (false).
  bool substituteIntoBasis = true;
};

}  // namespace orvane
