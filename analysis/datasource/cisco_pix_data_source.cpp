#include "analysis/datasource/cisco_pix_data_source.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <stdexcept>
#include <system_error>

#include "analysis/base/date_time.h"
#include "analysis/datasource/cisco_rows_ahead.h"
#include "analysis/datasource/kept_rows.h"
#include "analysis/datasource/raw_log_source.h"
#include "platform/oleaut/utf8.h"

namespace orvane {

namespace {

const char* const kInvalidIndex = "Invalid index of column specified for CiscoPIXDataSource";
constexpr std::int32_t kColumnCount = 20;

const FieldDescriptors& ciscoColumns() {
  static const FieldDescriptors columns = [] {
    const FieldType text = FieldType::forText();
    const FieldType number = FieldType::forLong();
    const FieldType real = FieldType::forDouble();
    return FieldDescriptors{{L"evtDateTime", FieldType::forDate()},
                            {L"PixID", text},
                            {L"Direction", text},
                            {L"Protocol", text},
                            {L"ExternalInterface", text},
                            {L"FaddrIP", text},
                            {L"FaddrPort", number},
                            {L"InternalInterface", text},
                            {L"LaddrIP", text},
                            {L"LaddrPort", number},
                            {L"GaddrIP", text},
                            {L"GaddrPort", number},
                            {L"TrafficType", number},
                            {L"ConnectionID", real},
                            {L"Duration", real},
                            {L"Bytes", real},
                            {L"dstIPExists", number},
                            {L"DayWeek", number},
                            {L"Hours", number},
                            {L"evtDateTimeUTC", FieldType::forDate()}};
  }();
  return columns;
}

Variant textOrNull(const CiscoText& text) { return text.empty() ? Variant::null() : Variant(text.decoded()); }

Variant portOrNull(std::int32_t port) {
  return port == CiscoConnection::kNoPort ? Variant::null() : Variant(port);
}

// The value of column index (in range) of a row, every text made anew.
Variant rowValue(const CiscoConnectionRow& r, std::int32_t index) {
  switch (index) {
    case 0: return Variant::fromDate(r.time);
    case 1: return Variant(r.messageCode.decoded());
    case 2: return Variant(directionName(r.direction));
    case 3: return Variant(r.protocol.decoded());
    case 4: return textOrNull(r.externalInterface);
    case 5: return textOrNull(r.faddrIP);
    case 6: return portOrNull(r.faddrPort);
    case 7: return textOrNull(r.internalInterface);
    case 8: return textOrNull(r.laddrIP);
    case 9: return portOrNull(r.laddrPort);
    case 10: return Variant::null();  // the global address is not read from the messages
    case 11: return Variant::null();
    case 12: return Variant(r.direction);
    case 13: return r.connectionId == 0 ? Variant::null() : Variant(static_cast<double>(r.connectionId));
    case 14: return Variant(static_cast<double>(r.duration));
    case 15: return r.bytes == CiscoConnection::kNoBytes ? Variant::null() : Variant(static_cast<double>(r.bytes));
    case 16: return Variant(r.dstIPExists);
    case 17: return Variant(static_cast<std::int32_t>(DateTime(r.time).dayOfWeek()));
    case 18: return Variant(static_cast<std::int32_t>(DateTime(r.time).hour()));
    default: return Variant::fromDate(r.instant);
  }
}

// As rowValue, for a column whose value there is a number: that number as a double, false for
// NULL and for the texts.
bool rowNumber(const CiscoConnectionRow& r, std::int32_t index, double& out) {
  switch (index) {
    case 0: out = r.time; return true;
    case 6: out = r.faddrPort; return r.faddrPort != CiscoConnection::kNoPort;
    case 9: out = r.laddrPort; return r.laddrPort != CiscoConnection::kNoPort;
    case 12: out = r.direction; return true;
    case 13: out = static_cast<double>(r.connectionId); return r.connectionId != 0;
    case 14: out = static_cast<double>(r.duration); return true;
    case 15: out = static_cast<double>(r.bytes); return r.bytes != CiscoConnection::kNoBytes;
    case 16: out = r.dstIPExists; return true;
    case 17: out = static_cast<std::int32_t>(DateTime(r.time).dayOfWeek()); return true;
    case 18: out = static_cast<std::int32_t>(DateTime(r.time).hour()); return true;
    case 19: out = r.instant; return true;
    default: return false;
  }
}

// A regular file only, read in large blocks whose lines are handed out in place.
std::shared_ptr<LineReader> openSyslog(const std::wstring& path) {
  return std::make_shared<ReadFileLineReader>(openLogFile(path, "Could not open Cisco Syslog file"), true, path);
}

}  // namespace

CiscoPIXDataSource::CiscoPIXDataSource(std::vector<std::wstring> interfaceNamesFirst,
                                       std::vector<std::wstring> interfaceNamesSecond,
                                       const CInterfaceChecker& checker, const ColumnMappingData& mapping)
    : interfaceNamesFirst_(std::move(interfaceNamesFirst)),
      interfaceNamesSecond_(std::move(interfaceNamesSecond)),
      checker_(checker),
      mapping_(mapping) {}

CiscoPIXDataSource::CiscoPIXDataSource(const std::wstring& path, std::vector<std::wstring> interfaceNamesFirst,
                                       std::vector<std::wstring> interfaceNamesSecond,
                                       const CInterfaceChecker& checker, const ColumnMappingData& mapping,
                                       IMappingTool* tool)
    : CiscoPIXDataSource(std::move(interfaceNamesFirst), std::move(interfaceNamesSecond), checker, mapping) {
  lineReader_ = openSyslog(path);
  startBookmark_ = lineReader_->getBookmark();
  messageReader_ = std::make_shared<CCiscoPIXLogReaderText>(lineReader_, true);
  applyTool(tool);
}

CiscoPIXDataSource::CiscoPIXDataSource(std::shared_ptr<DataSource> input,
                                       std::vector<std::wstring> interfaceNamesFirst,
                                       std::vector<std::wstring> interfaceNamesSecond,
                                       const CInterfaceChecker& checker, const ColumnMappingData& mapping,
                                       IMappingTool* tool)
    : CiscoPIXDataSource(std::move(interfaceNamesFirst), std::move(interfaceNamesSecond), checker, mapping) {
  messageReader_ = std::make_shared<CCiscoPIXLogReaderDS>(std::move(input), true);
  applyTool(tool);
}

void CiscoPIXDataSource::applyTool(IMappingTool* tool) {
  if (tool == nullptr) return;
  tool->setMappingData(mapping_);
  tool->editMapping();
  tool->getMappingData(mapping_);
}

CiscoPIXDataSource::~CiscoPIXDataSource() {
  // The thread reading ahead uses the reader and the checker: it ends before they go, without
  // waiting for a read nobody will take.
  if (ahead_) ahead_->abandon();
}

bool CiscoPIXDataSource::readRecord(bool first) {
  hasRow_ = true;
  current_ = &row_;
  if (!messageReader_) return false;
  if (ahead_) {
    const CiscoConnectionRow* row = nullptr;
    switch (ahead_->next(row)) {
      case CiscoRowsAhead::Step::Row:
        current_ = row;
        return true;
      case CiscoRowsAhead::Step::End:
        row_.reset();
        return false;
      case CiscoRowsAhead::Step::Drained:
        break;  // the reader is this thread's again
    }
  }
  return readConnection(row_, first);
}

void CiscoPIXDataSource::dropRowsAhead(bool readerWanted) noexcept {
  if (!ahead_) return;
  if (readerWanted)
    ahead_->stop();
  else
    ahead_->abandon();
  ahead_.reset();
  current_ = &row_;
}

bool CiscoPIXDataSource::readConnection(CiscoConnectionRow& record, bool first) {
  if (!messageReader_->readNextRow(record, first)) return false;
  bool notExcluded = false;
  if (checker_.hasTrustedEntries()) {
    // The sides are exchanged only on the trusted networks' word that the local address lies
    // outside them: a name or an IPv6 address they cannot place keeps the side the line gave it
    // (by its interface), or a server logged by name would turn every connection to it around.
    record.laddrIP.decodeTo(localAddress_);
    std::uint32_t address = 0;
    if (!checker_.isTrusted(localAddress_, notExcluded) && ipv4AddressOf(localAddress_, address)) {
      record.faddrIP.decodeTo(foreignAddress_);
      if (checker_.isTrusted(foreignAddress_, notExcluded)) record.swapSides();
    }
  }
  record.dstIPExists = 0;
  // Without trusted entries nothing is trusted: the address need not be decoded.
  if (record.direction == 0 && checker_.hasTrustedEntries()) {
    record.laddrIP.decodeTo(localAddress_);
    if (checker_.isTrusted(localAddress_, notExcluded) && notExcluded) record.dstIPExists = 1;
  }
  return true;
}

Variant CiscoPIXDataSource::repeatedText(int slot, const CiscoText& text, bool nullWhenEmpty) {
  if (nullWhenEmpty && text.empty()) return Variant::null();
  RepeatedText& last = repeated_[slot];
  const bool same = last.valid && last.isWide == text.isWide() &&
                    (text.isWide() ? text.wide() == last.wide : text.bytes() == last.bytes);
  if (!same) {
    last.isWide = text.isWide();
    if (text.isWide()) {
      last.wide.assign(text.wide());
      last.bytes.clear();
    } else {
      last.bytes.assign(text.bytes());
      last.wide.clear();
    }
    last.value = Variant(text.decoded());
    last.valid = true;
  }
  return last.value;
}

void CiscoPIXDataSource::readFirstRecord() {
  if (messageReader_) atEnd_ = !readRecord(false);
}

FieldDescriptors& CiscoPIXDataSource::fieldDescriptors(FieldDescriptors& out) const {
  out = ciscoColumns();
  return out;
}

bool CiscoPIXDataSource::atEof() const {
  firstRow_.ensure();
  return atEnd_ || !messageReader_;
}

bool CiscoPIXDataSource::moveNext(bool first) {
  // A source stands on its first row from construction on: advancing skips it.
  if (!first) firstRow_.ensure();
  firstRow_.settle();
  bool readerFirst = first;
  if (first) dropRowsAhead();
  if (first && messageReader_) messageReader_->backToFirstMessage();
  if (first && lineReader_) {
    lineReader_->gotoBookmark(startBookmark_);
    readerFirst = false;
  }
  atEnd_ = !readRecord(readerFirst);
  return !atEnd_;
}

std::int32_t CiscoPIXDataSource::fieldCount() const { return kColumnCount; }

void CiscoPIXDataSource::checkIndex(std::int32_t index) const {
  if (index < 0 || index >= kColumnCount) throw std::runtime_error(kInvalidIndex);
}

std::wstring CiscoPIXDataSource::fieldName(std::int32_t index) const {
  checkIndex(index);
  return ciscoColumns()[static_cast<std::size_t>(index)].name;
}

Variant CiscoPIXDataSource::getValue(const std::wstring& name) {
  const int index = ciscoColumns().indexOf(name);
  if (index < 0) throwUnknownColumn(name);
  return getValueAt(index);
}

Variant CiscoPIXDataSource::getValueAt(std::int32_t index) {
  checkIndex(index);
  atEof();  // the lazy first read
  if (!hasRow_) return Variant::null();
  const CiscoConnectionRow& r = *current_;
  switch (index) {
    case 1: return repeatedText(0, r.messageCode, false);
    case 2: {
      if (r.direction < -1 || r.direction > 1) return Variant(directionName(r.direction));
      Variant& name = directionNames_[r.direction + 1];
      if (name.vt() != VT_BSTR) name = Variant(directionName(r.direction));
      return name;
    }
    case 3: return repeatedText(1, r.protocol, false);
    case 4: return repeatedText(2, r.externalInterface, true);
    case 7: return repeatedText(3, r.internalInterface, true);
    default: return rowValue(r, index);
  }
}

// A place holds a row of the ring read ahead, where it stays while kept, or else a copy of the
// row with its texts in the place's own storage, which keeps its capacity from row to row.
// Places are kept in turn: keeping one lets go of the row kept there before, so the row kept
// longest ago is the next place's.
// Rows kept in the ring hold it from the oldest of them on. Rows the source skips between two
// kept ones (a filter's) would stretch that hold until the reading thread had no room left: a
// row is kept in the ring only while the rows kept there span fewer positions than the places,
// and copied otherwise, which leaves the reading thread at least as many places of room.
class CiscoPIXDataSource::Kept final : public KeptRows {
 public:
  Kept(CiscoPIXDataSource& source, std::size_t places)
      : source_(source), ahead_(source.ahead_), places_(places) {}
  ~Kept() override {
    if (!ahead_) return;
    ahead_->keepFrom(CiscoRowsAhead::kNothingKept);
    // Reading ahead rests while nobody keeps rows: the source may be read on one thread alone.
    ahead_->pause();
  }

