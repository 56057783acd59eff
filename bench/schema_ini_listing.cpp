// What a Schema.ini costs as it grows, up to the largest profile file read (16 MiB): the field
// list of a two-column CSV file, as the data-source page and a training make it (the text back
// end's column listing, which reads the file's Schema.ini section), and the lookup of every key
// of a profile document of that size. Linear reading shows as a flat rate (bytes_per_second) from
// 1 to 16 MiB; a rate that falls as the file grows is a cost that grows faster than its size.
//
// Two shapes of Schema.ini: sections for many other files with the listed file's section last,
// and one section, the listed file's, holding its two columns and many other keys.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "bench/log_folder.h"
#include "platform/ado/text_backend.h"
#include "platform/oleaut/utf8.h"
#include "platform/profile/profile_document.h"

namespace {

using namespace orvane;

enum class Shape { ManySections = 0, OneLongSection = 1 };

// The text of a Schema.ini of about megabytes MB whose section for "events.csv" declares its two
// columns.
std::string schemaIniText(std::int64_t megabytes, Shape shape) {
  const std::size_t bytes = static_cast<std::size_t>(megabytes) << 20;
  std::string text;
  if (shape == Shape::ManySections) {
    for (int i = 0; text.size() + 200 < bytes; ++i)
      text += "[file" + std::to_string(i) + ".csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\nCol1=Source Text\r\n"
              "Col2=Bytes Long\r\n\r\n";
    text += "[events.csv]\r\nColNameHeader=True\r\nCol1=Host Text\r\nCol2=Bytes Long\r\n";
  } else {
    text = "[events.csv]\r\nColNameHeader=True\r\nCol1=Host Text\r\nCol2=Bytes Long\r\n";
    for (int i = 0; text.size() + 100 < bytes; ++i) text += "Note" + std::to_string(i) + "=kept by hand\r\n";
  }
  return text;
}

// A folder holding the two-column file and a Schema.ini of that size and shape, written once.
std::filesystem::path folderOf(std::int64_t megabytes, Shape shape) {
  static std::map<std::pair<std::int64_t, Shape>, std::filesystem::path> written;
  const auto key = std::make_pair(megabytes, shape);
  if (const auto known = written.find(key); known != written.end()) return known->second;
  const std::filesystem::path folder =
      bench::logFolder().file("schema" + std::to_string(megabytes) + "-" + std::to_string(static_cast<int>(shape)));
  std::filesystem::create_directory(folder);
  std::ofstream(folder / "Schema.ini", std::ios::binary) << schemaIniText(megabytes, shape);
  std::ofstream(folder / "events.csv", std::ios::binary) << "Host,Bytes\r\nalpha,10\r\nbeta,20\r\n";
  written[key] = folder;
  return folder;
}

void BM_SchemaIniFieldList(benchmark::State& state) {
  const std::filesystem::path folder = folderOf(state.range(0), static_cast<Shape>(state.range(1)));
  const std::wstring wideFolder = fromUtf8(folder.string());
  const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(folder / "Schema.ini"));
  for (auto _ : state) {
    const std::unique_ptr<ado::Backend> text = ado::openTextBackend(wideFolder, true);
    const std::vector<ado::ColumnInfo> columns = text->tableColumns(L"events#csv");
    if (columns.size() != 2) state.SkipWithError("the file's two columns were not listed");
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["ini_MB"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_SchemaIniFieldList)
    ->ArgsProduct({{1, 4, 16}, {0, 1}})
    ->ArgNames({"MB", "one_section"})
    ->Unit(benchmark::kMillisecond);

// A document read once and every key of its one long section looked up, as the credentials
// file's entries are.
void BM_ProfileEveryKeyLookedUp(benchmark::State& state) {
  const std::string text = schemaIniText(state.range(0), Shape::OneLongSection);
  std::size_t keys = 0;
  for (auto _ : state) {
    const ProfileDocument document = ProfileDocument::parse(text);
    const std::vector<std::wstring> names = document.keyNames(L"events.csv");
    for (const std::wstring& name : names) benchmark::DoNotOptimize(document.find(L"events.csv", name));
    keys = names.size();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.counters["keys"] = static_cast<double>(keys);
}
BENCHMARK(BM_ProfileEveryKeyLookedUp)->Arg(1)->Arg(4)->Arg(16)->ArgName("MB")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
