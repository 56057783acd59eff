// Every file a piece of data names (a log of each format, a W3C log the page converts, a CSV
// table and its Schema.ini, a family file, a value list, a port list) may be put there by
// someone else as a named pipe or a device, hold one line without end, be a sparse file of
// 50 GB or /proc/self/pagemap (a "regular" file of no stated size that reads without end), or
// be a file whose read does not return. Each is refused with an error that says so, naming the
// file, after no more bytes than its bound, or ends at the run's Stop: nothing waits on a pipe,
// gathers a line or a document into memory without end, or holds a run past its Stop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "analysis/datasource/checkpoint_log_source.h"
#include "analysis/datasource/w3c_log_conversion.h"
#include "analysis/datasource/cisco_pix_data_source.h"
#include "analysis/datasource/isa_log_source.h"
#include "analysis/datasource/netscreen_log_source.h"
#include "analysis/store/file_system_model_tree.h"
#include "console/pages/baseline/list_file.h"
#include "platform/ado/recordset.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "platform/profile/profile_document.h"
#include "platform/win32/interruption.h"
#include "platform/win32/text_line_bound.h"
#include "platform/xml/xml_document.h"
#include "tests/platform/win32/data_read_seams.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::BlockedDataReads;
using testing::CountedDataReads;
using testing::ScratchFolder;

// Lets a reader go that opened the pipe and waits for a writer (the fault itself), so that a
// failing case ends instead of hanging the test.
class PipeRelease {
 public:
  explicit PipeRelease(fs::path fifo)
      : thread_([this, fifo] {
          std::unique_lock lock(mutex_);
          while (!wake_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; })) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
          }
        }) {}
  ~PipeRelease() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

// Reads every row a source gives.
void readAll(DataSource& source) {
  for (bool more = !source.atEof(); more;) more = source.moveNext(false);
}

