#include "analysis/datasource/cisco_rows_ahead.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/oleaut/com_error.h"
#include "platform/win32/data_file_read.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/interruption.h"
#include "tests/platform/win32/data_read_seams.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

// A log of `rows` connections: row n has the id n + 1 and a protocol text "p<n>" borrowed from a
// line that is written over by the next read, as the reader's line is. Reading row failAt throws
// once; the reader then goes on with the next row.
class NumberedLog {
 public:
  explicit NumberedLog(std::uint32_t rows, std::optional<std::uint32_t> failAt = std::nullopt)
      : rows_(rows), failAt_(failAt) {}

  bool read(CiscoConnectionRow& row) {
    if (next_ >= rows_) return false;
    const std::uint32_t n = next_++;
    if (failAt_ == n) {
      failAt_.reset();
      throw std::runtime_error("damaged line " + std::to_string(n));
    }
    line_ = "p" + std::to_string(n);
    row.reset();
    row.connectionId = n + 1;
    row.protocol.set(std::string_view(line_));
    return true;
  }

 private:
  std::uint32_t rows_;
  std::optional<std::uint32_t> failAt_;
  std::uint32_t next_ = 0;
  std::string line_;
};

std::string describe(const CiscoConnectionRow& row) {
  return std::to_string(row.connectionId) + ":" + std::string(row.protocol.bytes());
}

std::string expectedRow(std::uint32_t n) { return std::to_string(n + 1) + ":p" + std::to_string(n); }

// What the handing thread meets: each row as "id:protocol", "end", "drained", or the failure's text.
std::string step(CiscoRowsAhead& ahead) {
  const CiscoConnectionRow* row = nullptr;
  try {
    switch (ahead.next(row)) {
      case CiscoRowsAhead::Step::Row: return describe(*row);
      case CiscoRowsAhead::Step::End: return "end";
      case CiscoRowsAhead::Step::Drained: return "drained";
    }
  } catch (const std::runtime_error& failure) {
    return failure.what();
  }
  return "?";
}

