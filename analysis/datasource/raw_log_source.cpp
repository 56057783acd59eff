/*
 * Reads a log's records lazily, one per moveNext, and keeps each record's fields as undecoded
 * UTF-8 views. A field is turned into wide text only when a caller asks for it, and that text is
 * reused until the record changes, which record_ tracks. The open helpers turn any failure to open
 * the file into std::runtime_error carrying the source's message, except ComError, which passes
 * through unchanged.
 */
#include "analysis/datasource/raw_log_source.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "analysis/base/parse_error.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/file_ops.h"

namespace orvane {

const char* const kProcessingErrorText =
    "Orvane has encountered a problem processing the data. Please check the data source for "
    "inconsistencies and try again.";

void throwProcessingError() { throw ParseError(kProcessingErrorText); }

int openLogFile(const std::wstring& path, const char* cannotOpen) {
  try {
    return openRegularFileForReading(path);
  } catch (const ComError&) {
    // Caught first so the broader clauses below never rewrap it.
    throw;  // a stop while the open waited
  } catch (const std::system_error&) {
    // std::system_error derives from std::runtime_error, so it must come before that clause; it
    // gets the bare message, without a reason.
    throw std::runtime_error(cannotOpen);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string(cannotOpen) + ": " + e.what());
  }
}

std::FILE* openLogStream(const std::wstring& path, const char* cannotOpen) {
  const int fd = openLogFile(path, cannotOpen);
  std::FILE* file = ::fdopen(fd, "r");
  // fdopen failed, so the descriptor is still owned here and is closed to avoid leaking it.
  if (file == nullptr) {
    ::close(fd);
    throw std::runtime_error(cannotOpen);
  }
  return file;
}

RawLogSource::RawLogSource(std::unique_ptr<LineReader> reader, LogSourceMessages messages)
    : messages_(messages), reader_(std::move(reader)) {
  startBookmark_ = reader_->getBookmark();
}

void RawLogSource::clearValues() {
  // Resized only when the column count changes. New decodedIn_ entries are 0, which never equals
  // record_ once the increment below has run, so they count as not yet decoded.
  if (values_.size() != columns_.size()) {
    values_.resize(columns_.size());
    decoded_.resize(columns_.size());
    decodedIn_.resize(columns_.size(), 0);
  }
  std::fill(values_.begin(), values_.end(), std::string_view());
  ++record_;  // every decoded text now belongs to an earlier record
}

const std::wstring& RawLogSource::fieldText(std::int32_t index) const {
  const auto i = static_cast<std::size_t>(index);
  // A field is decoded on its first request in a record; later requests return the same string.
  if (decodedIn_[i] != record_) {
    fromUtf8(values_[i], decoded_[i]);
    decodedIn_[i] = record_;
  }
  return decoded_[i];
}

void RawLogSource::readFirstRecord() {
  if (!reader_) {
    atEnd_ = true;
    return;
  }
  clearValues();
  atEnd_ = !readRecord();
}

FieldDescriptors& RawLogSource::fieldDescriptors(FieldDescriptors& out) const {
  out = columns_;
  return out;
}

bool RawLogSource::atEof() const {
  firstRow_.ensure();
  return atEnd_;
}

bool RawLogSource::moveNext(bool first) {
  if (!reader_) {
    firstRow_.settle();
    atEnd_ = true;
    return false;
  }
  // A source stands on its first record from construction on: advancing skips it.
  if (!first) firstRow_.ensure();
  if (first) {
    // A new pass rewinds to the first record's line and resets the subclass's reading state before
    // any record is read again.
    reader_->gotoBookmark(startBookmark_);
    restart();
  }
  firstRow_.settle();
  clearValues();
  atEnd_ = !readRecord();
  return !atEnd_;
}

std::int32_t RawLogSource::fieldCount() const { return static_cast<std::int32_t>(columns_.size()); }

void RawLogSource::checkIndex(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= columns_.size())
    throw std::runtime_error(messages_.invalidIndex);
}

std::wstring RawLogSource::fieldName(std::int32_t index) const {
  checkIndex(index);
  return columns_[static_cast<std::size_t>(index)].name;
}

void RawLogSource::requireRecord() const {
  if (atEof()) throw std::runtime_error(messages_.endOfLog);
}

Variant RawLogSource::getValue(const std::wstring& name) {
  requireRecord();
  const int index = columns_.indexOf(name);
  if (index < 0) throwUnknownColumn(name);
  return Variant(fieldText(index));
}

Variant RawLogSource::getValueAt(std::int32_t index) {
  requireRecord();
  checkIndex(index);
  return Variant(fieldText(index));
}

void RawLogSource::close() {
  // With the reader gone, readFirstRecord and moveNext both report the end from now on.
  reader_.reset();
  firstRow_.settle();
  atEnd_ = true;
}

}  // namespace orvane
