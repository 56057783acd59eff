// LeadingColumnsSource: the first columns of another source, under names of the caller's
// choosing; the columns after them stay hidden. Serves a statement that selects more than its
// caller asked for (columns an in-memory filter reads, select items under private aliases) and
// must hand out only what was asked for.
//
// Rows, moves, errors and kept rows are the wrapped source's; kept rows, too, give only the
// presented columns. A name that is not one of the presented
// columns throws "Column '<name>' is unknown"; an index outside them throws std::out_of_range.
// Thread rules: one thread at a time, like every source.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analysis/datasource/data_source.h"

namespace orvane {

class LeadingColumnsSource final : public DataSource {
 public:
  // source: never null, with at least names.size() columns (std::invalid_argument otherwise);
  // its column i is presented as names[i].
  LeadingColumnsSource(std::shared_ptr<DataSource> source, std::vector<std::wstring> names);

  FieldDescriptors& fieldDescriptors(FieldDescriptors& out) const override;
  bool atEof() const override;
  bool moveNext(bool first) override;
  std::int32_t fieldCount() const override;
  std::wstring fieldName(std::int32_t index) const override;
  Variant getValue(const std::wstring& name) override;
  Variant getValueAt(std::int32_t index) override;
  void close() override;
  std::unique_ptr<KeptRows> keepRows(std::size_t places) override;
  LinesLeftOut linesLeftOut() const override { return source_->linesLeftOut(); }
  std::vector<LogClockReading> clockReadings() const override { return source_->clockReadings(); }
  void stateLogClock(const DeviceClock& clock, bool writtenOrder) override { source_->stateLogClock(clock, writtenOrder); }

 private:
  class Kept;
  void checkIndex(std::int32_t index) const;

  std::shared_ptr<DataSource> source_;
  FieldDescriptors columns_;
};

}  // namespace orvane
