/*
 * Presents a source's first columns under new names, each keeping the type of the wrapped column
 * at its position, and reads every value from the wrapped source at that position. Moving, end of
 * data and close pass straight through, so the wrapped source's row is the row seen here. Indexes
 * are checked against the renamed count before being forwarded, which hides later columns, and
 * kept rows get the same check.
 */
#include "analysis/datasource/leading_columns_source.h"

#include <stdexcept>

#include "analysis/datasource/kept_rows.h"

namespace orvane {

// Throws invalid_argument for a null source or more names than wrapped columns; two names over a
// five-column source rename columns 0 and 1 and hide 2 to 4.
LeadingColumnsSource::LeadingColumnsSource(std::shared_ptr<DataSource> source,
                                           std::vector<std::wstring> names)
    : source_(std::move(source)) {
  if (!source_) throw std::invalid_argument("LeadingColumnsSource needs a source");
  FieldDescriptors all;
  source_->fieldDescriptors(all);
  if (all.size() < names.size())
    throw std::invalid_argument("LeadingColumnsSource: the source has fewer columns than names");
  for (std::size_t i = 0; i < names.size(); ++i)
    columns_.push_back(FieldDescriptor(std::move(names[i]), all[i].type));
}

FieldDescriptors& LeadingColumnsSource::fieldDescriptors(FieldDescriptors& out) const {
  out = columns_;
  return out;
}

bool LeadingColumnsSource::atEof() const { return source_->atEof(); }

bool LeadingColumnsSource::moveNext(bool first) { return source_->moveNext(first); }

std::int32_t LeadingColumnsSource::fieldCount() const {
  return static_cast<std::int32_t>(columns_.size());
}

void LeadingColumnsSource::checkIndex(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= columns_.size())
    throw std::out_of_range("Invalid index of column specified for LeadingColumnsSource");
}

std::wstring LeadingColumnsSource::fieldName(std::int32_t index) const {
  checkIndex(index);
  return columns_[static_cast<std::size_t>(index)].name;
}

// Only the new names are searched, so a wrapped column's own name is unknown here; the position
// found is used as the wrapped index.
Variant LeadingColumnsSource::getValue(const std::wstring& name) {
  const int index = columns_.indexOf(name);
  if (index < 0) throwUnknownColumn(name);
  return source_->getValueAt(index);
}

Variant LeadingColumnsSource::getValueAt(std::int32_t index) {
  checkIndex(index);
  return source_->getValueAt(index);
}

void LeadingColumnsSource::close() { source_->close(); }

// The wrapped source's kept rows, their hidden columns out of reach as getValueAt's are.
class LeadingColumnsSource::Kept final : public KeptRows {
 public:
  Kept(const LeadingColumnsSource& source, std::unique_ptr<KeptRows> rows) : source_(source), rows_(std::move(rows)) {}
  std::size_t places() const noexcept override { return rows_->places(); }
  void keep(std::size_t place) override { rows_->keep(place); }
  Variant valueAt(std::size_t place, std::int32_t index) const override {
    source_.checkIndex(index);
    return rows_->valueAt(place, index);
  }
  bool textAt(std::size_t place, std::int32_t index, std::wstring& out) const override {
    source_.checkIndex(index);
    return rows_->textAt(place, index, out);
  }
  bool numberAt(std::size_t place, std::int32_t index, double& out) const override {
    source_.checkIndex(index);
    return rows_->numberAt(place, index, out);
  }

 private:
  // Held by reference: this source must outlive the kept rows, as KeptRows' thread rule asks.
  const LeadingColumnsSource& source_;
  std::unique_ptr<KeptRows> rows_;
};

// Null when the wrapped source keeps no rows; otherwise its rows are wrapped with the same places.
std::unique_ptr<KeptRows> LeadingColumnsSource::keepRows(std::size_t places) {
  std::unique_ptr<KeptRows> rows = source_->keepRows(places);
  if (!rows) return nullptr;
  return std::make_unique<Kept>(*this, std::move(rows));
}

}  // namespace orvane
