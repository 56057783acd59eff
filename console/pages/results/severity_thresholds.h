// The severity thresholds as the results view's page takes them from its "High", "Medium" and
// "Low" cells: each a number above 0 and at most 1, rising from High to Medium to Low. So every
// level has a band of memberships of its own (below High's is Critical, then High, Medium, Low),
// and the severity dialog's proposal for each level lies in that level.
//
// Plain functions; any thread.
#pragma once

#include <array>
#include <string>

namespace orvane {

// The thresholds typed into the three cells, in level order. Refuses with ComError
// E_INVALIDARG under "Invalid Entry!" (page_numbers.h): a text that is no number or lies out of
// range naming its cell, the range and the order; thresholds out of order naming both cells
// and their values.
std::array<float, 3> readSeverityThresholds(const std::array<std::wstring, 3>& texts);

}  // namespace orvane