  std::size_t places() const noexcept override { return places_.size(); }

  void keep(std::size_t place) override {
    source_.atEof();  // the lazy first read
    Place& kept = places_[place];
    kept.hasRow = source_.hasRow_;
    // The row kept here before goes: kept in turn, it was kept longest ago, the first of the ring's.
    if (kept.inRing) {
      if (ringKept_.front() == kept.position)
        ringKept_.pop_front();
      else
        ringKept_.erase(std::find(ringKept_.begin(), ringKept_.end(), kept.position));
    }
    kept.inRing = false;
    const CiscoConnectionRow* standing = source_.current_;
    if (ahead_ && ahead_ == source_.ahead_ && standing != &source_.row_ && ahead_->standsInRing() &&
        (ringKept_.empty() || ahead_->current() - ringKept_.front() < places_.size())) {
      kept.row = standing;
      kept.inRing = true;
      kept.position = ahead_->current();
      ringKept_.push_back(kept.position);
    } else {
      standing->copyKeepingTexts(kept.copy, kept.bytes, kept.wide);
      kept.row = &kept.copy;
    }
    if (ahead_) ahead_->keepFrom(ringKept_.empty() ? CiscoRowsAhead::kNothingKept : ringKept_.front());
  }

  Variant valueAt(std::size_t place, std::int32_t index) const override {
    source_.checkIndex(index);
    const Place& kept = places_[place];
    return kept.hasRow ? rowValue(*kept.row, index) : Variant::null();
  }