// The rows come out in the log's order whether they were read ahead or by the handing thread
// itself after a pause, a failure is met at its row and the reader goes on after it, and the
// end comes after the last row; the rows of a log several times the ring's size pass through it.
TEST(CiscoRowsAhead, HandsOutEveryRowInTheLogsOrderAcrossPausesFailuresAndTheEnd) {
  struct Case {
    const char* name;
    std::uint32_t rows;
    std::optional<std::uint32_t> failAt;
    std::uint32_t pauseAfter;  // rows handed out before a pause; past the end: none
  };
  const Case cases[] = {
      {"a long log, no pause", 1000, std::nullopt, 5000},
      {"paused, then read by hand and resumed", 300, std::nullopt, 120},
      {"a damaged line ahead", 300, 77, 5000},
      {"a damaged line as the first row", 40, 0, 5000},
      {"an empty log", 0, std::nullopt, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NumberedLog log(c.rows, c.failAt);
    CiscoRowsAhead ahead(8, [&](CiscoConnectionRow& row) { return log.read(row); });
    CiscoConnectionRow own;
    std::vector<std::string> seen;
    std::uint32_t handed = 0;
    // The reading thread starts paused, as after a drain: rows are read by hand first.
    std::string got = "drained";
    for (;;) {
      if (got == "drained") {
        // The reader is this thread's: one row by hand, stood on, then reading ahead again.
        try {
          if (!log.read(own)) {
            seen.push_back("end");
            break;
          }
          got = describe(own);
          const CiscoConnectionRow* stood = ahead.resume(own);
          ASSERT_NE(stood, nullptr);
          EXPECT_EQ(describe(*stood), got);
        } catch (const std::runtime_error& failure) {
          got = failure.what();
        }
      }
      seen.push_back(got);
      if (got == "end") break;
      if (++handed == c.pauseAfter) ahead.pause();
      got = step(ahead);
    }
    std::vector<std::string> expected;
    for (std::uint32_t n = 0; n < c.rows; ++n)
      expected.push_back(c.failAt == n ? "damaged line " + std::to_string(n) : expectedRow(n));
    expected.push_back("end");
    EXPECT_EQ(seen, expected);
  }
}

// A kept row's place is not read into again until it is let go of, however far the handing thread
// moves on within the ring; once let go of, the reading thread goes on.
TEST(CiscoRowsAhead, AKeptRowStaysAsItWasUntilLetGo) {
  constexpr std::size_t kPlaces = 6;
  NumberedLog log(200);
  CiscoRowsAhead ahead(kPlaces, [&](CiscoConnectionRow& row) { return log.read(row); });
  CiscoConnectionRow own;
  ASSERT_TRUE(log.read(own));
  ASSERT_NE(ahead.resume(own), nullptr);
  for (std::uint32_t start = 1; start < 150; start += kPlaces + 2) {
    SCOPED_TRACE(start);
    const CiscoConnectionRow* kept = nullptr;
    ASSERT_EQ(ahead.next(kept), CiscoRowsAhead::Step::Row);
    ASSERT_EQ(describe(*kept), expectedRow(start));
    ahead.keepFrom(ahead.current());
    // As far on as the ring allows: the kept place and the one stood on are never the same.
    for (std::uint32_t n = start + 1; n < start + kPlaces; ++n) EXPECT_EQ(step(ahead), expectedRow(n));
    EXPECT_EQ(describe(*kept), expectedRow(start));
    ahead.keepFrom(CiscoRowsAhead::kNothingKept);
    EXPECT_EQ(step(ahead), expectedRow(start + kPlaces));
    EXPECT_EQ(step(ahead), expectedRow(start + kPlaces + 1));
  }
}

// A one-line log whose reads block as a file system that stopped answering, and what a ring's
// reading thread calls to read it.
struct BlockedLog {
  BlockedLog() {
    folder.write("asa.log", "Dec 29 2009 10:05:00: %ASA-6-302013: x\n");
    fd = openRegularFileForReading(folder.wide("asa.log"));
    hung.emplace((folder.path() / "asa.log").string());
  }
  ~BlockedLog() {
    hung.reset();
    ::close(fd);
  }
  std::function<bool(CiscoConnectionRow&)> reader() {
    return [this](CiscoConnectionRow&) {
      char block[64];
      readDataFileAt(fd, 0, block, sizeof block, folder.wide("asa.log"));
      return false;
    };
  }

  testing::ScratchFolder folder;
  int fd = -1;
  std::optional<testing::BlockedDataReads> hung;
};

// The reading thread's read of the log stops answering: the handing thread, waiting for the
// row, hears its run's Stop (at its second question) and the reading thread gives its read up,
// so the failure comes out as any other and the ring's thread ends while the read still blocks.
TEST(CiscoRowsAhead, AStopOfTheHandingThreadEndsAReadThatDoesNotReturn) {
  BlockedLog log;
  {
    CiscoRowsAhead ahead(8, log.reader());
    CiscoConnectionRow own;
    ASSERT_NE(ahead.resume(own), nullptr);  // the row stood on; the next one is read ahead
    testing::CountedStop stop(2);
    const InterruptionScope scope(&testing::CountedStop::check, &stop);
    const CiscoConnectionRow* row = nullptr;
    try {
      ahead.next(row);
      ADD_FAILURE() << "a row";
    } catch (const ComError& e) {
      EXPECT_EQ(e.hr(), E_ABORT);
    }
    EXPECT_EQ(stop.asked.load(), 2);
  }
  EXPECT_EQ(log.hung->blocked(), 1) << "the read was given up, not answered";
}

// The run hears its Stop before it asks for another row and drops its source, which ends the
// ring while the reading thread's read does not return: the read is given up and the ring ends
// while it still blocks.
TEST(CiscoRowsAhead, EndingTheRingAfterAStopGivesItsBlockedReadUp) {
  BlockedLog log;
  testing::ReadRescuer rescuer([&hung = *log.hung] { hung.release(); });
  CiscoRowsAhead ahead(8, log.reader());
  CiscoConnectionRow own;
  ASSERT_NE(ahead.resume(own), nullptr);  // the row stood on; the next one is read ahead
  ASSERT_TRUE(log.hung->waitUntilBlocked());
  testing::CountedStop stop(1);
  const InterruptionScope scope(&testing::CountedStop::check, &stop);
  ahead.stop();
  EXPECT_FALSE(rescuer.rescued());
  EXPECT_EQ(log.hung->blocked(), 1) << "the read was given up, not answered";
}

}  // namespace
}  // namespace orvane
