/*
 * Presents a RowSource as a flat Qt table. The row count is held in rows_, and cells are fetched
 * lazily, one row at a time, into a TabularRowCache. refresh reconciles rows_ with the source by
 * inserting or removing rows. data() fetches on demand, but because it runs while a view paints,
 * it only records failures in mutable fields; queueFailure then schedules handleFailures on the
 * event loop to shrink the list and report the error. Check states and images are asked of the
 * source on every request, and checks are written back only through toggleCheck.
 */
#include "controls/gui/virtual_list_model.h"

#include <QTimer>

#include "platform/ui/plain_text.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {

VirtualListModel::VirtualListModel(QObject* parent) : QAbstractTableModel(parent) {}

void VirtualListModel::setSource(std::shared_ptr<RowSource> source) {
  source_ = std::move(source);
  refresh();
}

void VirtualListModel::refresh() {
  cache_.drop();
  // Forgetting any queued shrink and the reported flag lets this refresh show its own first error,
  // and lets rows past an old shrink be fetched again.
  shrinkTo_ = -1;
  failure_ = nullptr;
  errorReported_ = false;
  // Rows are inserted or removed rather than the model reset, so views keep their column
  // widths and scroll position.
  std::int32_t count = 0;
  std::exception_ptr error;
  try {
    // A negative count from the source is taken as 0.
    if (source_) count = std::max<std::int32_t>(0, source_->rowCount());
  } catch (...) {
    // The error is held until the rows are adjusted, so a failing rowCount still leaves the list
    // consistent with a count of 0 before the throw.
    error = std::current_exception();
  }
  // For example, going from 10 rows to 4 removes rows 4..9, and going from 4 to 10 inserts rows
  // 4..9.
  if (count < rows_) {
    beginRemoveRows({}, count, rows_ - 1);
    rows_ = count;
    endRemoveRows();
  } else if (count > rows_) {
    beginInsertRows({}, rows_, count - 1);
    rows_ = count;
    endInsertRows();
  }
  // Rows that remain are marked changed because their contents may differ after the refresh.
  if (rows_ > 0 && columnCount() > 0)
    emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
  if (error) std::rethrow_exception(error);
}

void VirtualListModel::setColumns(std::vector<std::wstring> names) {
  // A full reset rather than row signals, since the set of columns changes; the view's modelReset
  // handler then schedules a width fit.
  beginResetModel();
  cache_.drop();
  columns_ = std::move(names);
  headerImageColumn_ = -1;
  headerImageIndex_ = -1;
  endResetModel();
}

void VirtualListModel::setCheckboxes(bool on) {
  // Unchanged values emit nothing.
  if (on == checkboxes_) return;
  checkboxes_ = on;
  // Only column 0 carries the box, so only that column is signalled.
  if (rows_ > 0 && !columns_.empty())
    emit dataChanged(index(0, 0), index(rows_ - 1, 0), {Qt::CheckStateRole});
}

void VirtualListModel::setItemImages(ComPtr<ImageList> images) {
  itemImages_ = std::move(images);
  if (rows_ > 0 && !columns_.empty())
    emit dataChanged(index(0, 0), index(rows_ - 1, 0), {Qt::DecorationRole});
}

