/*
 * Provides the shared machinery of sources that read another source row by row and reinterpret it.
 * bindOrThrow binds the input's columns against required and derived names (retrying through a
 * mapping tool when one is given) and fills output_, passThrough_ and handlers_, all of which the
 * row reading and value access then use. Rows are read by parseRow: rows that fail to parse are
 * counted and passed over, and the first row is read lazily through firstRow_. Values come from
 * the fixed columns, pass-through texts decoded through a small per-column cache, or the derived
 * columns appended after the fixed ones; trust answers have their own small cache.
 */
#include "analysis/datasource/interpreted_log_source.h"

#include <algorithm>
#include <stdexcept>

#include "analysis/base/diagnostic_log.h"
#include "platform/ado/ado_types.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"
#include "platform/oleaut/text_case.h"

namespace orvane {

namespace {

// The binding failure stores this as errorText_, and checkErrors then reports a failure.
const char* const kInvalidHeader = "Invalid column names header.";

bool containsExact(const std::vector<std::wstring>& names, const std::wstring& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Column types whose values have no text form (bytes, objects, arrays, chapters).
bool hasTextForm(std::int32_t adoType) {
  // The array flag is a bit, so any array type counts as having no text form, whatever its element
  // type.
  if ((adoType & ado::adArray) != 0) return false;
  switch (adoType) {
    case ado::adBinary: case ado::adVarBinary: case ado::adLongVarBinary: case ado::adIDispatch:
    case ado::adIUnknown: case ado::adChapter: case ado::adUserDefined:
      return false;
    default:
      return true;
  }
}

}  // namespace

// Both sides are decoded first, so the comparison ignores case beyond ASCII letters.
bool equalNoCaseDecoded(std::string_view bytes, std::string_view word) {
  return equalNoCase(fromUtf8(bytes), fromUtf8(word));
}

DateTime EventTimeConverter::convert(const SystemTime& time) {
  // The day number is cached for the last date seen, and year_ 0 means no date yet. Rows of the
  // same day then only add their time fraction.
  if (year_ == 0 || time.year != year_ || time.month != month_ || time.day != day_) {
    SystemTime midnight;
    midnight.year = time.year, midnight.month = time.month, midnight.day = time.day;
    dayNumber_ = DateTime::fromSystemTime(midnight).value();  // throws for an impossible day
    year_ = time.year, month_ = time.month, day_ = time.day;
  }
  // A time out of range goes through the full conversion, so it gets the same result or error as
  // an uncached call.
  if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 || time.second > 59)
    return DateTime::fromSystemTime(time);  // its error
  // As the conversion computes it (milliseconds 0), so that the value is the same to the bit.
  const double fraction = ((time.hour * 60.0 + time.minute) * 60.0 + time.second + 0 / 1000.0) / 86400.0;
  // For a day number below 0, the fraction is subtracted, so the time part moves away from zero as
  // it does for the positive days.
  return DateTime(dayNumber_ >= 0 ? dayNumber_ + fraction : dayNumber_ - fraction);
}

InterpretedLogSource::InterpretedLogSource(std::shared_ptr<DataSource> input,
                                           const CInterfaceChecker& checker,
                                           const ColumnMappingData& mapping,
                                           LogSourceMessages messages)
    : messages_(messages), input_(std::move(input)), checker_(checker), mapping_(mapping) {
  if (!input_) throw std::invalid_argument("An interpreted log source needs an input source");
  // rawInput_ is null when the input is not a raw log source; inputText then reads through
  // getValueAt.
  rawInput_ = dynamic_cast<RawLogSource*>(input_.get());
}

void InterpretedLogSource::bindOrThrow(IMappingTool* tool) {
  // Each failed bind hands the mapping to the tool. If the user cancels the edit, the loop ends;
  // without a tool there is exactly one try.
  bool bound = bindColumns();
  while (!bound && tool != nullptr) {
    tool->setMappingData(mapping_);
    if (!tool->editMapping()) break;
    tool->getMappingData(mapping_);
    bound = bindColumns();
  }
  if (!bound) throwProcessingError();
  // output_ holds the fixed columns followed by the pass-through ones. With 10 fixed and 3
  // pass-through columns, fixedCount_ is 10, and indices 10 to 12 read passThroughValues_[0] to
  // passThroughValues_[2].
  fixedCount_ = output_.size() - passThrough_.size();
  passThroughValues_.assign(passThrough_.size(), TextSpan());
}

bool InterpretedLogSource::bindColumns() {
  // Every attempt starts from empty state, so a retry after a mapping edit keeps nothing from the
  // failed attempt.
  errorText_.clear();
  std::vector<std::wstring> required;
  std::vector<std::wstring> derived;
  requiredColumns(required);
  derivedColumns(derived);
  std::vector<bool> found(required.size(), false);
  bool derivedPresent = false;
  output_.clear();
  passThrough_.clear();
  inputNames_.clear();

  FieldDescriptors inputColumns;
  input_->fieldDescriptors(inputColumns);
  std::vector<bool> readable;
  for (const FieldDescriptor& column : inputColumns) {
    // Spaces become underscores before the mapping is applied, so "Src IP" is looked up in the
    // mapping as "Src_IP".
    std::wstring name = mapping_.second.mapName(spacesToUnderscores(column.name));
    for (std::size_t i = 0; i < required.size(); ++i)
      if (required[i] == name) found[i] = true;
    if (containsExact(derived, name)) derivedPresent = true;
    inputNames_.push_back(std::move(name));
    readable.push_back(hasTextForm(column.type.adoType));
  }
  // Binding fails when a derived column name already comes from the input, or when any required
  // name is missing.
  if (derivedPresent || std::find(found.begin(), found.end(), false) != found.end()) {
    errorText_ = kInvalidHeader;
    return false;
  }
  output_ = fixedColumns();
  warnings_.clear();
  for (std::size_t i = 0; i < inputNames_.size(); ++i) {
    const std::wstring& name = inputNames_[i];
    // A column is kept when it has a text form, when a field handler reads it, or when it is
    // required. addPassThrough then leaves out the required names and the names already in
    // output_.
    if (readable[i] || fieldHandler(name) >= 0 || containsExact(required, name)) {
      addPassThrough(name, required);
      continue;
    }
    // Passing it through would fail on every row; the product's own fields are read anyway,
    // and one that fails ends the read with its error.
    warnings_.push_back(L"The column '" + inputColumns[i].name +
                        L"' holds values that cannot be read as text; it is left out");
    debugLogStamped(warnings_.back());
  }
  onBound();
  bindHandlers();
  return true;
}

void InterpretedLogSource::addPassThrough(const std::wstring& name,
                                          const std::vector<std::wstring>& required) {
  // Duplicates are never added: a name that a fixed column or an earlier pass-through column
  // already uses is passed over.
  if (output_.indexOf(name) >= 0 || containsExact(required, name)) return;
  output_.push_back(FieldDescriptor(name, FieldType::forText()));
  passThrough_.push_back(FieldDescriptor(name, FieldType::forText()));
}

void InterpretedLogSource::bindHandlers() {
  handlers_.clear();
  for (const std::wstring& name : inputNames_) {
    int handler = fieldHandler(name);
    if (handler < 0) {
      const int index = passThrough_.indexOf(name);
      // A pass-through column k is encoded as -2-k (so 0 gives -2 and 1 gives -3), which keeps it
      // apart from field handlers (0 and up) and from kIgnoredColumn.
      handler = index >= 0 ? -2 - index : kIgnoredColumn;
    }
    handlers_.push_back(handler);
  }
}

void InterpretedLogSource::beginFoundRow() {
  resetRecord();
  clearRowTexts();
  foundResult_ = RowResult::Accepted;
  foundRecord_ = 0;
}

void InterpretedLogSource::clearRowTexts() {
  for (TextSpan& value : passThroughValues_) value = TextSpan();
}

Variant InterpretedLogSource::textValue(TextSpan span, std::int32_t column) const {
  // The cache is sized to the output columns on first use and again whenever the count changes.
  if (lastTexts_.size() != output_.size()) lastTexts_.resize(output_.size());
  RecentTexts& recent = lastTexts_[static_cast<std::size_t>(column)];
  // When this column recently decoded the same bytes, the kept Variant is returned without
  // decoding again. Otherwise the oldest of the kKept entries is overwritten in turn.
  for (const RepeatedText& text : recent.texts)
    if (text.value.vt() == VT_BSTR && text.bytes == span) return text.value;
  RepeatedText& replaced = recent.texts[recent.next];
  recent.next = (recent.next + 1) % RecentTexts::kKept;
  replaced.value = Variant(fromUtf8(span));
  replaced.bytes.assign(span);
  return replaced.value;
}

std::string_view InterpretedLogSource::narrowedInputText(std::int32_t index) {
  // A table's texts are wide: encoded, they parse as a log's bytes do (every character a
  // table can hold comes back unchanged when the kept bytes are decoded).
  const auto i = static_cast<std::size_t>(index);
  // Sized once for every column: growing it later would move the texts of this row (short ones
  // live inside their strings).
  if (narrowed_.size() <= i)
    narrowed_.resize(std::max(i + 1, static_cast<std::size_t>(std::max(input_->fieldCount(), 0))));
  // The returned view points into narrowed_[i] and stays valid only until this column is narrowed
  // again.
  narrowed_[i] = toUtf8(inputText(index));
  return narrowed_[i];
}

const std::wstring& InterpretedLogSource::inputText(std::int32_t index) {
  if (rawInput_ != nullptr) return rawInput_->fieldText(index);
  // Errors of the input itself (a database's ComError) pass to the caller.
  const Variant value = input_->getValueAt(index);
  const Variant& v = value.deref();
  // An empty or null value reads as empty text.
  if (v.isEmptyOrNull()) {
    scratch_.clear();
  } else if (v.vt() == VT_BSTR) {
    scratch_ = v.bstr();
  } else {
    try {
      scratch_ = toText(v);
    } catch (const ComError& e) {
      // Every row of the column would fail alike: say which column instead of losing rows.
      const std::wstring name = static_cast<std::size_t>(index) < inputNames_.size()
                                    ? inputNames_[static_cast<std::size_t>(index)]
                                    : std::to_wstring(index);
      throw ComError(e.hr(), L"The column '" + name + L"' holds a value that cannot be read as text",
                     e.source());
    }
  }
  return scratch_;
}

// Only a ParseError marks the row malformed; every other exception from finishRow reaches the
// caller.
InterpretedLogSource::RowResult InterpretedLogSource::interpretFinish() {
  try {
    finishRow();
    return RowResult::Accepted;
  } catch (const ParseError&) {
    return RowResult::Malformed;
  }
}

InterpretedLogSource::RowResult InterpretedLogSource::readCurrentRow() {
  return readBoundFields([this](int field, std::string_view bytes) { return handleField(field, bytes); });
}

bool InterpretedLogSource::parseRow(bool first) {
  // advancePending_ is set after each accepted row. It is consumed here, so the input moves past
  // that row once, before the next one is read.
  const bool advance = advancePending_;
  advancePending_ = false;
  if (first) {
    // A restart also resets the row counter and the clock, so row numbers and instants start over.
    input_->moveNext(true);
    inputRow_ = 0;
    clock_.restart();
  } else if (advance) {
    input_->moveNext(false);
  }
  for (;;) {
    if (input_->atEof()) return false;
    // Only rows that do not parse are counted and passed over; errors of the input end the
    // read (readCurrentRow lets them through).
    ++inputRow_;
    const RowResult result = readCurrentRow();
    if (result == RowResult::Accepted) {
      eventInstant_ = clock_.instantOf(eventTime_.value());
      advancePending_ = true;
      return true;
    }
    // Only malformed rows are counted; any other result that is not Accepted is passed over
    // without counting.
    if (result == RowResult::Malformed)
      badRows_.countLine([this] { return rawInput_ != nullptr ? rawInput_->linePlace() : InputPlace{L"", inputRow_}; });
    input_->moveNext(false);
  }
}

LinesLeftOut InterpretedLogSource::linesLeftOut() const {
  // The result is the input's own left-out lines plus the rows that failed to parse here.
  LinesLeftOut all = input_->linesLeftOut();
  all.add(badRows_);
  return all;
}

// parseRow(false) reads from wherever the input stands and never restarts it; atEnd_ is set when
// no row is accepted.
void InterpretedLogSource::readFirstRecord() { atEnd_ = !parseRow(false); }

FieldDescriptors& InterpretedLogSource::fieldDescriptors(FieldDescriptors& out) const {
  out = output_;
  return out;
}

bool InterpretedLogSource::atEof() const {
  // Even though this is a const call, the first look at the source triggers the lazy read of the
  // first row.
  firstRow_.ensure();
  return atEnd_;
}

bool InterpretedLogSource::moveNext(bool first) {
  // A source stands on its first row from construction on: advancing skips it.
  if (!first) firstRow_.ensure();
  // After a move, the first row needs no separate read. For moveNext(true), the restart reads it
  // itself.
  firstRow_.settle();
  atEnd_ = !parseRow(first);
  return !atEnd_;
}

std::int32_t InterpretedLogSource::fieldCount() const {
  return static_cast<std::int32_t>(output_.size());
}

std::wstring InterpretedLogSource::fieldName(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= output_.size())
    throw std::runtime_error(messages_.invalidIndex);
  return output_[static_cast<std::size_t>(index)].name;
}

