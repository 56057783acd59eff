// The analyst's marks as the results tell them (Mark as Bad, Mark as Good, Assign Severity
// Level): which events are marked, with which membership, and in what words the results list
// and the Export say it, so that a marked event shows its mark wherever it is shown.
//
// An event is marked when the analyst marked it in these results (its verdict is "Reclassified
// Event") or when the run that made them classified it by the precedent a mark made (agent code
// 4). Its mark is the membership of the model's own result among its aspects, which a mark and
// every later run that the mark decides set to the mark's membership, while its listed
// membership may stay lower (a Bad mark never makes an event look less severe); an event
// without such a row (results made before aspects were kept) shows its listed membership.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

// The agent code the store gives an event a precedent decided.
inline constexpr std::int32_t kPrecedentAgent = 4;
inline constexpr float kBadMarkMembership = 0.01f;
// The header of the marks' column, last in the results list and in the Export.
inline constexpr const wchar_t* kMarkHeader = L"Mark";
inline constexpr float kGoodMarkMembership = 0.95f;

// "Bad (0.0100000)" for a mark at or below the Bad membership (as the analyses take it),
// "Good (0.9500000)" for the Good one, "Assigned (0.3000000)" for any other; "" for none.
std::wstring markText(std::optional<double> mark);

// The SQL expression of the mark of the main table's row `row` (its alias): the mark's
// membership, NULL for an event not marked. mainTable is the table's own name (unquoted);
// reclassified the verdict text of a mark ("Reclassified Event").
std::wstring markMembershipSql(const std::wstring& mainTable, const std::wstring& row,
                               const std::wstring& reclassified);

}  // namespace orvane
