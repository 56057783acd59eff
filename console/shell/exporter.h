// Exporter: where a report's rows go when they leave the console (a file per cluster, a mail
// attachment). One header line, then one line per row. GUI thread only (open may ask the user).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

class Exporter {
 public:
  virtual ~Exporter() = default;
  // Starts an export to fileName (an empty name asks the user) and writes the header; true when
  // the output is open. Never throws for a cancelled choice or a file that cannot be made.
  virtual bool open(const std::wstring& fileName, std::int32_t rowCount,
                    const std::vector<std::wstring>& headerFields, const std::wstring& separator) = 0;
  // Writes one row; false without an open output or when the line could not be written.
  virtual bool writeRow(std::int32_t rowIndex, const std::vector<std::wstring>& fields) = 0;
  // Ends the export; the next open without a name asks again.
  virtual void close() = 0;
};

}  // namespace orvane
