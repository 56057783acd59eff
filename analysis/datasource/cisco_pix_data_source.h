// CiscoPIXDataSource: the row stream of a Cisco PIX/ASA firewall log. Each row is one closed
// connection, made by the message reader (cisco_syslog_reader.h) from a Teardown message and the
// Built message of the same connection, read from a syslog text file or from a table of stored
// messages ("date_time" and "message" columns).
//
// Columns (index, name, value):
//   0 evtDateTime (VT_DATE)        1 PixID (message code)      2 Direction (text)
//   3 Protocol                     4 ExternalInterface         5 FaddrIP
//   6 FaddrPort (VT_I4)            7 InternalInterface         8 LaddrIP
//   9 LaddrPort (VT_I4)           10 GaddrIP                  11 GaddrPort (VT_I4)
//  12 TrafficType (VT_I4)         13 ConnectionID (VT_R8)     14 Duration (VT_R8, seconds)
//  15 Bytes (VT_R8)               16 dstIPExists (VT_I4)      17 DayWeek (0 Sunday .. 6)
//  18 Hours (0 .. 23)             19 evtDateTimeUTC (VT_DATE)
// evtDateTime, DayWeek and Hours are the Teardown's stamp as written; evtDateTimeUTC is the
// instant it stands for in the machine's zone, read in the log's order (log_clock.h), by which
// the analyses order and space events.
// Empty texts, absent ports, connection number 0 and an absent byte count read as VT_NULL.
//
// Direction and TrafficType always come from the word of the Built message. The reader puts the
// side on an internal interface ("inside") local; when the checker has trusted entries and the
// local address lies outside the trusted networks (an IPv4 address, or an IPv4-mapped IPv6 one,
// that isTrusted refuses) while the foreign one is trusted, the sides are exchanged. A local
// side that is a host name or an IPv6 address, which the networks cannot place, stays where
// the line put it unless a host-name entry trusts it. An inbound connection whose local address
// is trusted and not excluded has dstIPExists 1.
//
// The first row is read on demand (atEof, moveNext or a value access). moveNext(true) starts
// again at the first message with an empty table of open connections, so every pass gives the
// same rows.
// keepRows keeps rows for other threads as the reader parsed them; their values are those
// getValueAt gave (repeated texts made anew rather than handed out again). While a log file's
// rows are kept, its reader runs on a thread of its own, up to twice the places ahead
// (CiscoRowsAhead), and rests again when the kept rows go; the reader's counts then run ahead of
// the rows handed out.
// close() ends reading for good. Unknown names throw "Column '<name>' is unknown", bad indexes
// "Invalid index of column specified for CiscoPIXDataSource".
//
// One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/datasource/cisco_syslog_reader.h"
#include "analysis/datasource/column_mapping.h"
#include "analysis/datasource/data_source.h"
#include "analysis/datasource/first_row_on_demand.h"
#include "analysis/datasource/interface_checker.h"
#include "analysis/datasource/line_reader.h"

namespace orvane {

class CiscoRowsAhead;

class CiscoPIXDataSource final : public DataSource {
 public:
  // Over a syslog file; throws "Could not open Cisco Syslog file" when it cannot be opened.
  // Reading a regular file that fails later throws std::runtime_error with the system's text.
  // The tool (may be null) is asked once for its mapping and is not kept.
  CiscoPIXDataSource(const std::wstring& path, std::vector<std::wstring> interfaceNamesFirst,
                     std::vector<std::wstring> interfaceNamesSecond, const CInterfaceChecker& checker,
                     const ColumnMappingData& mapping, IMappingTool* tool);
  // Over a table of stored messages; throws the processing error when it lacks "date_time" or
  // "message".
  CiscoPIXDataSource(std::shared_ptr<DataSource> input, std::vector<std::wstring> interfaceNamesFirst,
                     std::vector<std::wstring> interfaceNamesSecond, const CInterfaceChecker& checker,
                     const ColumnMappingData& mapping, IMappingTool* tool);
  ~CiscoPIXDataSource() override;

