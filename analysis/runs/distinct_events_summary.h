// After schemas have added their rows to a cluster's results, exhaustive search keeps only the
// least typical distinct events: the main table is replaced by its events grouped over every
// model and result column, each with the number of rows it stands for (DistinctCounter) and
// the first event's orvane_EventID, ordered by membership, at most maxEvents of them, with an
// index on orvane_EventID. The sequence and aspects tables stay as they are.
//
// The swap is one transaction: a failure or a stop leaves the main table as it was.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/base/notificator.h"

namespace orvane {

class ModelColumns;

// Summarises the main table of the database at databasePath (no store may hold the file open
// in a transaction). maxEvents 0 or less keeps every distinct event. False when stopped. What
// the database raises (ComError) propagates; names a store refuses throw std::runtime_error.
bool summarizeDistinctEvents(const std::wstring& databasePath, const std::wstring& mainTable,
                             const ModelColumns& columns, std::int32_t maxEvents, const INotificator* stop);

}  // namespace orvane
