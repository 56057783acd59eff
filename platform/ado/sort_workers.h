// Lets the large sorts of one connection use the machine's other cores while a scope lasts.
// SQLite's sorter then sorts and merges the runs of a sort larger than the page cache in worker
// threads, and the order of rows whose sort keys are equal is no longer the order they came in
// (nor the same from one run to the next): only for statements that order their rows totally
// or do not depend on that order (counts, sums, a minimum). Outside such a scope a connection
// sorts on the statement's own thread, keeping equal keys in the order they came.
//
// Thread rules: those of the connection, which must not be used by another thread while the
// scope starts and ends.
#pragma once

#include <cstdint>

#include "platform/ado/connection.h"

namespace orvane::ado {

// The worker threads a sort may use beside the statement's own: one less than the machine's
// cores, at most 3 (memory: sort_workers.cpp).
int sortWorkersOfThisMachine() noexcept;

class SortWorkersScope {
 public:
  // Allows workers threads on the connection's open session (nothing when it is closed).
  explicit SortWorkersScope(Connection& connection, int workers = sortWorkersOfThisMachine());
  // Allows what was allowed before, if the same session is still open.
  ~SortWorkersScope();
  SortWorkersScope(const SortWorkersScope&) = delete;
  SortWorkersScope& operator=(const SortWorkersScope&) = delete;

 private:
  Connection& connection_;
  std::uint64_t session_ = 0;
  int before_ = 0;
  bool applied_ = false;
};

}  // namespace orvane::ado
