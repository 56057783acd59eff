// "Analyze" of one cluster of a report: the cluster's events read from the report's
// classification source (the cluster's filter, the report's period, its classification
// filters and the traffic direction), classified into the cluster's results database, handed
// to the family's classification schemas, and, with exhaustive search after schemas, reduced
// to the least typical distinct events, then mailed when the report asks for it
// (report_mail_out.h). Each step is listed as it starts, and the lines of the source left out
// as damaged once the reading has ended. Every step hears a Stop, inside long reads, statements
// and scripts too; it ends the run, whose last lines say what the results keep and which
// analyses the stop cut (an analysis schema cut while it ran keeps none of its findings; those
// of the schemas before it are all kept). The results of a stopped run replace the previous
// ones and carry their notes (results_run_notes.h: the stop, the lines left out), which the
// results views show until a whole run replaces them. Every results a run publishes carry the
// run's id, when they were made and what it read, so that a view tells them from those of
// another run; analyzeCluster keeps the cluster's outcome beside them (run_outcomes.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/datasource/lines_left_out.h"
#include "analysis/datasource/log_clock.h"
#include "console/runs/baseline_training.h"
#include "console/runs/report_mail_out.h"
#include "console/runs/run_notificator.h"
#include "console/runs/run_outcomes.h"
#include "console/runs/schema_training.h"

class QWidget;

namespace orvane {

class Classification;
class ClusterClassificationResults;
class ConcreteModel;

// The answers of the question about an untrained schema.
constexpr int kContinueWithTrainedSchemas = 225;
constexpr int kStopClassification = 226;

// Asks, over owner, whether to go on with the trained schemas when schema `name`
// (`description`) is untrained; kContinueWithTrainedSchemas or anything else for stop.
using UntrainedSchemaQuestion =
    std::function<int(QWidget* owner, const std::wstring& name, const std::wstring& description)>;

struct ClusterClassificationRun {
  Classification& report;
  ConcreteModel& model;
  RunNotificator& notificator;
  // Taken on the GUI thread before the run; may be null.
  QWidget* questionOwner = nullptr;
  UntrainedSchemaQuestion askAboutUntrainedSchema = {};
  // Made when the cluster has classification schemas; empty: those of the installed modules.
  std::function<SchemaServices()> schemaServices = {};
  // Of the mail-out that follows a completed classification when the report asks for it.
  MailTimeouts mailTimeouts = {};
  // Set by a report's run over all its clusters, which opens and ends the listing itself: the
  // cluster's own "Start classification" and "End classification" lines would repeat its own.
  bool partOfReportRun = false;
  // The id the results carry; empty: one of its own.
  std::wstring runId = {};
  // When the run started (seconds since 1970, UTC): the time its results carry, the same for
  // every cluster of one run; 0: when they are published.
  std::int64_t runStartedAt = 0;
};

struct ClusterClassificationRunResult {
  bool stopped = true;
  std::int32_t classified = 0;
  // The cluster's results, set when the run reached its end.
  std::shared_ptr<ClusterClassificationResults> results;
  // Of a run a Stop ended: what the results keep and which analyses the stop cut, as listed.
  std::wstring stopDetails;
  // The lines of the source the run left out as damaged (listed as the reading ended).
  LinesLeftOut linesLeftOut;
  // Which clock the source's log was read in (listed as the reading ended).
  std::vector<LogClockReading> clockReadings = {};
  // What the source the run read is (dataSourceText).
  std::wstring source = {};
  // The report mail that followed a completed analysis (None when the report does not mail).
  MailOutcome mail = {};
  // The analysis schemas that failed, each as "Analysis schema <file> failed: <why>"; a run with
  // any is no completed analysis (and sends no mail), though its results are published.
  std::vector<std::wstring> schemaFailures = {};
  // The run put its results in place (a whole run's, or what a stopped one kept).
  bool published = false;
};

// The run itself; failures propagate.
ClusterClassificationRunResult classifyReportCluster(const ClusterClassificationRun& run);

// A cluster's Analyze as the Status table's row: the run (run.runId is the identity's), its
// outcome made a row (Successful with "Analysis Completed", or failed with "No data found" when
// it read no event, or with the failures of its analysis schemas; "Stopped" with what the stop
// kept and cut when a Stop ended it; failed with
// the failure's text), and the row kept as the cluster's last Analyze in the report.
struct AnalyzedCluster {
  ClusterClassificationRunResult result;
  TrainResult row;
  bool failed = false;  // the run failed: the row's details are the failure's text
};
AnalyzedCluster analyzeCluster(const ClusterClassificationRun& run, const RunIdentity& identity);

// What the worker runs: analyzeCluster, a failure listed as "Classification failed: " and its
// text, and always the end of the run.
ClusterClassificationRunResult runClassificationWorker(const ClusterClassificationRun& run);

}  // namespace orvane
