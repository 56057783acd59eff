/*
 * Keeps, under each list's key, the events that list marked and the place each was listed at, in
 * one process-wide map guarded by one mutex. Notes add to a key's entry and forgetting drops the
 * key. The query merges every list of one database path into a single sorted vector.
 */
#include "analysis/runs/marks_since_listing.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace orvane {

namespace {

struct Listing {
  std::wstring databasePath;
  OpenedResultsFile opened;
  std::map<std::int32_t, std::optional<double>> marked;  // event -> listed membership
};

// Function-local statics are built on first use, so the mutex and the map exist before any call,
// whatever the order of static initialisation.
std::mutex& guard() {
  static std::mutex mutex;
  return mutex;
}

std::map<const void*, Listing>& listings() {
  static std::map<const void*, Listing> all;
  return all;
}

}  // namespace

bool listedBefore(const ListedPlace& a, const ListedPlace& b) noexcept {
  // The order of "order by membership, orvane_EventID": a NULL membership before any number.
  if (a.membership != b.membership) {
    if (!a.membership) return true;
    if (!b.membership) return false;
    if (*a.membership != *b.membership) return *a.membership < *b.membership;
  }
  return a.event < b.event;
}

void noteMarkedSinceListing(const void* listing, const std::wstring& databasePath, const OpenedResultsFile& opened,
                            const ListedPlace& place) {
  const std::lock_guard lock(guard());
  auto found = listings().find(listing);
  // The first mark under a key records the path and the opened file; later marks reuse them.
  if (found == listings().end()) found = listings().emplace(listing, Listing{databasePath, opened, {}}).first;
  // emplace leaves an existing entry unchanged, so a re-marked event keeps its first membership.
  found->second.marked.emplace(place.event, place.membership);
}

void forgetMarksSinceListing(const void* listing) noexcept {
  const std::lock_guard lock(guard());
  listings().erase(listing);
}

std::vector<ListedPlace> marksSinceListing(const std::wstring& databasePath) {
  const std::lock_guard lock(guard());
  std::vector<ListedPlace> places;
  // Each event is taken once; the first list in key order that marked it supplies its membership.
  std::set<std::int32_t> taken;
  for (const auto& [key, listing] : listings()) {
    if (listing.databasePath != databasePath || listing.opened.replaced()) continue;
    for (const auto& [event, membership] : listing.marked)
      if (taken.insert(event).second) places.push_back({event, membership});
  }
  std::sort(places.begin(), places.end(), listedBefore);
  return places;
}

}  // namespace orvane