// The error text of action, "" when it succeeds.
std::string failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ComError& e) {
    return toUtf8(e.description());
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// The error of reading every row of the log at name with the raw source of its format.
template <class Source>
std::string readLog(const ScratchFolder& folder, const std::string& name) {
  return failureOf([&] {
    Source source(folder.wide(name));
    readAll(source);
  });
}

std::wstring textConnection(const ScratchFolder& folder) {
  return L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder.wide() +
         L";Extended Properties=\"text;HDR=Yes;FMT=Delimited\"";
}

std::string readTable(const ScratchFolder& folder, const std::wstring& table) {
  return failureOf([&] {
    auto rs = makeCom<ado::Recordset>();
    rs->open(L"select * from [" + table + L"]", textConnection(folder), ado::adOpenStatic, ado::adLockReadOnly);
  });
}

struct DataPath {
  const char* what;
  const char* name;     // the file's name in the folder
  bool ownPath;         // named by a path of its own (else found by its name in a folder)
  const char* before;   // bytes in front of an overlong line, which is then line 2; null for
                        // documents read whole (XML, INI)
  std::function<std::string(const ScratchFolder&, const std::string& name)> read;
  // What is read of a file without end before its error: the line bound, or the bound of a
  // document read whole.
  std::uint64_t bound = kLongestTextLine;
};

const std::vector<DataPath>& dataPaths() {
  static const std::vector<DataPath> paths{
      {"a Cisco log", "asa.log", true, "Dec 29 2009 10:05:00: %ASA-6-302013: x\n",
       [](const ScratchFolder& f, const std::string& name) {
         return failureOf([&] {
           CiscoPIXDataSource source(f.wide(name), {}, {}, {}, {}, nullptr);
           readAll(source);
         });
       }},
      {"an ISA log", "isa.log", true, "#Fields: date\ttime\n", readLog<IsaDataSourceRaw>},
      {"a NetScreen log", "ns.log", true, "x\n", readLog<NetScreenDataSourceRaw>},
      {"a Check Point log", "fw1.txt", true, "\"Date\" \"Time\" \"Action\"\n", readLog<CheckPointDataSourceRaw>},
      {"a W3C log converted", "app.log", true, "#Fields: c-ip\n",
       [](const ScratchFolder& f, const std::string& name) { return failureOf([&] { convertW3CLog(f.wide(name)); }); }},
      {"a CSV table", "events.csv", false, "host,n\n",
       [](const ScratchFolder& f, const std::string&) { return readTable(f, L"events#csv"); }},
      {"a port list read as a table", "knownSevicePorts.csv", false, "port\n",
       [](const ScratchFolder& f, const std::string&) { return readTable(f, L"knownSevicePorts#csv"); }},
      {"a Schema.ini", "Schema.ini", false, nullptr,
       [](const ScratchFolder& f, const std::string&) {
         f.write("events.csv", "host,n\na,1\n");
         return readTable(f, L"events#csv");
       },
       kLargestProfileBytes},
      {"a family file", "Net1.xml", false, nullptr,
       [](const ScratchFolder& f, const std::string&) {
         return failureOf([&] {
           FileSystemSimpleModelTree tree(f.wide());
           const std::vector<DamagedFamily> damaged = tree.damagedFamilies();
           if (damaged.size() == 1) throw std::runtime_error(toUtf8(damaged.front().familyFile + L": " + damaged.front().reason));
         });
       },
       kLargestXmlDocumentBytes},
      {"a value list in the list editor", "publicSevicePorts.csv", true, "port\n",
       [](const ScratchFolder& f, const std::string& name) {
         return failureOf([&] {
           std::wstring why;
           if (!readListFile(f.wide(name), &why)) throw std::runtime_error(toUtf8(why));
         });
       },
       FileSystemSimpleModelTree::kLargestListFileBytes},
  };
  return paths;
}

TEST(PathsNamedByData, APipeOrADeviceIsRefusedAtOnceNamingTheFile) {
  enum class Kind { Pipe, Device, LinkToDevice };
  for (const DataPath& path : dataPaths()) {
    for (const Kind kind : {Kind::Pipe, Kind::Device, Kind::LinkToDevice}) {
      if (kind == Kind::Device && !path.ownPath) continue;
      SCOPED_TRACE(std::string(path.what) + (kind == Kind::Pipe     ? " at a named pipe"
                                             : kind == Kind::Device ? " at a device"
                                                                    : " at a link to a device"));
      ScratchFolder folder;
      std::string name = path.name;
      std::unique_ptr<PipeRelease> release;
      if (kind == Kind::Pipe) {
        ASSERT_EQ(::mkfifo((folder.path() / name).c_str(), 0600), 0);
        release = std::make_unique<PipeRelease>(folder.path() / name);
      } else if (kind == Kind::LinkToDevice) {
        fs::create_symlink("/dev/null", folder.path() / name);
      } else {
        name = "/dev/null";  // a path of its own replaces the folder's
      }
      const std::string error = path.read(folder, name);
      EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
      EXPECT_NE(error.find((folder.path() / name).string()), std::string::npos) << error;
    }
  }
}

TEST(PathsNamedByData, ALineLongerThanTheBoundIsAnErrorNamingTheFileAndTheLine) {
  const std::string overlong(kLongestTextLine + 2, 'x');
  for (const DataPath& path : dataPaths()) {
    if (path.before == nullptr) continue;
    SCOPED_TRACE(path.what);
    ScratchFolder folder;
    folder.write(path.name, std::string(path.before) + overlong + "\n" + path.before);
    const std::string error = path.read(folder, path.name);
    EXPECT_NE(error.find("Line 2 of '" + (folder.path() / path.name).string() + "' is longer than"), std::string::npos)
        << error.substr(0, 300);
  }
}

// What a read of each data path leaves of a file that never ends: the error that names it, and
// no more bytes read than the path's bound and a few blocks. A sparse file of 50 GB holds zeros
// (no line end) and states its size; /proc/self/pagemap states none and reads on and on.
TEST(PathsNamedByData, AFileWithoutEndIsRefusedAfterItsBound) {
  const std::uint64_t kFewBlocks = std::uint64_t{2} << 20;
  for (const bool pagemap : {false, true}) {
    for (const DataPath& path : dataPaths()) {
      SCOPED_TRACE(std::string(path.what) + (pagemap ? " at /proc/self/pagemap" : " at a sparse 50 GB file"));
      ScratchFolder folder;
      const fs::path file = folder.path() / path.name;
      if (pagemap) {
        fs::create_symlink("/proc/self/pagemap", file);
      } else {
        const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const bool sparse = ::ftruncate(fd, off_t{50} << 30) == 0;
        ::close(fd);
        if (!sparse) GTEST_SKIP() << "the file system holds no sparse file of 50 GB";
      }
      CountedDataReads counted(file.string());
      const std::string error = path.read(folder, path.name);
      const std::string expected =
          path.before != nullptr ? "is longer than " : "larger than " + std::to_string(path.bound) + " bytes";
      EXPECT_NE(error.find(expected), std::string::npos) << error.substr(0, 300);
      EXPECT_NE(error.find(file.string()), std::string::npos) << error.substr(0, 300);
      // A document that states a size over its bound is refused before a byte is read.
      EXPECT_LE(counted.bytes(), path.bound + kFewBlocks);
    }
  }
}

// The user's Stop, asked for once a read has blocked.
struct StopOnceBlocked {
  const BlockedDataReads& hung;
  std::atomic<int> askedWhileBlocked{0};
  static bool check(const void* self) noexcept {
    auto* stop = const_cast<StopOnceBlocked*>(static_cast<const StopOnceBlocked*>(self));
    if (stop->hung.blocked() == 0) return false;
    ++stop->askedWhileBlocked;
    return true;
  }
};

// A read that does not return (as of a file system that stopped answering) holds no read of a
// data path past the Stop of the work it is part of: each ends with the stop, heard at the first
// question after the read blocked, while the read still blocks, and says which file it read.
TEST(PathsNamedByData, AReadThatDoesNotReturnEndsAtTheStop) {
  for (const DataPath& path : dataPaths()) {
    SCOPED_TRACE(path.what);
    ScratchFolder folder;
    folder.write(path.name, std::string(path.before ? path.before : "<MiningModel/>\n") + "x\n");
    const fs::path file = folder.path() / path.name;
    BlockedDataReads hung(file.string());
    StopOnceBlocked stop{hung};
    std::string error;
    {
      const InterruptionScope scope(&StopOnceBlocked::check, &stop);
      error = path.read(folder, path.name);
    }
    EXPECT_NE(error.find("The work was stopped while '" + file.string() + "' was being read"), std::string::npos)
        << error;
    EXPECT_EQ(hung.blocked(), 1);
    EXPECT_EQ(stop.askedWhileBlocked.load(), 1);
  }
}

// One bound and one line end for every reader: a line of the bound's length ending in CR LF is
// taken, one byte more is refused, also when that byte is a CR.
TEST(PathsNamedByData, EveryReaderTakesTheSameLongestLine) {
  const std::string longest(kLongestTextLine, '1');
  for (const DataPath& path : dataPaths()) {
    if (path.before == nullptr) continue;
    SCOPED_TRACE(path.what);
    ScratchFolder folder;
    const std::string line2 = "Line 2 of '" + (folder.path() / path.name).string() + "' is longer than";
    for (const std::string& ending : {std::string("\r\n"), std::string("\n")}) {
      folder.write(path.name, std::string(path.before) + longest + ending + path.before);
      EXPECT_EQ(path.read(folder, path.name).find("is longer than"), std::string::npos) << "the longest line";
    }
    for (const std::string& over : {longest + "1\n", longest + "\r\r\n", longest + "1\r\n"}) {
      folder.write(path.name, std::string(path.before) + over + path.before);
      EXPECT_NE(path.read(folder, path.name).find(line2), std::string::npos) << "one byte more";
    }
  }
}

}  // namespace
}  // namespace orvane
