// Helpers of the firewall-log reader tests: an in-memory table standing in for a log stored in
// a database (also made from a source's rows), readers of whole sources as text, and checkers with trusted and excluded lists.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "analysis/base/date_time.h"
#include "analysis/datasource/data_source.h"
#include "analysis/datasource/interface_checker.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"

namespace orvane::testing {

// Rows of values in the given order (NULL cells allowed), as a stored-log table delivers them.
class TableSource final : public DataSource {
 public:
  TableSource(std::vector<std::wstring> names, std::vector<std::vector<Variant>> rows)
      : rows_(std::move(rows)) {
    for (auto& name : names) columns_.push_back(FieldDescriptor(std::move(name), FieldType::forText()));
  }
  FieldDescriptors& fieldDescriptors(FieldDescriptors& out) const override { return out = columns_; }
  bool atEof() const override { return closed_ || row_ >= rows_.size(); }
  bool moveNext(bool first) override {
    if (first) {
      row_ = 0;
      ++rewinds;
    } else if (row_ < rows_.size()) {
      ++row_;
    }
    return !atEof();
  }
  std::int32_t fieldCount() const override { return static_cast<std::int32_t>(columns_.size()); }
  std::wstring fieldName(std::int32_t index) const override { return columns_.at(index).name; }
  Variant getValue(const std::wstring& name) override {
    const int index = columns_.indexOf(name);
    if (index < 0) throwUnknownColumn(name);
    return getValueAt(index);
  }
  Variant getValueAt(std::int32_t index) override {
    if (atEof()) throw std::runtime_error("TableSource read at the end");
    if (failingRow >= 0 && row_ == static_cast<std::size_t>(failingRow))
      throw ComError(E_FAIL, L"The connection to the database was lost", L"Test database");
    return rows_[row_].at(static_cast<std::size_t>(index));
  }
  // Declares the type of a column, as a database table reports it.
  void setColumnType(std::int32_t index, FieldType type) {
    columns_[static_cast<std::size_t>(index)] = FieldDescriptor(columns_[static_cast<std::size_t>(index)].name, type);
  }
  Variant getRows(std::int32_t) override { throw std::runtime_error("not here"); }
  void close() override { closed_ = true; }

  int rewinds = 0;
  // Reading a value of this row (0-based) throws the database's ComError; -1: never.
  int failingRow = -1;

 private:
  FieldDescriptors columns_;
  std::vector<std::vector<Variant>> rows_;
  std::size_t row_ = 0;
  bool closed_ = false;
};

// Every row of source from the current one to the end, with its column names, as a table: a
// log's records stored, as the walk over a stored log's columns reads them.
inline std::shared_ptr<TableSource> tableOfRows(DataSource& source) {
  std::vector<std::wstring> names;
  for (std::int32_t c = 0; c < source.fieldCount(); ++c) names.push_back(source.fieldName(c));
  std::vector<std::vector<Variant>> rows;
  for (; !source.atEof(); source.moveNext(false)) {
    rows.emplace_back();
    for (std::int32_t c = 0; c < source.fieldCount(); ++c) rows.back().push_back(source.getValueAt(c));
  }
  return std::make_shared<TableSource>(names, rows);
}

// The text of the std::runtime_error that call throws; "" when it throws none.
template <class Call>
std::string errorText(Call&& call) {
  try {
    call();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

inline std::wstring cellText(const Variant& value) {
  if (value.isNull()) return L"NULL";
  if (value.vt() == VT_DATE) return formatOleDate(value.date(), kLocaleEnglishUS);
  return toText(value, kLocaleEnglishUS);
}

// Rows of cell texts, as readRows gives them.
using Rows = std::vector<std::vector<std::wstring>>;

// The named columns of every row from the current one to the end, as texts ("NULL" for NULL).
inline Rows readRows(DataSource& source,
                                                       const std::vector<std::wstring>& names) {
  Rows rows;
  while (!source.atEof()) {
    std::vector<std::wstring> row;
    for (const auto& name : names) row.push_back(cellText(source.getValue(name)));
    rows.push_back(std::move(row));
    source.moveNext(false);
  }
  return rows;
}

inline double dateOf(int year, int month, int day, int hour, int minute, int second) {
  SystemTime t;
  t.year = year, t.month = month, t.day = day, t.hour = hour, t.minute = minute, t.second = second;
  return DateTime::fromSystemTime(t).value();
}

// Trusted: the names given (zones, interfaces, host names) and 10.0.0.0-10.255.255.255;
// excluded: 10.9.9.9.
inline CInterfaceChecker makeChecker(const std::vector<std::wstring>& trustedNames) {
  CInterfaceChecker checker;
  for (const auto& name : trustedNames) checker.trusted.dnsNameEntries.push_back({name});
  checker.trusted.ipEntries.push_back({parseIPv4(L"10.0.0.0"), parseIPv4(L"10.255.255.255")});
  checker.excluded.ipEntries.push_back({parseIPv4(L"10.9.9.9"), parseIPv4(L"10.9.9.9")});
  return checker;
}

}  // namespace orvane::testing
