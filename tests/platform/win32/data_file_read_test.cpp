// The one read of data files: a file that gives its data as it comes is refused at once, a read
// or an open that does not return is given up at the thread's Stop (heard within a counted
// number of questions, the call left to end by itself), and a read that waits gives the same
// bytes as one that does not.
#include "platform/win32/data_file_read.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/oleaut/com_error.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/interruption.h"
#include "platform/win32/text_lines.h"
#include "tests/platform/win32/data_read_seams.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::BlockedDataOpens;
using testing::BlockedDataReads;
using testing::CountedStop;
using testing::ScratchFolder;

struct OpenDataFile {
  explicit OpenDataFile(const std::wstring& path) : fd(openRegularFileForReading(path)) {}
  ~OpenDataFile() { ::close(fd); }
  int fd;
};

// What a read that may not wait, and then one that may, answer: the file gives its data as it
// comes and has none yet (as /proc/kmsg answers a non-blocking read).
ssize_t answersNoDataYet(int, void*, std::size_t, std::uint64_t, bool) {
  errno = EAGAIN;
  return -1;
}

TEST(DataFileRead, AFileWithNoDataYetIsRefusedAtOnceWithOrWithoutAScope) {
  ScratchFolder dir;
  dir.write("kmsg", "");
  const OpenDataFile file(dir.wide("kmsg"));
  const DataFileReadCall previous = replaceDataFileReadCall(&answersNoDataYet);
  char block[64];
  for (const bool scoped : {false, true}) {
    SCOPED_TRACE(scoped ? "with a scope" : "without a scope");
    CountedStop never(1000);
    std::unique_ptr<InterruptionScope> scope;
    if (scoped) scope = std::make_unique<InterruptionScope>(&CountedStop::check, &never);
    try {
      readDataFileAt(file.fd, 0, block, sizeof block, dir.wide("kmsg"));
      ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot read '" + (dir.path() / "kmsg").string() +
                                           "': it is not a regular file: it gives its data as it comes, and would "
                                           "keep the reader waiting");
    }
  }
  replaceDataFileReadCall(previous);
}

// A read that blocks whatever the descriptor's flags say (a file system that stopped answering)
// is given up when the scope asks for the end: the caller asks once for each slice it waited,
// and its stop comes at the third question, while the read still blocks.
TEST(DataFileRead, AReadThatDoesNotReturnIsGivenUpAtTheStopAndEndsByItselfLater) {
  ScratchFolder dir;
  dir.write("hung.log", "bytes that never come\n");
  const OpenDataFile file(dir.wide("hung.log"));
  BlockedDataReads hung((dir.path() / "hung.log").string());
  CountedStop stop(3);
  char block[64];
  try {
    const InterruptionScope scope(&CountedStop::check, &stop);
    readDataFileAt(file.fd, 0, block, sizeof block, dir.wide("hung.log"));
    ADD_FAILURE() << "read";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), E_ABORT);
    EXPECT_NE(toUtf8(e.description()).find("'" + (dir.path() / "hung.log").string() + "' was being read"),
              std::string::npos)
        << toUtf8(e.description());
  }
  EXPECT_EQ(stop.asked.load(), 3);
  EXPECT_EQ(hung.blocked(), 1);
  EXPECT_EQ(abandonedDataFileReads(), 1);
  // The next read of the thread gets a helper of its own, and the hung one ends once its system
  // call returns.
  hung.release();
  for (int i = 0; i < 2000 && abandonedDataFileReads() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(abandonedDataFileReads(), 0);
}

std::size_t openDescriptors() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                std::filesystem::directory_iterator()));
}

