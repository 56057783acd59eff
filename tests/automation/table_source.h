// A row stream over a table held in memory, for the analyser tests, and helpers for event times.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "analysis/datasource/data_source.h"
#include "platform/oleaut/variant.h"
#include "platform/oleaut/text_case.h"

namespace orvane::testing {

// Rows are read through current_, which starts at 0, so the first row is readable before any
// moveNext; a value equal to rows_.size() means end of data.
class TableSource final : public DataSource {
 public:
  TableSource(std::vector<std::wstring> names, std::vector<std::vector<Variant>> rows)
      : names_(std::move(names)), rows_(std::move(rows)) {}
  // The position is carried over, so a moved source reads on from the row it had reached.
  TableSource(TableSource&& other) noexcept
      : DataSource(), names_(std::move(other.names_)), rows_(std::move(other.rows_)), current_(other.current_) {}

  FieldDescriptors& fieldDescriptors(FieldDescriptors& out) const override {
    out.clear();
    // Every column is reported as text, whatever Variant types the rows actually hold.
    for (const auto& n : names_) out.push_back(FieldDescriptor(n, FieldType::forText()));
    return out;
  }
  bool atEof() const override { return current_ >= rows_.size(); }
  // The flag is ignored. The cursor stops at rows_.size(), so with two rows moveNext gives true
  // (row 1), then false (at 2), and stays false on later calls.
  bool moveNext(bool) override {
    if (current_ < rows_.size()) ++current_;
    return !atEof();
  }
  std::int32_t fieldCount() const override { return static_cast<std::int32_t>(names_.size()); }
  std::wstring fieldName(std::int32_t i) const override { return names_.at(i); }
  // Column names match without regard to case, and the first match wins if names repeat; reading
  // at end of data throws std::out_of_range from at().
  Variant getValue(const std::wstring& name) override {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (equalNoCase(names_[i], name)) return rows_.at(current_).at(i);
    }
    throwUnknownColumn(name);
  }
  Variant getValueAt(std::int32_t i) override { return rows_.at(current_).at(i); }
  Variant getRows(std::int32_t) override { throw std::runtime_error("not here"); }
  // After close, atEof is true and value reads throw.
  void close() override { current_ = rows_.size(); }

  std::size_t position() const { return current_; }

 private:
  std::vector<std::wstring> names_;
  std::vector<std::vector<Variant>> rows_;
  std::size_t current_ = 0;
};

// 1 March 2026 00:00 as an automation date, plus seconds.
inline constexpr double kDay0 = 46082.0;
// Seconds are divided by the 86400 seconds in a day, because automation dates count days in the
// whole part; at(3600) gives 46082 + 0.041666….
inline Variant at(double seconds) { return Variant::fromDate(kDay0 + seconds / 86400.0); }

}  // namespace orvane::testing
