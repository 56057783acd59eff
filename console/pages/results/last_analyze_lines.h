// What a cluster's results view says of the runs above the results: how the last Analyze of the
// cluster in the report ended (its record, run_outcome_record.h), with its time and what it
// read, and, when the results shown are not that run's (a Stop, a failure, or a run that did
// not reach the cluster left them as they were), which run made them, when and from which
// source. A record kept beside other results than those shown (a run cut between publishing
// its results and keeping its outcome, results deleted, another process's newer results) says
// nothing: the results' own stamp then names their run, whose outcome was not recorded.
//
// Pure function; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/store/results_run_notes.h"
#include "analysis/store/run_outcome_record.h"

namespace orvane {

// last: the record of the last Analyze; made: the stamp of the results shown, none when none is
// shown or they carry none. Each line starts with the title's indent.
std::vector<std::wstring> lastAnalyzeLines(const std::optional<RunOutcomeRecord>& last,
                                           const std::optional<ResultsMadeBy>& made, bool resultsShown);

}  // namespace orvane