  bool textAt(std::size_t place, std::int32_t index, std::wstring& out) const override {
    source_.checkIndex(index);
    const Place& kept = places_[place];
    if (!kept.hasRow) return false;
    const CiscoConnectionRow& r = *kept.row;
    // As rowValue: the message code and the protocol are texts even when empty, the others NULL.
    const CiscoText* text = nullptr;
    switch (index) {
      case 1: text = &r.messageCode; break;
      case 2: out.assign(directionText(r.direction)); return true;
      case 3: text = &r.protocol; break;
      case 4: text = &r.externalInterface; break;
      case 5: text = &r.faddrIP; break;
      case 7: text = &r.internalInterface; break;
      case 8: text = &r.laddrIP; break;
      default: return false;
    }
    if (text->empty() && index != 1 && index != 3) return false;
    text->decodeTo(out);
    return true;
  }

  bool numberAt(std::size_t place, std::int32_t index, double& out) const override {
    source_.checkIndex(index);
    const Place& kept = places_[place];
    return kept.hasRow && rowNumber(*kept.row, index, out);
  }

 private:
  struct Place {
    const CiscoConnectionRow* row = nullptr;
    CiscoConnectionRow copy;
    std::string bytes;
    std::wstring wide;
    bool hasRow = false;
    bool inRing = false;         // row is a place of the ring, at position
    std::uint64_t position = 0;
  };
  CiscoPIXDataSource& source_;
  std::shared_ptr<CiscoRowsAhead> ahead_;  // the ring's places stay while rows are kept there
  std::vector<Place> places_;
  std::deque<std::uint64_t> ringKept_;  // the positions of the rows kept in the ring, oldest first
};

std::unique_ptr<KeptRows> CiscoPIXDataSource::keepRows(std::size_t places) {
  atEof();  // the lazy first read
  // A log file's reader runs ahead while rows are kept. A table of stored messages is read on
  // the thread that reads the source (the table's own source may not be moved between threads
  // at will), and its rows are copied into their places.
  if (lineReader_ && messageReader_ && !atEnd_ && places > 0) {
    if (!ahead_) {
      try {
        ahead_ = std::make_shared<CiscoRowsAhead>(2 * places,
                                                  [this](CiscoConnectionRow& row) { return readConnection(row, false); });
      } catch (const std::system_error&) {
        // No thread to read ahead on: the rows are copied.
      }
    }
    // The ring must hold the places and room to read into, or nobody could go on.
    if (ahead_ && ahead_->places() >= 2 * places) {
      if (const CiscoConnectionRow* stood = ahead_->resume(*current_)) current_ = stood;
    }
  }
  return std::make_unique<Kept>(*this, places);
}

void CiscoPIXDataSource::close() {
  // The row's texts live in the reader's line or a place read ahead: copied before they go.
  if (current_ != &row_) row_ = *current_;
  if (messageReader_) row_.keepTextsIn(closedRow_);
  // The reader goes with the close: a read it waits for (a share that stopped answering, after
  // a Stop the run heard elsewhere or a failure) is not waited for.
  dropRowsAhead(false);
  if (messageReader_) {
    closedLeftOut_ = messageReader_->malformedLines();
    closedReadings_ = messageReader_->clockReadings();
  }
  messageReader_.reset();
  firstRow_.settle();
  atEnd_ = true;
}

LinesLeftOut CiscoPIXDataSource::linesLeftOut() const {
  return messageReader_ && !ahead_ ? messageReader_->malformedLines() : closedLeftOut_;
}

void CiscoPIXDataSource::stateLogClock(const DeviceClock& clock, bool writtenOrder) {
  if (messageReader_) messageReader_->stateClock(clock, writtenOrder);
}

std::vector<LogClockReading> CiscoPIXDataSource::clockReadings() const {
  return messageReader_ && !ahead_ ? messageReader_->clockReadings() : closedReadings_;
}

bool CiscoPIXDataSource::checkErrors(std::wstring& message) {
  message.clear();
  try {
    if (!atEof()) getValueAt(0);
    return true;
  } catch (const std::runtime_error&) {
    message = fromUtf8(kProcessingErrorText);
    return false;
  }
}

}  // namespace orvane
