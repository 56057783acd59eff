// The two chart tabs of a cluster's classification results on the results list (a DotfieldView,
// reached by name): "Standard Chart" places each classified event at its chart coordinates,
// "Scaled Chart" at its polar ones, both coloured by severity level; the cluster's basis events
// are drawn over them as large translucent marks, so that a reviewer sees where the events lie
// against what the model learnt. The view of each chart (centre, rotation, scaling) is kept
// with the cluster model, under the chart's number.
//
// A row's mark is point number row of its chart, so a point index handed back by the chart is
// the row of the results; the basis events' marks follow the rows.
//
// Errors of the list's members and of the results pass through; a stored view that is missing
// or unreadable is no error. GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/runs/event_properties_feeder.h"
#include "analysis/store/serializer.h"
#include "idl/chart_points.h"
#include "platform/com/dispatch.h"

namespace orvane {

inline constexpr std::int32_t kStandardChart = 0;
inline constexpr std::int32_t kScaledChart = 1;
inline constexpr const wchar_t* kStandardChartTitle = L"Standard Chart";
inline constexpr const wchar_t* kScaledChartTitle = L"Scaled Chart";

// The group of a classified event of severity level 0..3; a basis event's group is 4 higher.
inline constexpr std::int32_t kBasisEventGroupOffset = 4;

// The view a chart starts with when the model keeps none: centred on the origin, unrotated and
// scaled to the window.
Properties3D automaticChartView();

// The listed rows' points of both charts, each chart's in one piece that the list takes in one
// call (ChartPoints3D): made where the points were read, off the GUI thread for a long reading,
// so that filling the charts keeps the window from its events for milliseconds, not seconds.
struct ResultChartPoints {
  ComPtr<ChartPoints3D> standard;  // each row's chart point and level, in the list's order
  ComPtr<ChartPoints3D> scaled;    // its polar point and level
  long rows() const { return standard ? static_cast<long>(standard->points.size()) : 0; }
};
// Any thread.
ResultChartPoints resultChartPoints(const std::vector<ListedEventPoint>& points);

// Fills both charts: the first `maximum` rows of results (every row when maximum is 0 or less),
// then the basis events, each chart in its stored view. Chart 1 is the current graph afterwards
// and follows the window (dynamic).
void fillResultCharts(Dispatch& list, CEventPropsDlg_callback& results, Serializer& model, std::int32_t maximum);
// The rows fillResultCharts charts for maximum.
long chartedRows(CEventPropsDlg_callback& results, std::int32_t maximum);
// The same with the rows' points read before (CEventPropsDlg_callback::listedPoints): as many
// rows as points are charted.
void fillResultCharts(Dispatch& list, CEventPropsDlg_callback& results, Serializer& model,
                      const ResultChartPoints& points);
// Puts the stored view of chart into the list's current graph (automaticChartView when the model
// keeps none or it cannot be read).
void loadChartView(Dispatch& list, Serializer& model, std::int32_t chart);
// Stores the views of both charts with the model and commits them; chart 1 is the current graph
// afterwards.
void saveChartViews(Dispatch& list, Serializer& model);

}  // namespace orvane
