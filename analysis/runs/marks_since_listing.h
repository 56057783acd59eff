// The events a results list marked since it read its rows, with the membership each was listed
// with: the list keeps the rows in the order it read them (a mark rewrites an event's membership,
// and so its place in the membership order, but the list shows it where it stood, its mark in
// its last column, until it reads its rows again), and an Export written meanwhile holds the rows
// the list shows by taking each such event at its listed membership.
//
// Kept for this process's lists only, each under its own key (its results object), from its mark
// until it reads its rows again or goes. A list of results that a run has since replaced tells
// nothing of the new ones. Thread-safe: a list notes on the GUI thread while an Export reads on
// its worker.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/store/results_database_lock.h"

namespace orvane {

struct ListedPlace {
  std::int32_t event = 0;                // orvane_EventID
  std::optional<double> membership = {};  // as listed; none for a NULL membership
};

// The list `listing` of the results at databasePath (the file `opened`) has marked event, which it
// listed at place. An event it marked before keeps the place of its first mark.
void noteMarkedSinceListing(const void* listing, const std::wstring& databasePath, const OpenedResultsFile& opened,
                            const ListedPlace& place);
// The list `listing` reads its rows again, or goes: its marks take their new places.
void forgetMarksSinceListing(const void* listing) noexcept;
// The events this process's lists of the results now at databasePath marked since they read their
// rows, each once, ordered as a list orders rows by membership (a NULL membership first, then by
// event). Asked while the results' use holds them (results_database_lock.h).
std::vector<ListedPlace> marksSinceListing(const std::wstring& databasePath);

// Whether a row (membership, event) comes before another in the membership order of a list.
bool listedBefore(const ListedPlace& a, const ListedPlace& b) noexcept;

}  // namespace orvane
