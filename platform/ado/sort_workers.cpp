#include "platform/ado/sort_workers.h"

#include <algorithm>
#include <thread>

namespace orvane::ado {

int sortWorkersOfThisMachine() noexcept {
  // Each worker holds a run of the page cache's size (2 MB) for each sort a statement has open
  // (three at once in the ranking of findings). On the analyses of a day of two million events
  // three workers gave most of the gain within the memory the analyses used before; seven gave a
  // few seconds more for 25-40 MB more (bench/README.md, firewall_analyze).
  constexpr unsigned kMostWorkers = 3;
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::min(cores > 1 ? cores - 1 : 0u, kMostWorkers));
}

SortWorkersScope::SortWorkersScope(Connection& connection, int workers) : connection_(connection) {
  if (!connection_.isOpen()) return;
  session_ = connection_.session();
  before_ = connection_.backend().allowSortWorkers(workers);
  applied_ = true;
}

SortWorkersScope::~SortWorkersScope() {
  if (!applied_ || !connection_.isOpen() || connection_.session() != session_) return;
  connection_.backend().allowSortWorkers(before_);
}

}  // namespace orvane::ado
