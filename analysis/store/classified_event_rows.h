// The rows a results store builds for each event and hands to the threads that write them:
// shared by the store's files, not part of its interface.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "analysis/base/model_columns.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "platform/ado/row_appender.h"

namespace orvane {

// The rows of the main or the sequence table, written column by column in this order: the
// result columns both tables have, those of the one table, then the model and raw columns.
struct ClassifiedEventsInJetDB::TableRows {
  enum Column : std::size_t {
    kIndex, kMembership, kVariety, kCompiled, kTokenized, kAgent,
    kCoordinates,                // chart X, Y, Z, polar X, Y, Z
    kPost = kCoordinates + 6,    // post X, Y, Z
    kOwn = kPost + 3,
    kSummary = kOwn, kSequenceLength, kImpacts,  // main table
    kEventId = kOwn,                             // sequence table
  };
  TableRows(ComPtr<ado::Connection> connection, const std::wstring& table, const ModelColumns& columns,
            const std::vector<std::wstring>& rawNames, bool main)
      : firstModel(main ? kImpacts + 1 : kEventId + 1),
        firstRaw(firstModel + columns.size()),
        rows(std::move(connection), table, columnNames(columns, rawNames, main)) {
    // What every row holds is given once, not row by row: the main row is the first of its
    // event, and no row has post coordinates.
    ado::CellValue zero;
    if (main) {
      zero.setInteger(0);
      rows.fix(kIndex, zero);
    }
    zero.setReal(0.0);
    for (std::size_t k = 0; k < 3; ++k) rows.fix(kPost + k, zero);
  }

  static std::vector<std::wstring> columnNames(const ModelColumns& columns, const std::vector<std::wstring>& rawNames,
                                               bool main) {
    std::vector<std::wstring> names = {resultColumns::kIndexInSequence, resultColumns::kMembership, resultColumns::kTopmostVariety, resultColumns::kCompiledData,
                                       resultColumns::kTokenizedData, resultColumns::kClassifiedByAgent, resultColumns::kChartX, resultColumns::kChartY,
                                       resultColumns::kChartZ, resultColumns::kPolarX, resultColumns::kPolarY, resultColumns::kPolarZ, resultColumns::kPostX, resultColumns::kPostY,
                                       resultColumns::kPostZ};
    if (main)
      names.insert(names.end(), {resultColumns::kTopmostSummary, resultColumns::kSequenceLength, resultColumns::kImpacts});
    else
      names.push_back(resultColumns::kEventId);
    for (const ColumnDefinition& c : columns) names.push_back(c.name);
    names.insert(names.end(), rawNames.begin(), rawNames.end());
    return names;
  }

  const std::size_t firstModel;
  const std::size_t firstRaw;
  ado::RowAppender rows;
};

// The aspects table's columns, in the order they are written.
enum AspectsColumn : std::size_t { kAspectsEventId, kAspectsMembership, kAspectsSummary, kAspectsAgent };

// One added event's rows on their way to the writing thread. Its identity is known only once
// the main row is inserted: the other rows carry a placeholder until then.
struct ClassifiedEventsInJetDB::PendingEvent {
  ado::RowCells main;
  std::vector<ado::RowCells> sequence;  // rows 2, 3, ...: the first sequenceRows are the event's
  std::size_t sequenceRows = 0;
  ado::RowCells aspects;
};

struct ClassifiedEventsInJetDB::PendingBatch {
  std::vector<PendingEvent> events;  // the first `used` are the batch's; the rest keep memory
  std::size_t used = 0;
  // Staged writing only (classified_events_staging.cpp): the in-memory image its events go into,
  // and whether it is the image's first or last batch.
  std::shared_ptr<StagedImage> image;
  bool startsImage = false;
  bool endsImage = false;
};

// What one batch of rows goes into: the tables of the results file, or of an in-memory copy of
// them that a staging thread fills.
struct ClassifiedEventsInJetDB::RowTargets {
  ado::Connection& connection;
  TableRows& main;
  TableRows& seq;
  ado::RowAppender& aspects;
  std::vector<ado::RowCells*> rows;  // one append's rows
};

// The events of one image: handed to the writing thread when its first batch is handed on, in
// the order of the events, and copied once its staging thread has built it.
struct ClassifiedEventsInJetDB::StagedImage {
  std::int64_t firstId = 0;  // the identity of its first event
  std::size_t events = 0;    // events handed on for it
  bool endsTransaction = false;  // the file commits once it is copied

  // Set by the staging thread (or by the store when the image was never finished).
  ado::DatabaseImage built;
  std::exception_ptr failure;  // what stopped the building; the events before it are in the image

  void finished() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    ready_.notify_all();
  }
  void waitUntilFinished() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return done_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  bool done_ = false;
};

struct ClassifiedEventsInJetDB::Stager {
  ComPtr<ado::Connection> copy;
  std::unique_ptr<TableRows> main, seq;
  std::unique_ptr<ado::RowAppender> aspects;
  std::unique_ptr<RowTargets> targets;
  std::unique_ptr<WriteBehindQueue<std::unique_ptr<PendingBatch>>> queue;
};

// Writes count events' rows by all() under a savepoint; when it fails, goes back to the savepoint
// and writes them one at a time by one(k), so that a failure leaves the events before the
// failing one whole and nothing of those after it.
void writeAllOrOneByOne(ado::Connection& connection, std::size_t count, const std::function<void()>& all,
                        const std::function<void(std::size_t)>& one);

// The aspects table's rows on connection, set by AspectsColumn, the agent column given an empty
// text in every row.
std::unique_ptr<ado::RowAppender> makeAspectsRows(ComPtr<ado::Connection> connection, const std::wstring& aspectsTable);

}  // namespace orvane
