// What the "Event Properties" dialog asks of whoever opened it. The dialog knows nothing of where
// events come from: a report cluster's results (analyzed-event layout) and the trained cluster's
// basis events (basis-event layout) both feed it through this interface. The last eight
// operations serve the result list and the charts through the same object and have do-nothing
// defaults.
//
// Thread rule: the GUI thread only (listedPoints also on a worker while the GUI thread leaves
// the feeder alone); the feeder outlives every dialog opened on it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/engine/compiled_event.h"
#include "analysis/engine/event_accessor.h"
#include "analysis/engine/topmost_result.h"
#include "platform/oleaut/variant.h"

namespace orvane {

class ModelStatistics;
class RawColumnSet;
struct SequenceSettings;

// One entry of the dialog's result list: the model's own result (empty agent name) or the result
// of one analysis schema.
struct ResultEntry {
  std::wstring agentName;
  float membership = -1.0f;
  int level = 0;
  std::wstring verdictText;
  bool modelsOwnResult = true;
};

// A chart point of a basis event: chart x, y, z, polar x, y, z and the event's membership.
struct BasisEventCoordinates {
  double chart[3] = {0, 0, 0};
  double polar[3] = {0, 0, 0};
  double membership = 0;
};

// Where one listed event lies on both charts: chart x, y, z, polar x, y, z, and the severity
// level its mark is drawn in.
struct ListedEventPoint {
  double chart[3] = {0, 0, 0};
  double polar[3] = {0, 0, 0};
  int level = 0;
};

class CEventPropsDlg_callback {
 public:
  virtual ~CEventPropsDlg_callback() = default;

  // Membership and severity level of the current event.
  virtual std::pair<float, int> currentResult() = 0;
  virtual void eventValues(CompiledEvent& event, std::vector<Variant>& columnValues,
                           std::vector<Variant>& rawValues) = 0;
  // The explanation object refers to the event the shown one is compared with; it is kept by the
  // caller as long as the values it lends are shown.
  virtual std::unique_ptr<EventAccessor> explainEvent(const CompiledEvent& event,
                                                      const std::vector<Variant>& columnValues,
                                                      TopmostResult& result, bool& typical) = 0;
  virtual std::wstring eventKindText(const TopmostResult& result, int entries) = 0;
  virtual const ModelStatistics& modelStatistics() = 0;
  virtual const SequenceSettings& sequenceSettings() = 0;
  virtual const RawColumnSet* rawColumns() = 0;
  // Steps to the next or previous event (or stays); answers (has previous, has next).
  virtual std::pair<bool, bool> moveToEvent(bool forward, bool stay) = 0;

  virtual void resultEntries(std::vector<ResultEntry>& entries) { entries.clear(); }
  virtual long eventCount() { return 0; }
  virtual void moveToRow(long /*row*/) {}
  virtual void chartPoint(double& /*x*/, double& /*y*/, double& /*z*/, int& /*level*/) {}
  virtual void polarPoint(double& /*x*/, double& /*y*/, double& /*z*/, int& /*level*/) {}
  virtual void eventImpacts(double& /*membership*/, int& /*level*/, std::vector<float>& /*impacts*/, int /*count*/) {}
  virtual void showProperties(long /*row*/) {}
  // The chart points of the first `rows` rows, in the list's order, into points. goOn, when
  // given, is asked now and then with the rows read so far; once it answers false the reading
  // ends, and points holds the rows read before (the first rows of the list). The default steps
  // through the rows twice, with moveToRow and chartPoint, then polarPoint; a feeder that can
  // read them at once may run it on another thread while nothing else uses the feeder.
  virtual void listedPoints(long rows, std::vector<ListedEventPoint>& points,
                            const std::function<bool(long read)>& goOn) {
    points.assign(static_cast<std::size_t>(rows > 0 ? rows : 0), ListedEventPoint{});
    for (const bool chart : {true, false})
      for (long row = 0; row < rows; ++row) {
        if (goOn && row % 4096 == 0 && !goOn(chart ? 0 : row)) {
          points.resize(chart ? 0 : static_cast<std::size_t>(row));
          return;
        }
        moveToRow(row);
        ListedEventPoint& point = points[static_cast<std::size_t>(row)];
        double* at = chart ? point.chart : point.polar;
        if (chart)
          chartPoint(at[0], at[1], at[2], point.level);
        else
          polarPoint(at[0], at[1], at[2], point.level);
      }
  }
  virtual void basisEventPoints(std::vector<const CompiledEvent*>& /*basisEvents*/,
                                std::vector<BasisEventCoordinates>& /*coordinates*/, std::vector<int>& /*levels*/) {}
};

}  // namespace orvane
