// A row stream over rows held in memory, in the order given (duplicates kept), for tests that
// feed the engine or the analysers. It stands on its first row once made; moveNext advances
// (its flag is ignored), close moves to the end. It counts the values read per column and
// remembers a close, so tests see what their subject read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "analysis/datasource/data_source.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/variant.h"

namespace orvane::testing {

class RowsInOrderSource final : public DataSource {
 public:
  RowsInOrderSource(std::vector<std::wstring> names, std::vector<std::vector<Variant>> rows)
      : names_(std::move(names)), rows_(std::move(rows)), reads_(names_.size(), 0) {}
  RowsInOrderSource(RowsInOrderSource&& other) noexcept
      : DataSource(),
        closed(other.closed),
        names_(std::move(other.names_)),
        rows_(std::move(other.rows_)),
        current_(other.current_),
        reads_(std::move(other.reads_)) {}

  FieldDescriptors& fieldDescriptors(FieldDescriptors& out) const override {
    out.clear();
    for (const auto& n : names_) out.push_back(FieldDescriptor(n, FieldType::forText()));
    return out;
  }
  bool atEof() const override { return current_ >= rows_.size(); }
  bool moveNext(bool) override {
    if (current_ < rows_.size()) ++current_;
    return !atEof();
  }
  std::int32_t fieldCount() const override { return static_cast<std::int32_t>(names_.size()); }
  std::wstring fieldName(std::int32_t i) const override { return names_.at(i); }
  Variant getValue(const std::wstring& name) override {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (equalNoCase(names_[i], name)) {
        ++reads_[i];
        return rows_.at(current_).at(i);
      }
    }
    throwUnknownColumn(name);
  }
  Variant getValueAt(std::int32_t i) override { return rows_.at(current_).at(i); }
  Variant getRows(std::int32_t) override { throw std::runtime_error("not here"); }
  void close() override {
    closed = true;
    current_ = rows_.size();
  }

  // Values read by name from column `column`.
  int reads(std::size_t column) const { return reads_.at(column); }
  std::size_t position() const { return current_; }
  bool closed = false;

 private:
  std::vector<std::wstring> names_;
  std::vector<std::vector<Variant>> rows_;
  std::size_t current_ = 0;
  std::vector<int> reads_;
};

}  // namespace orvane::testing