// A data file on a share that stopped answering: the open itself does not return. Every way a
// data file is opened gives it up at the thread's Stop, as a read that waits, and the descriptor
// the open gives when it returns at last is closed by the helper left waiting for it.
TEST(DataFileRead, AnOpenThatDoesNotReturnIsGivenUpAtTheStop) {
  ScratchFolder dir;
  dir.write("share.log", "a line\n");
  const std::wstring path = dir.wide("share.log");
  const struct {
    const char* name;
    std::function<void()> open;
  } openings[] = {
      {"openRegularFileForReading", [&] { ::close(openRegularFileForReading(path)); }},
      {"readWholeDataFile", [&] { readWholeDataFile(path, 1 << 20); }},
      {"TextLines", [&] { TextLines lines(path); }},
  };
  for (const auto& opening : openings) {
    SCOPED_TRACE(opening.name);
    const std::size_t descriptors = openDescriptors();
    BlockedDataOpens hung((dir.path() / "share.log").string());
    CountedStop stop(3);
    try {
      const InterruptionScope scope(&CountedStop::check, &stop);
      opening.open();
      ADD_FAILURE() << "opened";
    } catch (const ComError& e) {
      EXPECT_EQ(e.hr(), E_ABORT);
      EXPECT_NE(e.description().find(L"'" + path + L"' was being opened"), std::wstring::npos)
          << toUtf8(e.description());
    }
    EXPECT_EQ(stop.asked.load(), 3);
    EXPECT_EQ(hung.blocked(), 1);
    EXPECT_EQ(abandonedDataFileReads(), 1);
    hung.release();
    for (int i = 0; i < 2000 && abandonedDataFileReads() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(abandonedDataFileReads(), 0);
    EXPECT_EQ(openDescriptors(), descriptors) << "the late open's descriptor was closed";
  }
}

// The other calls that wait as an open does (a folder's listing) go the same way: given up at the
// Stop while they wait, their failure thrown when they return.
TEST(DataFileRead, ACallOnAShareThatDoesNotReturnIsGivenUpAtTheStop) {
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
  };
  const auto gate = std::make_shared<Gate>();
  CountedStop stop(3);
  try {
    const InterruptionScope scope(&CountedStop::check, &stop);
    callStoppably(
        [gate] {
          std::unique_lock lock(gate->mutex);
          gate->opened.wait(lock, [&] { return gate->open; });
        },
        L"/share/folder", L"listed");
    ADD_FAILURE() << "returned";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), E_ABORT);
    EXPECT_NE(e.description().find(L"'/share/folder' was being listed"), std::wstring::npos) << toUtf8(e.description());
  }
  EXPECT_EQ(stop.asked.load(), 3);
  EXPECT_EQ(abandonedDataFileReads(), 1);
  {
    const std::lock_guard lock(gate->mutex);
    gate->open = true;
  }
  gate->opened.notify_all();
  for (int i = 0; i < 2000 && abandonedDataFileReads() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(abandonedDataFileReads(), 0);

  CountedStop never(1 << 30);
  const InterruptionScope scope(&CountedStop::check, &never);
  EXPECT_THROW(callStoppably([] { throw std::runtime_error("no such folder"); }, L"/share/folder", L"listed"),
               std::runtime_error);
}

// Reads given up and still waiting for the system are bounded: beyond kMostAbandonedReads a read
// that would need a helper is refused instead of leaving one more thread behind.
TEST(DataFileRead, AbandonedReadsAreBounded) {
  ScratchFolder dir;
  dir.write("hung.log", "x\n");
  const OpenDataFile file(dir.wide("hung.log"));
  BlockedDataReads hung((dir.path() / "hung.log").string());
  char block[8];
  const auto readStoppedAt = [&](int question) -> std::string {
    CountedStop stop(question);
    try {
      const InterruptionScope scope(&CountedStop::check, &stop);
      readDataFileAt(file.fd, 0, block, sizeof block, dir.wide("hung.log"));
    } catch (const ComError& e) {
      return e.hr() == E_ABORT ? "stopped" : "other";
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "read";
  };
  // Each on a thread of its own, as runs are: a thread's helper is its own.
  for (int i = 0; i < kMostAbandonedReads; ++i) {
    std::string outcome;
    std::thread([&] { outcome = readStoppedAt(2); }).join();
    EXPECT_EQ(outcome, "stopped");
  }
  EXPECT_EQ(abandonedDataFileReads(), kMostAbandonedReads);
  std::string refused;
  std::thread([&] { refused = readStoppedAt(2); }).join();
  EXPECT_NE(refused.find("earlier reads of files that stopped answering"), std::string::npos) << refused;
  EXPECT_EQ(hung.entered(), kMostAbandonedReads);
}

// On a thread with a scope, what the page cache holds is read at once and the rest through the
// helper: both give the file's bytes at every offset, short reads and the end included.
ssize_t neverWithoutWaiting(int fd, void* buffer, std::size_t size, std::uint64_t offset, bool mayWait) {
  if (!mayWait) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return systemDataFileRead(fd, buffer, size, offset, true);
}

TEST(DataFileRead, ReadsThroughTheHelperGiveTheSameBytes) {
  ScratchFolder dir;
  std::string bytes;
  for (int i = 0; bytes.size() < 200000; ++i) bytes += std::to_string(i) + ",";
  dir.write("f.csv", bytes);
  const OpenDataFile file(dir.wide("f.csv"));
  CountedStop never(1 << 30);
  for (const bool helper : {false, true}) {
    SCOPED_TRACE(helper ? "through the helper" : "at once");
    const DataFileReadCall previous = replaceDataFileReadCall(helper ? &neverWithoutWaiting : nullptr);
    const InterruptionScope scope(&CountedStop::check, &never);
    std::string read;
    std::vector<char> block(65536);
    for (std::uint64_t offset = 7;;) {
      const std::size_t n = readDataFileAt(file.fd, offset, block.data(), block.size(), dir.wide("f.csv"));
      if (n == 0) break;
      read.append(block.data(), n);
      offset += n;
    }
    EXPECT_EQ(read, bytes.substr(7));
    replaceDataFileReadCall(previous);
  }
}

}  // namespace
}  // namespace orvane
