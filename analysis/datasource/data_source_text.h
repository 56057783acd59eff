// What a user is told a configured source is, in one line: the log's file, the text table's
// file, or the table with where its database lies. Never a login or a password: the line is
// shown and kept with what the run made (results_run_notes.h).
//
// Pure function; thread-safe.
#pragma once

#include <string>

#include "analysis/datasource/data_source_description.h"

namespace orvane {

// "<path>" for a firewall log or a CSV or W3C table; "table <T> of <file>" (Access),
// "table <T> of <database> on <server>" (SQL Server, MySQL; parts not set are left out),
// "table <T> on <server>" (Oracle); "table <T>" when the connection is unknown; "" for no source.
std::wstring dataSourceText(const DataSourceDescription& description);

}  // namespace orvane
