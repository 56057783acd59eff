/*
 * Builds the read order of a cluster's events: empty without data sorting, else each grouping
 * column then the time column, ascending.
 */
#include "analysis/runs/cluster_source_order.h"

namespace orvane {

std::vector<OrderItem> clusterSourceOrder(const SequenceSettings& sequence) {
  std::vector<OrderItem> order;
  if (!sequence.useDataSorting) return order;
  for (const std::wstring& column : sequence.groupingColumns) order.push_back({column, true});
  if (!sequence.timeColumnName.empty()) order.push_back({sequence.timeColumnName, true});
  return order;
}

}  // namespace orvane
