// Helpers shared by the fuzz targets: a scratch folder of the process for inputs that readers
// open by path, the rows of a source as comparable texts, and a failure that stops the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/datasource/data_source.h"
#include "analysis/datasource/interface_checker.h"

namespace orvane::fuzz {

// A folder of this process (made once, removed at exit), as a UTF-8 path.
const std::string& scratchFolder();
// Writes bytes to name inside the scratch folder (replacing it) and returns its wide path.
std::wstring writeScratchFile(const std::string& name, std::string_view bytes);

// Every row from the current one to the end, each column's value as an exact text (type code
// and value), so two reads can be compared.
std::vector<std::vector<std::wstring>> readAllRows(DataSource& source);

// The bytes as a log file read through the source that open makes of its path: a source that
// refuses the file (it cannot bind its columns) ends the run quietly; otherwise every row is
// read, reading goes back to the first row and must give the same rows again.
void checkLogReader(const std::uint8_t* data, std::size_t size, const char* fileName,
                    const std::function<std::unique_ptr<DataSource>(const std::wstring&)>& open);

// Trusted: zones and interfaces "Trust", "Internal", "eth0" and 10.0.0.0/8; excluded 10.9.9.9.
CInterfaceChecker fuzzChecker();

// Reports what broke (with the input's size) on stderr and aborts, so the fuzzer keeps the input.
[[noreturn]] void fail(const char* what, const std::wstring& detail = std::wstring());

}  // namespace orvane::fuzz
