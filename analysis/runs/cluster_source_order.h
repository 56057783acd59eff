// The order a cluster's events are read in: with data sorting, every grouping column, then the
// time column, all ascending; otherwise the source's own order (empty).
#pragma once

#include <vector>

#include "analysis/datasource/ado_provider_syntax.h"
#include "analysis/engine/sequence_settings.h"

namespace orvane {

std::vector<OrderItem> clusterSourceOrder(const SequenceSettings& sequence);

}  // namespace orvane