  FieldDescriptors& fieldDescriptors(FieldDescriptors& out) const override;
  bool atEof() const override;
  bool moveNext(bool first) override;
  std::int32_t fieldCount() const override;
  std::wstring fieldName(std::int32_t index) const override;
  Variant getValue(const std::wstring& name) override;
  Variant getValueAt(std::int32_t index) override;
  void close() override;
  // Rows kept as the fields the reader parsed, their values made where they are asked for.
  std::unique_ptr<KeptRows> keepRows(std::size_t places) override;

  // True when the current row (if any) can be read; otherwise false with the processing-error
  // text in message.
  bool checkErrors(std::wstring& message);

  // The reader's malformed lines. While rows were read ahead (keepRows) the reader's
  // counts are its thread's: they are known once close() has ended that, and none before.
  LinesLeftOut linesLeftOut() const override;
  std::vector<LogClockReading> clockReadings() const override;
  void stateLogClock(const DeviceClock& clock, bool writtenOrder) override;

  // The message reader, for its counts; null after close().
  const CCiscoPIXLogReaderBase* messageReader() const noexcept { return messageReader_.get(); }
  const std::vector<std::wstring>& interfaceNamesFirst() const noexcept { return interfaceNamesFirst_; }
  const std::vector<std::wstring>& interfaceNamesSecond() const noexcept { return interfaceNamesSecond_; }

 private:
  class Kept;
  CiscoPIXDataSource(std::vector<std::wstring> interfaceNamesFirst, std::vector<std::wstring> interfaceNamesSecond,
                     const CInterfaceChecker& checker, const ColumnMappingData& mapping);
  void applyTool(IMappingTool* tool);
  bool readRecord(bool first);
  // The reader's next connection into record, its sides put in order by the checker; on the
  // thread reading ahead while it does.
  bool readConnection(CiscoConnectionRow& record, bool first);
  // Ends reading ahead; the rows read ahead are dropped (kept rows keep their places). Closing
  // (readerWanted false) gives up the reading thread's read rather than wait for it.
  void dropRowsAhead(bool readerWanted = true) noexcept;
  void readFirstRecord();
  void checkIndex(std::int32_t index) const;

  std::vector<std::wstring> interfaceNamesFirst_;
  std::vector<std::wstring> interfaceNamesSecond_;
  bool atEnd_ = false;
  FirstRowOnDemand firstRow_{[this] { readFirstRecord(); }};
  // The current row, its texts borrowed from the line the reader holds; hasRow_ once a read
  // was tried. close() copies the texts into closedRow_, as the reader goes.
  CiscoConnectionRow row_;
  bool hasRow_ = false;
  // The row stood on: row_, or a place of the rows read ahead.
  const CiscoConnectionRow* current_ = &row_;
  std::shared_ptr<CiscoRowsAhead> ahead_;
  CiscoConnection closedRow_;
  // Addresses decoded for the checker, reused from row to row.
  std::wstring localAddress_;
  std::wstring foreignAddress_;
  // Texts repeat from row to row (message codes, interfaces, protocols): the value handed out
  // last is handed out again while the text is the same.
  struct RepeatedText {
    std::string bytes;
    std::wstring wide;
    bool isWide = false;
    bool valid = false;
    Variant value;
  };
  static constexpr int kRepeatedColumns = 4;  // message code, protocol, external, internal interface
  RepeatedText repeated_[kRepeatedColumns];
  Variant directionNames_[3];
  Variant repeatedText(int slot, const CiscoText& text, bool nullWhenEmpty);
  CInterfaceChecker checker_;
  std::shared_ptr<LineReader> lineReader_;
  LineBookmark startBookmark_ = 0;
  std::shared_ptr<CCiscoPIXLogReaderBase> messageReader_;
  LinesLeftOut closedLeftOut_;  // the reader's, kept by close()
  std::vector<LogClockReading> closedReadings_;
  ColumnMappingData mapping_;
};

}  // namespace orvane
