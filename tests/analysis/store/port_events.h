// Events of one model column, port (a continuous integer), to fill a results database where
// only the number of events and their order matter.
#pragma once

#include "analysis/base/model_columns.h"
#include "analysis/datasource/field_descriptors.h"
#include "analysis/engine/compiled_event.h"
#include "analysis/engine/event_accessor.h"
#include "analysis/engine/model_statistics.h"
#include "analysis/store/classified_events_in_jet_db.h"

namespace orvane::testing {

struct PortEvents {
  PortEvents() : columns(portColumns()), statistics(columns) {}

  // Adds a typical event of membership 0.5 whose port is value.
  void add(ClassifiedEventsInJetDB& store, float value) const {
    const CompiledEvent event(1, 1, 0, &value, &value, nullptr);
    store.add(EventAccessor(event, statistics, nullptr), 0.5f, &typicalEventVerdict, EventCoordinates{}, nullptr);
  }

  static ModelColumns portColumns() {
    ColumnDefinition port;
    port.name = L"port";
    port.type = MiningDataType::kContinuousInteger;
    ModelColumns out;
    out.push_back(port);
    return out;
  }

  const ModelColumns columns;
  const ModelStatistics statistics;
  const FieldDescriptors fields{{L"port", FieldType::forLong()}};
};

}  // namespace orvane::testing
