// Every file a piece of data names (a log of each format, a CSV table and its Schema.ini, a
// family file, a value list, a port list) may be put there by someone else as a named pipe or a
// device, or hold one line without end. Each is refused with an error that says so, naming the
// file: nothing waits on a pipe or gathers a line into memory without end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "analysis/datasource/checkpoint_log_source.h"
#include "analysis/datasource/cisco_pix_data_source.h"
#include "analysis/datasource/isa_log_source.h"
#include "analysis/datasource/netscreen_log_source.h"
#include "analysis/store/file_system_model_tree.h"
#include "console/pages/baseline/list_file.h"
#include "platform/ado/recordset.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/text_line_bound.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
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
      {"a CSV table", "events.csv", false, "host,n\n",
       [](const ScratchFolder& f, const std::string&) { return readTable(f, L"events#csv"); }},
      {"a port list read as a table", "knownSevicePorts.csv", false, "port\n",
       [](const ScratchFolder& f, const std::string&) { return readTable(f, L"knownSevicePorts#csv"); }},
      {"a Schema.ini", "Schema.ini", false, nullptr,
       [](const ScratchFolder& f, const std::string&) {
         f.write("events.csv", "host,n\na,1\n");
         return readTable(f, L"events#csv");
       }},
      {"a family file", "Net1.xml", false, nullptr,
       [](const ScratchFolder& f, const std::string&) {
         FileSystemSimpleModelTree tree(f.wide());
         const std::vector<DamagedFamily> damaged = tree.damagedFamilies();
         return damaged.size() == 1 ? toUtf8(damaged.front().familyFile + L": " + damaged.front().reason) : "";
       }},
      {"a value list in the list editor", "publicSevicePorts.csv", true, "port\n",
       [](const ScratchFolder& f, const std::string& name) {
         std::wstring why;
         const bool read = readListFile(f.wide(name), &why).has_value();
         return read ? std::string() : toUtf8(why);
       }},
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

}  // namespace
}  // namespace orvane
