// How far a database statement has read before its first row, for whoever shows a long run's
// progress.
//
// A statement that sorts or groups a table (or inserts or updates from such a select) reads the
// whole table before it answers anything: on a day of millions of events that is the better part
// of a minute in which no row reaches the caller to be counted. The database layer tells the
// rows such a statement has read so far to the listener of its thread now and then while it
// works (tellStatementRows), and once more when the statement has its first row or is done
// (tellStatementEnded), each with the statement's own start so that statements are told apart.
//
// Thread rules: a listener belongs to the thread that set it and is called on that thread only,
// from inside the statement's work; it must not throw and must not run database statements.
#pragma once

#include <chrono>
#include <cstdint>

namespace orvane {

class StatementProgressListener {
 public:
  virtual ~StatementProgressListener() = default;
  // rows: what the statement has read of its tables so far; started: when it began.
  virtual void statementRows(std::int64_t rows, std::chrono::steady_clock::time_point started) noexcept = 0;
  // The statement has its first row or is done, having read rows.
  virtual void statementEnded(std::int64_t rows, std::chrono::steady_clock::time_point started) noexcept = 0;
};

// The listener of this thread (null: none); returns the one before.
StatementProgressListener* listenToStatements(StatementProgressListener* listener) noexcept;
StatementProgressListener* statementListener() noexcept;

}  // namespace orvane
