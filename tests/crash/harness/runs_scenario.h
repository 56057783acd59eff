// The crash test's runs: what the console's runs write into a trained family, cut anywhere, and
// what the next start may find. The store: the family "Net1" (two clusters, host h0 and h1,
// trained on a small CSV; its report "daily" reads a second CSV whose h0 events take more than
// one commit of the results database) and the family "Other", which no run may change.
//
//   classify-report        the first classification of h0 in "daily"
//   classify-report-again  the same over results of an earlier run (some rows taken out)
//   classify-report-stopped  the same, stopped as it starts classifying: a run that kept no
//                          event replaces nothing, so the earlier run's results stay (results
//                          of a stop that kept some, with the note of the stop, would take
//                          their place: the check takes either)
//   analyze-report-stopped the report's Analyze of both clusters (each cluster's outcome kept
//                          beside its results) over an earlier whole one of another source,
//                          stopped once h0 is done: h0's results and outcome are each the
//                          earlier run's or the new one's (an outcome never newer than its
//                          results), h1 keeps the earlier results and says whether the new run
//                          reached it
//   clean-model            "Clean Model" of Net1, after both clusters were classified
//   mark-events            two results rows of h0 marked Bad (the model file, then the database)
//   sort-results-then-classify  h0's results opened in a view and sorted (an index written
//                          into them at opening and one by the sort); the check then puts a
//                          new run's results over them at once, as another process does
//                          before any start repairs what the cut left, and opens them
//   mark-events-then-classify   mark-events, checked the same way
//   export-cluster         h0's results exported into a folder of the user's outside the models
//                          folder, over a file there and under a new name: each file the user's
//                          as it was (or missing) or the whole Export, and a copy the cut left
//                          beside one is taken away by the next Export of it
//   retrain-cluster        h0 retrained
//   create-family-initialised  a family made from a model type, with its first settings and
//                          cluster
//   train-firewall         "Create Baseline" of the firewall family "Edge" (made from the
//                          built-in type, with its analysis components) on a second log: its
//                          model and every component's data must be of one training, the
//                          first or the second, and the cluster's record of its last training
//                          one that reads
//
// Each check accepts the state before the run or after it, or one the next start repairs and
// lists; and every file of the models folder outside what the run may change is as it was.
#pragma once

#include <string>

namespace orvane::crash_testing {

bool isRunOperation(const std::string& name);
// The store before the run (root already in use).
void prepareRun(const std::string& name);
// Opens the store, calls arm() and runs the operation; a failure throws.
void runRun(const std::string& name, void (*arm)());
// "" when the store after the run, cut or not, is acceptable; else what is wrong.
std::string checkRun(const std::string& name);

}  // namespace orvane::crash_testing
