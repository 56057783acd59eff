// Firewall log readers: rows per second of each interpreted source over a generated log of one
// million lines, beside the time to merely read the same file's lines with the same line
// reader (decoded, and as bytes only) and, for the readers that parse bytes, to split them
// into the raw source's records. The ratio of these is the cost of interpretation
// (bench/README.md).
//
// The logs are written once per run into a temporary folder and removed at exit.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <fcntl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "analysis/datasource/checkpoint_log_source.h"
#include "analysis/datasource/cisco_pix_data_source.h"
#include "analysis/datasource/isa_log_source.h"
#include "analysis/datasource/netscreen_log_source.h"
#include "bench/line_count_limit.h"
#include "bench/log_folder.h"
#include "platform/oleaut/utf8.h"

namespace {

using namespace orvane;

constexpr int kLines = 1000000;


std::string address(int i) {
  return "10." + std::to_string((i >> 16) & 255) + "." + std::to_string((i >> 8) & 255) + "." + std::to_string(i & 255);
}

// Writes the log once; returns its path.
std::filesystem::path logFile(const std::string& kind) {
  const auto path = bench::logFolder().file(kind + ".log");
  if (std::filesystem::exists(path)) return path;
  std::ofstream out(path, std::ios::binary);
  if (kind == "isa") {
    out << "#Software: ISA\n#Fields: computer\tdate\ttime\tIP protocol\tsource\tdestination\tsource network\t"
           "destination network\taction\tbytes sent\tbytes received\tconnection time\trule\n";
    for (int i = 2; i < kLines; ++i)
      out << "FW01\t2009-12-29\t10:" << (10 + i % 50) << ":0" << (i % 10) << "\t" << (i % 7 ? "TCP" : "UDP") << "\t"
          << address(i) << ":" << (1024 + i % 60000) << "\t192.0.2." << (i % 250) << ":80\t"
          << (i % 3 ? "Internal" : "External") << "\t" << (i % 3 ? "External" : "Internal") << "\t"
          << (i % 5 ? "Terminate" : "Establish") << "\t" << i % 9000 << "\t" << i % 7000 << "\t" << i % 60
          << "\tAllow web\n";
  } else if (kind == "netscreen") {
    for (int i = 0; i < kLines; ++i)
      out << "Dec 29 10:05:01 ns5gt: NetScreen device_id=ns5gt  [Root]system-notification-00257(traffic): "
             "start_time=\"2009-12-29 10:"
          << (10 + i % 50) << ":0" << (i % 10) << "\" duration=" << i % 60 << " policy_id=2 service=DNS proto="
          << (i % 5 ? 17 : 1) << " src zone=" << (i % 3 ? "Trust" : "Untrust") << " dst zone="
          << (i % 3 ? "Untrust" : "Trust") << " action=Permit sent=" << i % 9000 << " rcvd=" << i % 7000
          << " src=" << address(i) << " dst=192.0.2." << (i % 250) << " src_port=" << (1024 + i % 60000)
          << " dst_port=53\n";
  } else if (kind == "checkpoint") {
    out << "\"Date\" \"Time\" \"Interface\" \"Service\" \"Source\" \"Destination\" \"Protocol\" \"Source Port\" "
           "\"Type\" \"Action\" \"Rule\"\n";
    for (int i = 1; i < kLines; ++i)
      out << "\"29Dec2009\" \"10:" << (10 + i % 50) << ":0" << (i % 10) << "\" \"" << (i % 3 ? "eth1" : "eth0")
          << "\" \"http\" \"" << address(i) << "\" \"192.0.2." << (i % 250) << "\" \"" << (i % 5 ? "tcp" : "icmp")
          << "\" \"" << (1024 + i % 60000) << "\" \"Log\" \"Accept\" \"" << i % 40 << "\"\n";
  } else {
    // Every connection is torn down kOpenCiscoConnections connections after it was built, so a
    // few thousand are open at any time, as on a busy firewall.
    constexpr int kOpenCiscoConnections = 3000;
    const int connections = kLines / 2;
    for (int c = 0; c < connections + kOpenCiscoConnections; ++c) {
      const int s = c < connections ? c : connections - 1;
      const std::string stamp = "<166>Dec 29 2009 10:" + std::to_string(10 + (s / 60) % 50) + ":" +
                                std::to_string(10 + s % 50) + ": ";
      if (c < connections)
        out << stamp << "%ASA-6-302013: Built " << (c % 3 ? "outbound" : "inbound") << " TCP connection " << c
            << " for outside:192.0.2." << (c % 250) << "/80 (192.0.2." << (c % 250) << "/80) to inside:"
            << address(c) << "/" << (1024 + c % 60000) << " (198.51.100.1/" << (1024 + c % 60000) << ")\n";
      const int t = c - kOpenCiscoConnections;
      if (t >= 0)
        out << stamp << "%ASA-6-302014: Teardown TCP connection " << t << " for outside:192.0.2." << (t % 250)
            << "/80 to inside:" << address(t) << "/" << (1024 + t % 60000) << " duration 0:00:" << (10 + t % 50)
            << " bytes " << t % 90000 << " TCP FINs\n";
    }
  }
  return path;
}

std::wstring widePath(const std::filesystem::path& path) { return fromUtf8(path.string()); }

std::unique_ptr<LineReader> lineReaderOf(const std::string& kind, const std::filesystem::path& path) {
  if (kind == "checkpoint" || kind == "cisco")
    return std::make_unique<ReadFileLineReader>(::open(path.c_str(), O_RDONLY), true);
  return std::make_unique<FgetsLineReader>(std::fopen(path.c_str(), "r"), true);
}

// The lines read with the reader's own line reader: decoded to wide text, or (Decode false)
// their bytes only, the line reader alone as the readers that parse bytes use it.
template <bool Decode>
void readLinesOnly(benchmark::State& state, const std::string& kind) {
  const auto path = logFile(kind);
  std::int64_t lines = 0;
  for (auto _ : state) {
    auto reader = lineReaderOf(kind, path);
    if constexpr (Decode) {
      std::wstring line;
      while (reader->readLine(line)) ++lines;
    } else {
      std::string_view line;
      while (reader->readLineBytes(line)) ++lines;
      benchmark::DoNotOptimize(line.data());
    }
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
void BM_ReadLinesOnly(benchmark::State& state, const std::string& kind) { readLinesOnly<true>(state, kind); }
void BM_ReadLineBytesOnly(benchmark::State& state, const std::string& kind) { readLinesOnly<false>(state, kind); }

// The limit the two figures above are measured against: the file's LF bytes counted.
void BM_CountLinesMemchr(benchmark::State& state, const std::string& kind) {
  const auto path = logFile(kind);
  std::int64_t lines = 0;
  for (auto _ : state) lines += bench::countLinesMemchr(path.string());
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}

std::unique_ptr<DataSource> openReader(const std::string& kind, const std::filesystem::path& path) {
  const std::wstring wide = widePath(path);
  if (kind == "isa")
    return std::make_unique<IsaDataSource>(std::make_shared<IsaDataSourceRaw>(wide), CInterfaceChecker{},
                                           ColumnMappingData{}, nullptr);
  if (kind == "netscreen") {
    CInterfaceChecker checker;
    checker.trusted.dnsNameEntries.push_back({L"Trust"});
    return std::make_unique<NetScreenDataSource>(std::make_shared<NetScreenDataSourceRaw>(wide), checker,
                                                 ColumnMappingData{}, nullptr);
  }
  if (kind == "checkpoint")
    return std::make_unique<CheckPointDataSource>(std::make_shared<CheckPointDataSourceRaw>(wide),
                                                  CInterfaceChecker{}, ColumnMappingData{}, nullptr);
  return std::make_unique<CiscoPIXDataSource>(wide, std::vector<std::wstring>{}, std::vector<std::wstring>{},
                                              CInterfaceChecker{}, ColumnMappingData{}, nullptr);
}

std::shared_ptr<RawLogSource> openRaw(const std::string& kind, const std::filesystem::path& path) {
  const std::wstring wide = widePath(path);
  if (kind == "isa") return std::make_shared<IsaDataSourceRaw>(wide);
  if (kind == "netscreen") return std::make_shared<NetScreenDataSourceRaw>(wide);
  return std::make_shared<CheckPointDataSourceRaw>(wide);
}

// The raw source alone: records split into fields, nothing decoded or interpreted.
void BM_RawRecords(benchmark::State& state, const std::string& kind) {
  const auto path = logFile(kind);
  std::int64_t rows = 0;
  for (auto _ : state) {
    auto raw = openRaw(kind, path);
    for (; !raw->atEof(); raw->moveNext(false)) {
      benchmark::DoNotOptimize(raw->fieldBytes(0).data());
      ++rows;
    }
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(kLines) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  state.counters["rows"] = static_cast<double>(rows / static_cast<std::int64_t>(state.iterations()));
}

// Every row is read with three columns (its time, the next column and its direction), as the
// data compiler reads a few.
void BM_Interpret(benchmark::State& state, const std::string& kind) {
  const auto path = logFile(kind);
  std::int64_t rows = 0;
  for (auto _ : state) {
    auto source = openReader(kind, path);  // ISA scans the whole file here for its field lists
    FieldDescriptors columns;
    const int trafficType = source->fieldDescriptors(columns).indexOf(L"TrafficType");  // once, not per row
    while (!source->atEof()) {
      benchmark::DoNotOptimize(source->getValueAt(0));
      benchmark::DoNotOptimize(source->getValueAt(1));
      benchmark::DoNotOptimize(source->getValueAt(trafficType));
      ++rows;
      source->moveNext(false);
    }
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(kLines) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  state.counters["rows"] = static_cast<double>(rows / static_cast<std::int64_t>(state.iterations()));
}

#define FIREWALL_BENCH(kind)                                                                   \
  BENCHMARK_CAPTURE(BM_CountLinesMemchr, kind, std::string(#kind))->Unit(benchmark::kMillisecond)->Iterations(3); \
  BENCHMARK_CAPTURE(BM_ReadLinesOnly, kind, std::string(#kind))->Unit(benchmark::kMillisecond)->Iterations(3); \
  BENCHMARK_CAPTURE(BM_ReadLineBytesOnly, kind, std::string(#kind))->Unit(benchmark::kMillisecond)->Iterations(3); \
  BENCHMARK_CAPTURE(BM_Interpret, kind, std::string(#kind))->Unit(benchmark::kMillisecond)->Iterations(3)
#define RAW_RECORDS_BENCH(kind) \
  BENCHMARK_CAPTURE(BM_RawRecords, kind, std::string(#kind))->Unit(benchmark::kMillisecond)->Iterations(3)

FIREWALL_BENCH(isa);
RAW_RECORDS_BENCH(isa);
FIREWALL_BENCH(netscreen);
RAW_RECORDS_BENCH(netscreen);
FIREWALL_BENCH(checkpoint);
RAW_RECORDS_BENCH(checkpoint);
FIREWALL_BENCH(cisco);

}  // namespace

BENCHMARK_MAIN();
