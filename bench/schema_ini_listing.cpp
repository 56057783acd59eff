// What a Schema.ini costs as it grows, up to the largest profile file read (16 MiB): the field
// list of a two-column CSV file, as the data-source page and a training make it (the text back
// end's column listing, which reads the file's Schema.ini section), and the lookup of every key
// of a profile document of that size. Linear reading shows as a flat rate (bytes_per_second) from
// 1 to 16 MiB; a rate that falls as the file grows is a cost that grows faster than its size.
//
// Two shapes of Schema.ini: sections for many other files with the listed file's section last,
// and one section, the listed file's, holding its two columns and many other keys. And the same
// two shapes with names chosen to share one hash of the standard library's (10 000, 20 000 and
// 40 000 of them): an index hashed by name would walk every name for each, and grow with the
// square of their number.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <utility>

#include "bench/log_folder.h"
#include "platform/ado/text_backend.h"
#include "platform/oleaut/text_case.h"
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

// The field list of the folder's events.csv, as often as the state runs.
void listFields(benchmark::State& state, const std::filesystem::path& folder) {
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

void BM_SchemaIniFieldList(benchmark::State& state) {
  listFields(state, folderOf(state.range(0), static_cast<Shape>(state.range(1))));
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

// Names that share one std::hash<std::string> of libstdc++ (its _Hash_bytes, 64 bits), whatever
// its seed: it mixes each 8 bytes b into its state as shift_mix(b * m) * m, then multiplies by m,
// so two blocks whose mixes differ in the top bit only leave the state as it was when each is
// given twice. A name is 16 such pairs (256 bytes), each one block twice or its partner twice;
// both blocks are found among texts of lower-case letters, digits and two-byte characters that
// are whole UTF-8 and fold to themselves, as a Schema.ini name is indexed.
class CollidingNames {
 public:
  CollidingNames() {
    std::mt19937_64 random(1);
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (;;) {
      std::string text;
      while (text.size() < 8) {
        if (text.size() < 7 && random() % 3 == 0) {
          text += static_cast<char>(0xC2 + random() % 30);
          text += static_cast<char>(0x80 + random() % 64);
        } else {
          text += kLetters[random() % 36];
        }
      }
      std::uint64_t block = 0;
      std::memcpy(&block, text.data(), 8);
      const std::uint64_t partner = partnerOf(block);
      std::string other(8, '\0');
      std::memcpy(other.data(), &partner, 8);
      if (isName(text) && isName(other)) {
        one_ = text;
        other_ = other;
        return;
      }
    }
  }
  // The name of number i (i below 65 536).
  std::string operator()(std::uint32_t i) const {
    std::string name;
    for (int pair = 0; pair < 16; ++pair) name += (i >> pair & 1) ? other_ + other_ : one_ + one_;
    return name;
  }
  // Whether this standard library's hash is the one the names were made for.
  bool collide() const { return std::hash<std::string>{}((*this)(0)) == std::hash<std::string>{}((*this)(12345)); }

 private:
  static constexpr std::uint64_t kM = 0xc6a4a7935bd1e995ULL;
  // The block whose mix differs from block's in the top bit only: shift_mix(x) = x ^ (x >> 47)
  // undone, then the multiplication by m.
  static std::uint64_t partnerOf(std::uint64_t block) {
    std::uint64_t inverse = kM;  // of m modulo 2^64, by Newton's steps
    for (int i = 0; i < 6; ++i) inverse *= 2 - kM * inverse;
    return ((block * kM) ^ 0x8000000000010000ULL) * inverse;
  }
  // Whole UTF-8 of printable characters, none of them a blank, '=', a bracket, ';', '#' or a
  // quotation mark, that folds to itself.
  static bool isName(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c >= 0xC2 && c <= 0xDF && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
        ++i;
      } else if (c <= 0x20 || c >= 0x7F || std::strchr("=[];#\"'", c) != nullptr) {
        return false;
      }
    }
    std::wstring folded;
    appendFolded(fromUtf8(text), folded);
    return toUtf8(folded) == text;
  }
  std::string one_, other_;
};

// A folder whose Schema.ini holds names colliding names: the listed file's section holding them
// as keys, or sections of them before the listed file's.
std::filesystem::path collidingFolderOf(std::int64_t names, bool sections) {
  static std::map<std::pair<std::int64_t, bool>, std::filesystem::path> written;
  const auto key = std::make_pair(names, sections);
  if (const auto known = written.find(key); known != written.end()) return known->second;
  const CollidingNames name;
  std::string text;
  if (sections) {
    for (std::int64_t i = 0; i < names; ++i) text += "[" + name(static_cast<std::uint32_t>(i)) + "]\r\nColNameHeader=True\r\n";
    text += "[events.csv]\r\nColNameHeader=True\r\nCol1=Host Text\r\nCol2=Bytes Long\r\n";
  } else {
    text = "[events.csv]\r\nColNameHeader=True\r\nCol1=Host Text\r\nCol2=Bytes Long\r\n";
    for (std::int64_t i = 0; i < names; ++i) text += name(static_cast<std::uint32_t>(i)) + "=1\r\n";
  }
  const std::filesystem::path folder =
      bench::logFolder().file("colliding" + std::to_string(names) + "-" + std::to_string(sections));
  std::filesystem::create_directory(folder);
  std::ofstream(folder / "Schema.ini", std::ios::binary) << text;
  std::ofstream(folder / "events.csv", std::ios::binary) << "Host,Bytes\r\nalpha,10\r\nbeta,20\r\n";
  written[key] = folder;
  return folder;
}

void BM_SchemaIniCollidingNames(benchmark::State& state) {
  if (!CollidingNames().collide()) {
    state.SkipWithError("this standard library's string hash is not the one the names collide in");
    return;
  }
  listFields(state, collidingFolderOf(state.range(0), state.range(1) != 0));
}
BENCHMARK(BM_SchemaIniCollidingNames)
    ->ArgsProduct({{10000, 20000, 40000}, {0, 1}})
    ->ArgNames({"names", "sections"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
