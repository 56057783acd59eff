// CiscoRowsAhead: a Cisco log's rows read on a thread of their own, a ring of rows ahead of the
// thread that hands them out.
//
// Reading a Cisco log (lines split, messages parsed, every Teardown paired with its Built) is
// sequential, and it is most of what the thread that reads rows for others to code does. While
// the rows are coded on several threads (CiscoPIXDataSource::keepRows), that reading runs on a
// thread of its own: each row goes into a place of a ring with its texts, where the threads that
// code it read it in place, and the thread that hands rows out only steps from place to place.
//
// Positions count the places handed out since the ring was made. A place is written again only
// once the handing thread lets go of its position (keepFrom, and stepping past it): the rows it
// stands on or keeps for others stay as they are.
//
// pause() asks the reading thread to stop after the row it is reading; the rows it read are
// still handed out, and once they are (next() answers Drained) the reader is the handing
// thread's again, until resume(). next() pauses by itself when the rows kept (keepFrom) leave
// the reading thread no room, rather than wait for a row that could never come. The reading thread stops by itself, as if paused, after the
// end of the log or a failure, which next() hands out at the place where they were met: the
// end as End, a failure thrown.
//
// A run's Stop reaches the reading thread: while the handing thread waits for a row, it asks its
// own interruption scope (platform/win32/interruption.h) now and then, and when that asks for the
// end, the reading thread's scope does too, so a read of the log that waits is given up there
// (data_file_read.h) and its failure handed out as any other. resume() takes the request back.
// Ending the ring asks the handing thread's scope once more: a ring ended after a Stop (the run
// checks its Stop before asking for another row, then drops the source) gives its read up the
// same way rather than wait for a read that may never return. A ring whose owner wants no more
// rows (abandon(), the destructor: a source closed or gone) gives its read up whatever the scope
// says, so a run that closes its source after its Stop scope has closed, or after a failure,
// never waits for a share that stopped answering.
//
// Thread rule: every member function on one handing thread; read runs on the reading thread
// between resume() and the pause it answers, and never at the same time as the handing thread
// uses the reader. stop(), abandon() (or the destructor) end the reading thread; places stay
// readable.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "analysis/base/futex_signal.h"
#include "analysis/datasource/cisco_syslog_reader.h"

namespace orvane {

class CiscoRowsAhead {
 public:
  static constexpr std::uint64_t kNothingKept = std::numeric_limits<std::uint64_t>::max();
  enum class Step { Row, End, Drained };

  // read(row): the next row into row (texts borrowed until the next call), false at the end.
  // The reading thread starts paused; a failure to start it throws std::system_error.
  CiscoRowsAhead(std::size_t places, std::function<bool(CiscoConnectionRow&)> read);
  ~CiscoRowsAhead();
  CiscoRowsAhead(const CiscoRowsAhead&) = delete;
  CiscoRowsAhead& operator=(const CiscoRowsAhead&) = delete;

  std::size_t places() const noexcept { return ring_.size(); }
  // Whether the handing thread stands on a place of the ring (a row next() handed out).
  bool standsInRing() const noexcept { return standing_; }
  // The position of the row the handing thread stands on (standsInRing()).
  std::uint64_t current() const noexcept { return next_ - 1; }

  // Reading ahead on. When every row read is handed out, `standing` (the row the handing thread
  // stands on, read by itself) is put in the ring first and stood on: its place is returned,
  // else null.
  const CiscoConnectionRow* resume(const CiscoConnectionRow& standing);
  void pause();
  // Ends the reading thread (waits for the row it reads, or gives its read up when the handing
  // thread's interruption scope asks for the end); nothing is read ahead any more. The reader
  // stays usable from where the reading thread left it, unless a read was given up.
  void stop() noexcept;
  // Ends the reading thread without waiting for the row it reads (a read that waits is given up
  // within kInterruptionSlice): for an owner that will not use the reader again.
  void abandon() noexcept;

  // The next row: Row with row pointing at it, End at the end of the log, Drained once paused
  // and every row read is handed out. Throws what reading the row threw.
  Step next(const CiscoConnectionRow*& row);
  // Rows from position on are kept for other threads (kNothingKept: none): their places are not
  // written again, nor the row the handing thread stands on.
  void keepFrom(std::uint64_t position);

 private:
  enum State : int { kRunning, kPauseWanted, kParked };
  struct Place {
    CiscoConnectionRow row;  // its texts in bytes and wide
    std::string bytes;
    std::wstring wide;
    Step step = Step::Row;
    std::exception_ptr failure;
  };

  void end(bool giveUpRead) noexcept;
  void readAhead();
  // Waits until a place may be read into, its position in position; false when stopping.
  bool waitToRead(std::uint64_t& position);
  // Publishes which positions are in use after the handing thread moved or kept.
  void hold();

  std::vector<Place> ring_;
  std::function<bool(CiscoConnectionRow&)> read_;
  CiscoConnectionRow readRow_;  // the reading thread's row, texts in the reader's line

  // Places [0, written_) are written (by position); positions from held_ on are in use.
  std::atomic<std::uint64_t> written_{0};
  std::atomic<std::uint64_t> held_{0};
  // The handing thread, out of rows, is woken once the place before this one is written.
  std::atomic<std::uint64_t> wanted_{0};
  std::atomic<int> state_{kParked};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> interrupted_{false};  // the handing thread's scope asked for the end
  FutexSignal wrote_;  // a place written, or the reading thread parked
  FutexSignal freed_;  // room made, reading resumed, or stopping

  // The handing thread's own.
  std::uint64_t next_ = 0;
  bool standing_ = false;
  std::uint64_t keptFrom_ = kNothingKept;
  std::uint64_t heldNow_ = 0;   // held_ as last stored
  std::uint64_t heldRung_ = 0;  // held_ when the reading thread was last told

  std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace orvane
