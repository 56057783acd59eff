/*
 * Gives the fuzz targets a scratch folder named after the process id under the system temp
 * directory, made on the first call to scratchFolder and removed at exit; writeScratchFile puts
 * inputs there for readers that open by path. checkLogReader writes the input, opens it through
 * the caller's factory and compares two passes of readAllRows, which turns each value into a
 * comparable text. fuzzChecker builds a fixed set of trusted names and addresses with one excluded
 * address, and fail prints the check and its detail to stderr, then aborts.
 */
#include "fuzz/support/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <fstream>
#include <system_error>

#include "analysis/datasource/ipv4_address.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/locale.h"
#include "platform/oleaut/number_format.h"
#include "platform/oleaut/utf8.h"

namespace orvane::fuzz {

namespace {

void removeScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchFolder(), ignored);
}

// Turns a value into its variant type number, a colon and its text, so equal texts mean equal type
// and value; doubles and dates use shortestDoubleWideText, other types use toText with
// kLocaleEnglishUS, and empty or null give the prefix alone.
std::wstring exactText(const Variant& value) {
  const Variant& v = value.deref();
  std::wstring text = std::to_wstring(v.vt()) + L":";
  switch (v.vt()) {
    case VT_EMPTY: case VT_NULL: return text;
    case VT_BSTR: return text + v.bstr();
    case VT_DATE: return text + shortestDoubleWideText(v.date());
    case VT_R8: return text + shortestDoubleWideText(v.r8());
    default: return text + toText(v, kLocaleEnglishUS);
  }
}

}  // namespace

const std::string& scratchFolder() {
  static const std::string folder = [] {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("orvane-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path.string();
  }();
  // The exit handler is registered once, by this static's initialiser on the first call; errors
  // while removing the folder are ignored.
  static const bool cleanup = (std::atexit(removeScratchFolder), true);
  (void)cleanup;
  return folder;
}

std::wstring writeScratchFile(const std::string& name, std::string_view bytes) {
  const std::string path = scratchFolder() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // The stream is checked after close, so a failed write or a failed flush both stop the run.
  if (!out) fail("cannot write the scratch file", fromUtf8(path));
  return fromUtf8(path);
}

std::vector<std::vector<std::wstring>> readAllRows(DataSource& source) {
  std::vector<std::vector<std::wstring>> rows;
  const std::int32_t columns = source.fieldCount();
  while (!source.atEof()) {
    std::vector<std::wstring> row;
    for (std::int32_t i = 0; i < columns; ++i) row.push_back(exactText(source.getValueAt(i)));
    rows.push_back(std::move(row));
    source.moveNext(false);
  }
  return rows;
}

void checkLogReader(const std::uint8_t* data, std::size_t size, const char* fileName,
                    const std::function<std::unique_ptr<DataSource>(const std::wstring&)>& open) {
  const std::wstring path =
      writeScratchFile(fileName, std::string_view(reinterpret_cast<const char*>(data), size));
  std::unique_ptr<DataSource> source;
  try {
    source = open(path);
  } catch (const std::runtime_error&) {
    return;  // the processing error of a log whose columns do not bind
  }
  const auto firstPass = readAllRows(*source);
  // Between the passes moveNext(true) is called; the passes must match row for row, and a mismatch
  // reports both row counts.
  source->moveNext(true);
  const auto secondPass = readAllRows(*source);
  if (firstPass != secondPass)
    fail("a second pass gives other rows", std::to_wstring(firstPass.size()) + L" then " +
                                               std::to_wstring(secondPass.size()) + L" rows");
}

CInterfaceChecker fuzzChecker() {
  CInterfaceChecker checker;
  for (const wchar_t* name : {L"Trust", L"Internal", L"eth0"}) checker.trusted.dnsNameEntries.push_back({name});
  checker.trusted.ipEntries.push_back({parseIPv4(L"10.0.0.0"), parseIPv4(L"10.255.255.255")});
  checker.excluded.ipEntries.push_back({parseIPv4(L"10.9.9.9"), parseIPv4(L"10.9.9.9")});
  return checker;
}

void fail(const char* what, const std::wstring& detail) {
  std::fprintf(stderr, "fuzz check failed: %s %s\n", what, toUtf8(detail).c_str());
  std::abort();
}

}  // namespace orvane::fuzz