void InterpretedLogSource::requireRecord() const {
  if (atEof()) throw std::runtime_error(messages_.endOfLog);
}

Variant InterpretedLogSource::getValue(const std::wstring& name) {
  requireRecord();
  const int index = output_.indexOf(name);
  if (index < 0) throwUnknownColumn(name);
  return getValueAt(index);
}

Variant InterpretedLogSource::getValueAt(std::int32_t index) {
  requireRecord();
  if (index < 0 || static_cast<std::size_t>(index) >= output_.size())
    throw std::runtime_error(messages_.invalidIndex);
  const auto i = static_cast<std::size_t>(index);
  // The fixed columns come from the derived class; the rest come from this row's pass-through
  // texts.
  if (i < fixedCount_) return fixedValue(index);
  return textValue(passThroughValues_[i - fixedCount_], index);
}

void InterpretedLogSource::close() {
  // No advance is left pending and no lazy read remains, so every later atEof answers true without
  // touching the input.
  advancePending_ = false;
  input_->close();
  firstRow_.settle();
  atEnd_ = true;
}

bool InterpretedLogSource::checkErrors(std::wstring& message) const {
  if (errorText_.empty()) {
    message.clear();
    return true;
  }
  // Only the generic processing text is returned; errorText_ itself is never given out.
  message = fromUtf8(kProcessingErrorText);
  return false;
}

