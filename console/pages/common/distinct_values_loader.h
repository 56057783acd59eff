// The distinct values of one column of a family's data source, offered by the dialogs that let
// the user pick a value (filter conditions, trusted names, value lists). At most
// kMaxDistinctValues are read, and the result says when the list was cut there. The source is
// read on a worker thread behind a modal progress window whose "Stop" ends the reading; the
// values read until then are kept and counted as cut.
//
// Errors (the source description, the database, the reader) are shown in a box captioned
// "Load Distinct Values" and give a result that is not loaded. A source whose log file (or
// table) is not chosen yet is not available, and loads nothing without a box: the dialogs that
// offer values (a port list's editor among them) open without them. GUI thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class QWidget;

namespace orvane {

class Classification;
class ModelFamilyConfig;

inline constexpr std::size_t kMaxDistinctValues = 10000;

struct DistinctValues {
  std::vector<std::wstring> values;
  bool loaded = false;  // a source was found and read
  bool cut = false;     // the column has more values than were read
};

class DistinctValuesLoader {
 public:
  virtual ~DistinctValuesLoader() = default;
  // Whether the loader has a source to read at all.
  virtual bool available() = 0;
  virtual DistinctValues load(const std::wstring& column) = 0;
};

// Reads the training source of the family (report null) or the report's source.
class SourceDistinctValuesLoader : public DistinctValuesLoader {
 public:
  SourceDistinctValuesLoader(ModelFamilyConfig& config, const Classification* report, QWidget* owner)
      : config_(config), report_(report), owner_(owner) {}
  bool available() override;
  DistinctValues load(const std::wstring& column) override;

 private:
  ModelFamilyConfig& config_;
  const Classification* report_;
  QWidget* owner_;
};

}  // namespace orvane
