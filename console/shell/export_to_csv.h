// Export2Csv: the comma-separated text writer behind the report export and the mail
// attachment. Files are UTF-8 without a byte-order mark, every line (the last included) ends
// with CR LF, and fields follow RFC 4180: a field holding the separator, ',', ';', TAB, '|',
// '"', CR, LF or '.' is enclosed in quotation marks and its inner quotation marks are doubled.
// The separator is written as given. ',', ';', TAB and '|' are quoted whatever the separator: a
// spreadsheet may open the file splitting on any of them (its own list separator), and would
// otherwise start a new cell inside the field.
//
// Cells are event data, and a spreadsheet runs a cell that starts with '=', '+', '-', '@', TAB
// or CR as a formula: such a cell gets a leading apostrophe, which makes a spreadsheet read it
// as text. A number ("-12", "+1.5e3", "-0,25") and the lone "-" the export writes for a missing
// value are no formula and stay as they are. The apostrophe goes inside the quotation marks.
// A spreadsheet that splits on another character than the separator written takes the
// quotation marks of a field that is not first in its line as plain text, and starts a cell
// after each of its own separators inside the field: so a field also gets an apostrophe after
// each ',', ';', TAB, '|', CR or LF that such a cell would start a formula after ("a;=1+1"
// is written "a;'=1+1"). Whichever of these characters a spreadsheet splits on, no cell it
// makes starts a formula.
//
// With an empty file name, open asks through the dialog service (save chooser, "*.csv"
// preselected, ".csv" added to a name without an extension). GUI thread only; writing onto a
// content sink (openOnto, a file saved whole or not at all) from any one thread.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "console/shell/exporter.h"
#include "platform/win32/atomic_save.h"

namespace orvane {

// One field as it appears in a file whose fields are parted by separator (an apostrophe before
// a cell a spreadsheet would run, then quoted when it must be), UTF-8.
std::string csvField(const std::wstring& field, const std::wstring& separator = L",");

// The file an export with an empty file name writes: asked through the dialog service as open
// asks it; empty when the user cancels.
std::optional<std::wstring> chooseCsvFile();

class Export2Csv : public Exporter {
 public:
  Export2Csv() = default;
  ~Export2Csv() override;
  Export2Csv(const Export2Csv&) = delete;
  Export2Csv& operator=(const Export2Csv&) = delete;

  bool open(const std::wstring& fileName, std::int32_t rowCount,
            const std::vector<std::wstring>& headerFields, const std::wstring& separator) override;
  // Starts an export whose lines go to sink (a save's content, atomic_save.h) in pieces of about
  // a megabyte, the rest at finish; what sink throws reaches the caller of writeRow or finish.
  void openOnto(const ContentSink& sink, const std::vector<std::wstring>& headerFields, const std::wstring& separator);
  bool writeRow(std::int32_t rowIndex, const std::vector<std::wstring>& fields) override;
  void close() override;
  // Ends the export as close does; false when the file is not complete (nothing open, or a
  // write or the final flush to the file failed).
  bool finish();

  // The file written to: the name given or chosen, empty after close or a cancelled choice.
  const std::wstring& fileName() const noexcept { return fileName_; }

 private:
  bool writeLine(const std::vector<std::wstring>& fields);

  std::wstring fileName_;
  std::wstring separator_;
  std::wstring lineEnd_;
  std::int32_t rowCount_ = 0;  // kept for exporters that size their output; CSV needs none
  std::FILE* file_ = nullptr;
  const ContentSink* sink_ = nullptr;
  std::string pending_;  // the lines not handed to sink_ yet
};

}  // namespace orvane