Variant InterpretedLogSource::derivedValue(Derived which) const {
  switch (which) {
    case Derived::EventTime: return eventTime_.toVariant();
    case Derived::TrafficType: return Variant(direction_);
    case Derived::DstIPExists: return Variant(dstIPExists_);
    case Derived::Direction: {
      // These Variants are built once and then shared by every row.
      static const Variant kInbound(directionName(kDirectionInbound));
      static const Variant kOutbound(directionName(kDirectionOutbound));
      static const Variant kUndefined(directionName(kDirectionUndefined));
      return direction_ == kDirectionInbound    ? kInbound
             : direction_ == kDirectionOutbound ? kOutbound
                                                : kUndefined;
    }
    case Derived::DayWeek: return Variant(static_cast<std::int32_t>(eventTime_.dayOfWeek()));
    case Derived::Hours: return Variant(static_cast<std::int32_t>(eventTime_.hour()));
    case Derived::EventInstant: return Variant::fromDate(eventInstant_);
  }
  return Variant();
}

// The order here must match kTail in derivedTailValue, because each column's offset picks its
// value there.
void InterpretedLogSource::appendDerivedTail(FieldDescriptors& columns) {
  const FieldType number = FieldType::forLong();
  columns.push_back(FieldDescriptor(L"TrafficType", number));
  columns.push_back(FieldDescriptor(L"dstIPExists", number));
  columns.push_back(FieldDescriptor(L"Direction", FieldType::forText()));
  columns.push_back(FieldDescriptor(L"DayWeek", number));
  columns.push_back(FieldDescriptor(L"Hours", number));
  columns.push_back(FieldDescriptor(L"evtDateTimeUTC", FieldType::forDate()));
}