void VirtualListModel::setHeaderImages(ComPtr<ImageList> images) {
  headerImages_ = std::move(images);
  // The whole header is signalled, because the image of the marked column may come from the new
  // list.
  if (!columns_.empty()) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void VirtualListModel::setHeaderImage(int column, int index) {
  const int previous = headerImageColumn_;
  // A negative index or an out-of-range column clears the header image; for example,
  // setHeaderImage(2, -1) clears it wherever it was.
  if (index < 0 || column < 0 || column >= columnCount()) {
    headerImageColumn_ = -1;
    headerImageIndex_ = -1;
  } else {
    headerImageColumn_ = column;
    headerImageIndex_ = index;
  }
  // Both the old and the new column are signalled so the image moves. When they are the same
  // column, it is signalled twice.
  if (previous >= 0) emit headerDataChanged(Qt::Horizontal, previous, previous);
  if (headerImageColumn_ >= 0)
    emit headerDataChanged(Qt::Horizontal, headerImageColumn_, headerImageColumn_);
}

void VirtualListModel::toggleCheck(int row) {
  // Out-of-range rows, no source, or read-only mode do nothing.
  if (readOnly_ || !source_ || row < 0 || row >= rows_) return;
  // The current state is read from the source and its opposite written back, so the model never
  // stores a check itself.
  source_->onCheckItem(row, !source_->isItemChecked(row));
  if (!columns_.empty()) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int VirtualListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int VirtualListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

bool VirtualListModel::fetch(int row) const {
  // A cache hit means that asking for another cell of the row just fetched costs no call.
  if (cache_.holds(row)) return true;
  if (shrinkTo_ >= 0 && row >= shrinkTo_) return false;  // already known to be gone
  // Rows at or past a queued shrink are not fetched again until handleFailures has removed them.
  try {
    // A Null answer marks the end of the rows: it queues a shrink to this row but no error.
    if (cache_.fill(row, source_->fetchRow(row))) return true;
    queueFailure(row, nullptr);
  } catch (...) {
    queueFailure(row, std::current_exception());
  }
  return false;
}

void VirtualListModel::queueFailure(int row, std::exception_ptr error) const {
  // shrinkTo_ keeps the lowest failed row. For example, failures at rows 7 and then 3 shrink the
  // list to 3 rows. A row of -1, used for image and check failures, queues an error with no
  // shrink.
  if (row >= 0 && (shrinkTo_ < 0 || row < shrinkTo_)) shrinkTo_ = row;
  // Only the first error is kept, and none is kept once one has been reported, until refresh
  // resets errorReported_.
  if (error && !failure_ && !errorReported_) failure_ = error;
  // failureQueued_ keeps a single timer pending however many cells fail during one paint.
  if (failureQueued_) return;
  failureQueued_ = true;
  // Not from here: data() runs inside a paint, where neither rows nor boxes may change.
  auto* self = const_cast<VirtualListModel*>(this);
  // A zero-delay timer runs once control returns to the event loop. With the model as its context,
  // it does not fire if the model is destroyed first.
  QTimer::singleShot(0, self, [self] { self->handleFailures(); });
}

void VirtualListModel::handleFailures() {
  failureQueued_ = false;
  // Shrinks only while the failed row is still inside the list. For example, with rows_ at 10 and
  // shrinkTo_ at 6, rows 6..9 are removed and 6 remain.
  if (shrinkTo_ >= 0 && shrinkTo_ < rows_) {
    beginRemoveRows({}, shrinkTo_, rows_ - 1);
    rows_ = shrinkTo_;
    endRemoveRows();
  }
  shrinkTo_ = -1;
  if (std::exception_ptr error = std::exchange(failure_, nullptr)) {
    // The flag is set before reportError, so failures raised while the report is shown queue no
    // second error.
    errorReported_ = true;
    reportError(errorOwner_.data(), kRowSourceErrorCaption, error);
  }
}

QVariant VirtualListModel::data(const QModelIndex& index, int role) const {
  // Without a source, every cell answers nothing, so no fetch is attempted.
  if (!index.isValid() || index.row() >= rows_ || index.column() >= columnCount() || !source_)
    return {};
  const int row = index.row();
  switch (role) {
    case Qt::DisplayRole:
      // A failed fetch shows an empty text while the row waits for handleFailures to remove it.
      if (!fetch(row)) return QString();
      // A cell is one line whatever the row holds: the source's texts are data.
      return plainOneLine(cache_.cell(index.column()));
    case Qt::TextAlignmentRole:
      if (!fetch(row)) return {};
      // Numeric cells align right and others align left, both centred vertically.
      return QVariant::fromValue((cache_.isNumber(index.column()) ? Qt::AlignRight : Qt::AlignLeft) |
                                 Qt::AlignVCenter);
    case Qt::DecorationRole:
      // The row is fetched before getImageIndex, since sources answer it from the row they fetched
      // last.
      if (index.column() != 0 || !itemImages_ || !fetch(row)) return {};
      try {
        return itemImages_->image(source_->getImageIndex(row));
      } catch (...) {
        // A row of -1 reports the error without shrinking the list.
        queueFailure(-1, std::current_exception());
        return {};
      }
    case Qt::CheckStateRole:
      if (index.column() != 0 || !checkboxes_ || !fetch(row)) return {};
      try {
        return source_->isItemChecked(row) ? Qt::Checked : Qt::Unchecked;
      } catch (...) {
        queueFailure(-1, std::current_exception());
        // A failed check query draws the box unchecked rather than hiding it.
        return Qt::Unchecked;
      }
    default:
      return {};
  }
}

bool VirtualListModel::setData(const QModelIndex& index, const QVariant&, int role) {
  // The value passed in is ignored: any check edit becomes a toggle, so the new state always comes
  // from the source.
  if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0 || !checkboxes_ ||
      readOnly_)
    return false;
  try {
    toggleCheck(index.row());
    return true;
  } catch (...) {
    // setData is not called during paint, so the error is reported at once instead of queued.
    reportError(errorOwner_.data(), kRowSourceErrorCaption, std::current_exception());
    return false;
  }
}

QVariant VirtualListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return plainOneLine(columns_[static_cast<std::size_t>(section)]);  // a file's own column names
    case HeaderImageRole:
      // Only the one column in headerImageColumn_ has an image, and only while a header image list
      // is set.
      if (section != headerImageColumn_ || !headerImages_) return {};
      return headerImages_->image(headerImageIndex_);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return {};
  }
}

Qt::ItemFlags VirtualListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  // Only column 0 is checkable, and only with check boxes on.
  if (checkboxes_ && index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

}  // namespace orvane
