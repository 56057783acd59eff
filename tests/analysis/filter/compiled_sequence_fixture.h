// A two-event compiled sequence with model and raw columns, for evaluating filters and rules
// on compiled events.
//   model columns: proto (discrete text: tcp, udp), bytes (continuous integer)
//   raw columns:   Action (text), Port (integer; NULL in the second event)
//   event 0: proto tcp, bytes 100, Action "drop", Port 80
//   event 1: proto udp, bytes 2000, Action "accept", Port NULL
#pragma once

#include <cstdint>
#include <string>

#include "analysis/engine/compiled_event.h"
#include "analysis/engine/event_accessor.h"
#include "analysis/engine/model_statistics.h"
#include "analysis/engine/raw_column_set.h"
#include "analysis/filter/event_filter_clause.h"

namespace orvane {

class CompiledSequenceFixture {
 public:
  CompiledSequenceFixture()
      : columns_(makeColumns()),
        statistics_(columns_),
        raw_({L"Action", L"Port"}, {FieldType::forText(), FieldType::forLong()}),
        event_(2, raw_.size()) {
    const float tcp = static_cast<float>(statistics_[0].dictionary.add(Variant(L"tcp")));
    const float udp = static_cast<float>(statistics_[0].dictionary.add(Variant(L"udp")));
    addRow(tcp, 100.0f, Variant(L"drop"), Variant(80));
    addRow(udp, 2000.0f, Variant(L"accept"), Variant::null());
  }

  // The statistics point into columns_: no copies.
  CompiledSequenceFixture(const CompiledSequenceFixture&) = delete;
  CompiledSequenceFixture& operator=(const CompiledSequenceFixture&) = delete;

  EventAccessor accessor() const { return EventAccessor(event_, statistics_, &raw_); }
  std::int32_t rawIndex(const std::wstring& name) const { return raw_.indexOf(name); }

  // A condition on model column c (0 proto, 1 bytes) of the event at offset.
  static EventFilterClausePtr modelCondition(int code, std::int32_t c, Variant argument,
                                             std::int32_t offset = 0) {
    return makeConditionClause(
        code, FilterCondition{false, offset, c, c == 0 ? L"proto" : L"bytes", std::move(argument)});
  }
  // A condition on a raw column by name (index looked up; -1 when the name is not raw).
  EventFilterClausePtr rawCondition(int code, const std::wstring& name, Variant argument,
                                    std::int32_t offset = 0) const {
    return makeConditionClause(
        code, FilterCondition{true, offset, raw_.indexOf(name), name, std::move(argument)});
  }

 private:
  static ModelColumns makeColumns() {
    ColumnDefinition proto;
    proto.type = MiningDataType::kDiscreteText;
    proto.name = L"proto";
    ColumnDefinition bytes;
    bytes.type = MiningDataType::kContinuousInteger;
    bytes.name = L"bytes";
    return ModelColumns({proto, bytes});
  }

  void addRow(float proto, float bytes, const Variant& action, const Variant& port) {
    EventRow row(2, raw_.size());
    row.values = {proto, bytes};
    row.rawValues[static_cast<std::size_t>(raw_.indexOf(L"Action"))] =
        raw_.encodeValue(raw_.indexOf(L"Action"), action);
    row.rawValues[static_cast<std::size_t>(raw_.indexOf(L"Port"))] =
        raw_.encodeValue(raw_.indexOf(L"Port"), port);
    event_.appendRow(row, nullptr);
  }

  ModelColumns columns_;
  ModelStatistics statistics_;
  RawColumnSet raw_;
  CompiledEvent event_;
};

}  // namespace orvane