Variant InterpretedLogSource::derivedTailValue(std::int32_t offset) const {
  static constexpr Derived kTail[kDerivedTailCount] = {Derived::TrafficType, Derived::DstIPExists,
                                                       Derived::Direction,   Derived::DayWeek,
                                                       Derived::Hours,       Derived::EventInstant};
  // offset must lie between 0 and kDerivedTailCount-1, as kTail has no other entries.
  return derivedValue(kTail[offset]);
}

bool InterpretedLogSource::trustedNotExcluded(std::string_view bytes) const {
  bool notExcluded = false;
  return checker_.isTrusted(bytes, notExcluded) && notExcluded;
}

bool InterpretedLogSource::repeatedTrustedNotExcluded(std::string_view bytes) const {
  // This is a linear search over the filled answers. A miss overwrites the oldest of the
  // kTrustAnswersKept entries in turn.
  for (std::size_t i = 0; i < trustAnswersFilled_; ++i)
    if (trustAnswers_[i].bytes == bytes) return trustAnswers_[i].trusted;
  const bool trusted = trustedNotExcluded(bytes);
  TrustAnswer& replaced = trustAnswers_[nextTrustAnswer_];
  nextTrustAnswer_ = (nextTrustAnswer_ + 1) % kTrustAnswersKept;
  if (trustAnswersFilled_ < kTrustAnswersKept) ++trustAnswersFilled_;
  replaced.bytes.assign(bytes);
  replaced.trusted = trusted;
  return trusted;
}

std::int32_t InterpretedLogSource::destinationFlagUnlessExcluded(std::string_view destination) const {
  std::uint32_t address = 0;
  // A host name is no address; it cannot be on the excluded list of addresses.
  if (ipv4AddressOf(destination, address) && checker_.isExcluded(address)) return 0;
  return 1;
}

}  // namespace orvane
