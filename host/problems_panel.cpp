/*
 * Builds the Problems dock, a heading tied to a multi-select list of warning rows with a Copy
 * action on the list, and fills or empties that list. The constructor leaves the dock hidden. Only
 * setLines shows it, and only when it is given at least one line. lines reads the rows back in
 * their shown order.
 */
#include "host/problems_panel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QSize>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/ui/qt_text.h"
#include "platform/ui/plain_text.h"

namespace orvane {

ProblemsPanel::ProblemsPanel(QWidget* parent) : QDockWidget(QStringLiteral("Problems"), parent) {
  setObjectName(QStringLiteral("problems"));
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  // Half the style's left layout margin goes on the left, right and bottom; the top margin stays
  // 0.
  const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin) / 2;
  layout->setContentsMargins(margin, 0, margin, margin);
  auto* heading = newPlainLabel(QStringLiteral("Found while opening the models folder:"), body);
  list_ = new QListWidget(body);
  list_->setAccessibleName(QStringLiteral("Problems"));
  list_->setWordWrap(true);
  const int small = style()->pixelMetric(QStyle::PM_SmallIconSize);
  list_->setIconSize(QSize(small, small));
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // A line names a file of the models folder, whose name is anybody's; Copy takes it as it is.
  showItemsOnOneLine(*list_);
  heading->setBuddy(list_);
  layout->addWidget(heading);
  layout->addWidget(list_);
  setWidget(body);

  auto* copy = new QAction(QStringLiteral("&Copy"), list_);
  copy->setShortcut(QKeySequence::Copy);
  // With WidgetShortcut, Ctrl+C copies only while the list itself has focus, so other widgets keep
  // the shortcut.
  copy->setShortcutContext(Qt::WidgetShortcut);
  list_->addAction(copy);
  list_->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(copy, &QAction::triggered, this, [this] {
    QStringList chosen;
    // Rows are walked in list order, not selection order, so the copied lines keep their shown
    // order; with nothing selected the clipboard gets an empty text.
    for (int i = 0; i < list_->count(); ++i)
      if (list_->item(i)->isSelected()) chosen << list_->item(i)->text();
    QApplication::clipboard()->setText(chosen.join(QLatin1Char('\n')));
  });
  hide();
}

void ProblemsPanel::setLines(const std::vector<std::wstring>& lines) {
  list_->clear();
  const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
  for (const std::wstring& line : lines) {
    auto* row = new QListWidgetItem(warning, toQString(line), list_);
    row->setToolTip(plainToolTip(plainOneLine(row->text())));
  }
  // An empty vector clears the list and hides the dock; any line shows it again, even after the
  // user closed it.
  setVisible(!lines.empty());
}

QStringList ProblemsPanel::lines() const {
  QStringList all;
  for (int i = 0; i < list_->count(); ++i) all << list_->item(i)->text();
  return all;
}

}  // namespace orvane
