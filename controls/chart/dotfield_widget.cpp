/*
 * Lays out the control's window as a tab strip over child widgets, of which one is shown at a
 * time: the list or one chart. Each chart tab carries its graph number as tab data, and the Table
 * tab carries none; applyTabSelection tells them apart this way. Enabling and selecting change the
 * tabs while a signal blocker is active, then call relayout. relayout decides whether the strip
 * shows and which child is visible, then layoutChildren gives every child the area below the
 * strip. current_ follows the shown chart or the one created last.
 */
#include "controls/chart/dotfield_widget.h"

#include <QTabBar>

#include "controls/gui/virtual_list_view.h"

namespace orvane {

DotfieldWidget::DotfieldWidget(QWidget* parent) : QWidget(parent) {
  setAccessibleName(QStringLiteral("DotfieldView"));
  // The strip starts hidden; relayout shows it when the list and charts are both enabled, or when
  // charts alone number two or more.
  tabs_ = new QTabBar(this);
  tabs_->setDrawBase(true);
  tabs_->setExpanding(false);
  tabs_->hide();
  connect(tabs_, &QTabBar::currentChanged, this, [this] { applyTabSelection(); });
}

// The "Table" tab carries no graph number, so every int (negative ones too) can name a graph.
int DotfieldWidget::tabOfGraph(int n) const {
  for (int i = 0; i < tabs_->count(); ++i)
    if (tabs_->tabData(i).isValid() && tabs_->tabData(i).toInt() == n) return i;
  return -1;
}

int DotfieldWidget::tableTab() const {
  for (int i = 0; i < tabs_->count(); ++i)
    if (!tabs_->tabData(i).isValid()) return i;
  return -1;
}

void DotfieldWidget::setListEnabled(bool on) {
  if (on == listEnabled_) return;
  listEnabled_ = on;
  // Tab changes here do not trigger applyTabSelection midway; relayout applies the selection once
  // at the end.
  const QSignalBlocker quiet(tabs_);
  if (on) {
    // The Table tab always goes first, at index 0, which moves every chart tab one place along.
    tabs_->insertTab(0, QStringLiteral("Table"));
    // The list is created once and kept while disabled, so its model settings survive; listCreated
    // fires only on this first creation.
    if (!list_) {
      list_ = new VirtualListView(this);
      list_->setAccessibleName(QStringLiteral("Table"));
      list_->hide();
      emit listCreated(list_);
    }
  } else {
    if (list_) list_->hide();
    const int table = tableTab();
    if (table >= 0) tabs_->removeTab(table);
  }
  relayout();
}

void DotfieldWidget::setChartEnabled(bool on) {
  // There is no early return, so repeating the call still runs relayout again.
  chartEnabled_ = on;
  relayout();
}

ChartWidget* DotfieldWidget::selectGraph(int n) {
  // An existing graph is only made current: its tab is not selected and the graph is not shown
  // here.
  if (const auto found = graphs_.find(n); found != graphs_.end()) {
    current_ = found->second;
    return found->second;
  }
  auto* chart = new ChartWidget(this);
  chart->hide();
  chart->raise();
  // Queued, so the owner's handler runs after the mouse event has returned to the event loop.
  connect(chart, &ChartWidget::pointDoubleClicked, this,
          [this](int point) {
            if (onPointDoubleClicked) onPointDoubleClicked(point);
          },
          Qt::QueuedConnection);
  chart->setTipProvider([this](std::int32_t point, std::wstring& title, std::wstring& text) {
    // tipProvider is read on each call, so a provider set later is used; without one, no tip is
    // shown.
    return tipProvider && tipProvider(point, title, text);
  });
  graphs_.emplace(n, chart);
  current_ = chart;
  {
    const QSignalBlocker quiet(tabs_);
    // Tabs follow graph numbers after the "Table" tab; an index beyond the last appends.
    const int at = tabs_->insertTab(n < 0 || n >= tabs_->count() ? tabs_->count() : n + 1, QStringLiteral("Chart"));
    tabs_->setTabData(at, n);
  }
  relayout();
  current_ = chart;  // the layout may have shown another tab's graph; the new one is current
  return chart;
}

bool DotfieldWidget::setGraphTitle(const QString& title) {
  if (!current_) return false;
  // Finds the current chart's number by scanning, because graphs_ maps numbers to widgets and not
  // the other way round.
  for (const auto& [n, chart] : graphs_) {
    if (chart != current_) continue;
    const int tab = tabOfGraph(n);
    if (tab < 0) return false;
    tabs_->setTabText(tab, title);
    return true;
  }
  return false;
}

void DotfieldWidget::relayout() {
  if (listEnabled_ && chartEnabled_) {
    tabs_->show();
    applyTabSelection();
  } else if (listEnabled_) {
    tabs_->hide();
    if (list_) list_->show();
    for (const auto& [n, chart] : graphs_) chart->hide();
  } else if (chartEnabled_) {
    tabs_->setVisible(graphs_.size() >= 2);
    if (list_) list_->hide();
    applyTabSelection();
  }
  layoutChildren();
}

void DotfieldWidget::applyTabSelection() {
  const int tab = tabs_->currentIndex();
  // With no current tab, what is visible stays as it is.
  if (tab < 0) return;
  if (!tabs_->tabData(tab).isValid()) {
    // Selecting the Table tab while the list is disabled or missing changes nothing.
    if (!listEnabled_ || !list_) return;
    list_->show();
    list_->setFocus();
    for (const auto& [g, chart] : graphs_) chart->hide();
    return;
  }
  const int n = tabs_->tabData(tab).toInt();
  if (list_) list_->hide();
  for (const auto& [g, chart] : graphs_) {
    if (g == n) {
      chart->show();
      chart->setFocus();
      current_ = chart;
    } else {
      chart->hide();
    }
  }
}

void DotfieldWidget::layoutChildren() {
  QRect area = rect();
  if (!tabs_->isHidden()) {
    // The strip takes its preferred height, and the children start two pixels below it.
    const int strip = tabs_->sizeHint().height();
    tabs_->setGeometry(0, 0, width(), strip);
    area.setTop(strip + 2);
  }
  // Every chart and the list get the same rectangle; visibility, not geometry, decides which one
  // is seen.
  for (const auto& [n, chart] : graphs_) chart->setGeometry(area);
  if (list_) list_->setGeometry(area);
}

// A resize only places the children again; which child is visible is left to relayout.
void DotfieldWidget::resizeEvent(QResizeEvent*) { layoutChildren(); }

}  // namespace orvane
