/*
 * Turns an analyst's mark into the words shown in the results, and builds the SQL expression that
 * reads the mark back from a results table and its aspects table.
 */
#include "analysis/runs/analyst_marks.h"

#include <charconv>

#include "analysis/store/classified_events_in_jet_db.h"
#include "platform/ado/quoting.h"

namespace orvane {

namespace rc = resultColumns;

namespace {

std::wstring sevenDecimals(double value) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 7).ptr;
  return std::wstring(text, end);
}

}  // namespace

std::wstring markText(std::optional<double> mark) {
  if (!mark) return {};
  // The comparison is made as float so a stored 0.01 meets the float constant: 0.01 gives "Bad
  // (0.0100000)", while 0.3 gives "Assigned (0.3000000)".
  const auto asFloat = static_cast<float>(*mark);
  const wchar_t* name = asFloat <= kBadMarkMembership    ? L"Bad"
                        : asFloat == kGoodMarkMembership ? L"Good"
                                                         : L"Assigned";
  return std::wstring(name) + L" (" + sevenDecimals(*mark) + L")";
}

std::wstring markMembershipSql(const std::wstring& mainTable, const std::wstring& row,
                               const std::wstring& reclassified) {
  // A results table's name holds no ']' (the store refuses such a name).
  const std::wstring aspects = L"[" + mainTable + rc::kAspectsSuffix + L"]";
  const std::wstring agent = rc::kClassifiedByAgent, membership = rc::kMembership, id = rc::kEventId;
  // Selects the smallest membership among the event's aspect rows that have no agent, empty or
  // NULL, that is, the model's own result.
  const std::wstring own = L"(select min(a." + membership + L") from " + aspects + L" a where a." + id + L" = " + row +
                           L"." + id + L" and (a." + agent + L" = '' or a." + agent + L" is null))";
  // The case has no else, so an unmarked row yields NULL; coalesce falls back to the row's listed
  // membership when no such aspect row exists.
  return L"(case when " + row + L"." + rc::kTopmostVariety + L" = " + ado::quoteDoubling(reclassified, L'\'', L'\'') +
         L" or " + row + L"." + agent + L" = " + std::to_wstring(kPrecedentAgent) + L" then coalesce(" + own + L", " +
         row + L"." + membership + L") end)";
}

}  // namespace orvane
