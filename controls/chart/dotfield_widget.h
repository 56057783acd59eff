// DotfieldWidget: the window of a DotfieldView: a tab strip over one data set shown as a list
// (the "Table" tab) and as any number of charts (one "Chart" tab each, keyed by graph number).
//
// Layout: the tab strip shows when charts are enabled and either the list is enabled too or
// there are two graphs or more; the list and every chart fill the rest. Selecting a tab shows
// its list or chart and makes that chart the current graph. The list is made when first
// enabled, a chart when its number is first selected. Disabling the list removes its tab, so
// there is never more than one "Table" tab.
//
// GUI thread only. The widget owns the list and the charts.
#pragma once

#include <QPointer>
#include <QWidget>
#include <map>

#include "controls/chart/chart_widget.h"

class QTabBar;

namespace orvane {

class VirtualListView;

class DotfieldWidget : public QWidget {
  Q_OBJECT

 public:
  explicit DotfieldWidget(QWidget* parent = nullptr);

  QTabBar* tabBar() const { return tabs_; }
  // Null until the list is first enabled.
  VirtualListView* list() const { return list_; }
  bool listEnabled() const { return listEnabled_; }
  bool chartEnabled() const { return chartEnabled_; }
  const std::map<int, ChartWidget*>& graphs() const { return graphs_; }
  ChartWidget* currentGraph() const { return current_; }

  void setListEnabled(bool on);
  void setChartEnabled(bool on);
  // Selects graph n, making it first when needed; returns it.
  ChartWidget* selectGraph(int n);
  // Sets the caption of the current graph's tab; false when it has none.
  bool setGraphTitle(const QString& title);

  // Set by the control: what a chart asks of its data.
  std::function<void(int point)> onPointDoubleClicked;
  ChartWidget::TipProvider tipProvider;

 signals:
  void listCreated(orvane::VirtualListView* list);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int tabOfGraph(int n) const;
  int tableTab() const;
  void relayout();
  void layoutChildren();
  void applyTabSelection();

  QTabBar* tabs_;
  VirtualListView* list_ = nullptr;
  std::map<int, ChartWidget*> graphs_;
  QPointer<ChartWidget> current_;
  bool listEnabled_ = false;
  bool chartEnabled_ = false;
};

}  // namespace orvane
