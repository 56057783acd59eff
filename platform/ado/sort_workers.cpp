#include "platform/ado/sort_workers.h"

#include <algorithm>
#include <thread>

namespace orvane::ado {

int sortWorkersOfThisMachine() noexcept {
  constexpr unsigned kMostWorkers = 7;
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
