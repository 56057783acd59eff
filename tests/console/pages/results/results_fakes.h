// Stand-ins for a cluster's stored results as a results view sees them: chart points that are
// easy to check, and shown results that count what the view asks of them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "analysis/runs/event_properties_feeder.h"
#include "console/pages/results/shown_cluster_results.h"
#include "platform/oleaut/variant_arrays.h"

namespace orvane::testing {

// Rows whose chart point is (row, 2 row, 3 row) and polar point the negatives, at level row % 4;
// basis events at (100 + j, ...) with the given levels.
class FakeChartPoints final : public CEventPropsDlg_callback {
 public:
  FakeChartPoints(long rows, std::vector<int> basisLevels) : rows_(rows), basisLevels_(std::move(basisLevels)) {}

  long eventCount() override { return rows_; }
  void moveToRow(long row) override {
    ASSERT_LT(row, rows_);
    row_ = row;
    ++rowsRead;
  }
  void chartPoint(double& x, double& y, double& z, int& level) override {
    x = static_cast<double>(row_), y = 2.0 * row_, z = 3.0 * row_, level = static_cast<int>(row_ % 4);
  }
  void polarPoint(double& x, double& y, double& z, int& level) override {
    x = -static_cast<double>(row_), y = -2.0 * row_, z = -3.0 * row_, level = static_cast<int>(row_ % 4);
  }
  void basisEventPoints(std::vector<const CompiledEvent*>& events, std::vector<BasisEventCoordinates>& points,
                        std::vector<int>& levels) override {
    events.assign(basisLevels_.size(), nullptr);
    points.clear();
    for (std::size_t j = 0; j < basisLevels_.size(); ++j) {
      BasisEventCoordinates c;
      c.chart[0] = 100.0 + static_cast<double>(j);
      c.polar[0] = -100.0 - static_cast<double>(j);
      points.push_back(c);
    }
    levels = basisLevels_;
  }

  long rowsRead = 0;

  std::pair<float, int> currentResult() override { return {0.5f, 3}; }
  void eventValues(CompiledEvent&, std::vector<Variant>&, std::vector<Variant>&) override {}
  std::unique_ptr<EventAccessor> explainEvent(const CompiledEvent&, const std::vector<Variant>&, TopmostResult&,
                                              bool&) override {
    return nullptr;
  }
  std::wstring eventKindText(const TopmostResult&, int) override { return {}; }
  const ModelStatistics& modelStatistics() override { throw std::logic_error("not used by the charts"); }
  const SequenceSettings& sequenceSettings() override { throw std::logic_error("not used by the charts"); }
  const RawColumnSet* rawColumns() override { return nullptr; }
  std::pair<bool, bool> moveToEvent(bool, bool) override { return {false, false}; }

 private:
  long rows_;
  long row_ = -1;
  std::vector<int> basisLevels_;
};

// rows rows of one column, the membership i / rows; each row's image is its level against the
// thresholds last set.
class FakeShownResults final : public ShownClusterResults {
 public:
  explicit FakeShownResults(long rows) : rows_(rows), points_(rows, {2}) {}

  std::int32_t rowCount() override { return static_cast<std::int32_t>(maxRows > 0 && maxRows < rows_ ? maxRows : rows_); }
  void fetchRow(std::int32_t row, Variant& data) override {
    data = makeBstrArray({std::to_wstring(membership(row)), L"value " + std::to_wstring(row)});
  }
  void cacheHint(std::int32_t, std::int32_t) override {}
  std::int32_t getImageIndex(std::int32_t row) override {
    const float m = membership(row);
    std::int32_t level = 0;
    while (level < 3 && m >= thresholds[static_cast<std::size_t>(level)]) ++level;
    return level;
  }
  void setColumns(const std::vector<std::wstring>& shown, bool include) override {
    columns = shown;
    includeVerdict = include;
  }
  void setThresholds(const std::array<float, 3>& t) override { thresholds = t; }
  void setMaxRows(std::int32_t rows) override { maxRows = rows; }
  // The first call opens the results (the stored ones sort every event there).
  CEventPropsDlg_callback& chartFeeder() override {
    feederThreads.push_back(std::this_thread::get_id());
    return points_;
  }
  ClusterClassificationResults::Findings findings() override {
    findingsThreads.push_back(std::this_thread::get_id());
    return {};
  }
  const FakeChartPoints& points() const { return points_; }
  void releaseResults() override { ++released; }

  // The threads that asked for the chart feeder and for the findings, in turn.
  std::vector<std::thread::id> feederThreads;
  std::vector<std::thread::id> findingsThreads;

  std::vector<std::wstring> columns;
  bool includeVerdict = false;
  std::array<float, 3> thresholds{0, 0, 0};
  std::int32_t maxRows = 0;
  int released = 0;

 private:
  float membership(std::int32_t row) const { return static_cast<float>(row) / static_cast<float>(rows_); }

  long rows_;
  FakeChartPoints points_;
};

// A context menu that lists what a source put in it: "name/command/default", "-" for a separator.
class RecordingMenu final : public Dispatch {
 public:
  std::vector<std::wstring> items;

  std::optional<DispId> findName(std::wstring_view name) const override {
    if (name == L"addItem") return 1;
    if (name == L"addSeparator") return 2;
    return std::nullopt;
  }
  Variant invoke(DispId id, InvokeFlags, std::span<const Variant> a) override {
    if (id == 2)
      items.push_back(L"-");
    else
      items.push_back(a[0].bstr() + L"/" + std::to_wstring(a[1].i4()) + L"/" + std::to_wstring(a[2].i4()));
    return {};
  }
};

}  // namespace orvane::testing
