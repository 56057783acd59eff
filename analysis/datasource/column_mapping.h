// Column-name mapping of the interpreted firewall-log sources: which input column stands for a
// name that a log reader expects, when a log stored in a table uses other column names.
//
// ColumnMapping keeps its pairs in order with names unique ignoring case. The family
// configuration stores the two lists of ColumnMappingData as "ColumnMappingData1" and
// "ColumnMappingData2" (elements ColumnMapping with the attributes "name" and "map_name").
//
// Value types; one thread at a time.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

struct ColumnMappingPair {
  std::wstring name;
  std::wstring map_name;
  friend bool operator==(const ColumnMappingPair&, const ColumnMappingPair&) = default;
};

class ColumnMapping {
 public:
  // Appends pair unless a pair with that name (ignoring case) is present; then nothing changes.
  void add(ColumnMappingPair pair);
  std::size_t size() const noexcept { return pairs_.size(); }
  // Throws std::out_of_range for an index outside 0 .. size()-1.
  const ColumnMappingPair& at(std::size_t index) const { return pairs_.at(index); }
  void clear() noexcept { pairs_.clear(); }
  // Position of the pair whose name equals name ignoring case; -1 when none.
  int indexOf(const std::wstring& name) const;
  // The map_name of the pair named name (ignoring case); name itself when there is none.
  std::wstring mapName(const std::wstring& name) const;

  friend bool operator==(const ColumnMapping&, const ColumnMapping&) = default;

 private:
  std::vector<ColumnMappingPair> pairs_;
};

struct ColumnMappingData {
  ColumnMapping first;
  ColumnMapping second;
  friend bool operator==(const ColumnMappingData&, const ColumnMappingData&) = default;
};

// What an interpreted source asks when its columns cannot be bound with the current mapping.
class IMappingTool {
 public:
  virtual ~IMappingTool() = default;
  // True when a better mapping is available from getMappingData; false means give up.
  virtual bool editMapping() = 0;
  // Receives the mapping that failed.
  virtual void setMappingData(const ColumnMappingData& mapping) = 0;
  // Copies the tool's mapping out.
  virtual void getMappingData(ColumnMappingData& mapping) const = 0;
};

// Holds one mapping and offers no better one: the data-source page passes it to the factory's
// field listing so that the mapping it holds reaches the source.
class MappingSimple final : public IMappingTool {
 public:
  MappingSimple() = default;
  explicit MappingSimple(ColumnMappingData mapping) : mapping_(std::move(mapping)) {}
  bool editMapping() override { return false; }
  void setMappingData(const ColumnMappingData& mapping) override { mapping_ = mapping; }
  void getMappingData(ColumnMappingData& mapping) const override { mapping = mapping_; }

 private:
  ColumnMappingData mapping_;
};

}  // namespace orvane
