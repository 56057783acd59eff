// DataSourceDescription: a configured data source of a model family: what kind of input it
// is, how to reach it, the interface names and trusted networks of a firewall log, and how a
// log's columns map onto the names the log readers expect.
//
// Filled by the data-source page and the family configuration reader (keys "variety",
// "f_variety", "tableOrView", "ColumnMappingData1", "ColumnMappingData2" among others); the
// source factory turns it into a DataSource. Plain record; one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "analysis/datasource/column_mapping.h"
#include "analysis/datasource/interface_checker.h"
#include "analysis/datasource/value_dictionary.h"

namespace orvane {

class AdoConnectionString;

// Source kinds (DataSourceDescription::variety).
constexpr std::int32_t kSourceDatabase = 1;
constexpr std::int32_t kSourceCiscoPix = 2;
constexpr std::int32_t kSourceCheckPoint = 3;
constexpr std::int32_t kSourceNetScreen = 4;
constexpr std::int32_t kSourceIsaServer = 5;

// Log formats of a firewall log stored in a database table (formatVariety, variety 1 only);
// any other value means a plain table.
constexpr std::int32_t kTableFormatCiscoPix = 1;
constexpr std::int32_t kTableFormatCheckPoint = 2;
constexpr std::int32_t kTableFormatNetScreen = 3;
constexpr std::int32_t kTableFormatIsaServer = 4;

struct ValueDictionaryPair {
  ValueDictionary first;
  ValueDictionary second;
};

struct DataSourceDescription {
  // Set by whoever fills the description; any value other than 1-5 names no source.
  std::int32_t variety = 0;
  // The family file's "f_variety" (0 when absent): non-zero means the source carries column
  // mappings (columnMapping is stored with it).
  std::int32_t familyVariety = 0;
  // The database connection (variety 1); its provider kind also selects the SQL dialect.
  // Null until set.
  std::shared_ptr<AdoConnectionString> connection;
  // Variety 1: the table or view; varieties 2 to 5: the path of the log file.
  std::wstring tableOrView;
  // Interface names of a Cisco log (internal, external), in the order first, second.
  ValueDictionaryPair interfaceNames;
  InterfaceChecker::CInterfaceChecker interfaceChecker;
  // Variety 1 only: the format of a firewall log stored in the table.
  std::int32_t formatVariety = 0;
  ColumnMappingData columnMapping;
  // A firewall log's (varieties 2 to 5, and 1 with a log format): the clock its device keeps,
  // in its stored form (device_clock.h): "" for the machine's zone.
  std::wstring deviceClock;
};

}  // namespace orvane
