// VirtualListModel: a QAbstractTableModel over a RowSource. It holds no rows: the row count is
// the source's, and the texts come from a one-row cache, so the views' requests for the cells,
// image and check state of one row cost one fetchRow. The row is fetched before its image or
// check state is asked for, because sources answer those from the row they last fetched.
//
// Columns are the names set with setColumns. Column 0 carries the row's image (from the item
// image list) and, with check boxes on, its check state; setData of the check state toggles the
// row through the source unless the model is read-only. One column at a time may show a header
// image (setHeaderImage).
//
// Failures: a source call that fails inside data() is not reported there, because data() runs
// while a view paints; the model queues it. A failed or Null fetch of row r shrinks the list
// to the rows before r; the error of a failed call is reported once (reportError on the error
// owner) until the next refresh. Failures outside data() propagate to the caller.
//
// GUI thread only. The source, image lists and error owner are borrowed shares, released when
// replaced or with the model.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "controls/gui/row_source.h"
#include "controls/gui/tabular_row_cache.h"
#include "platform/ui/image_list.h"

namespace orvane {

class VirtualListModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The header image of a column (a QIcon) is data of this role, drawn at the right of the
  // column's name by the view's header, not the decoration Qt would draw before it.
  static constexpr int HeaderImageRole = Qt::UserRole + 1;

  explicit VirtualListModel(QObject* parent = nullptr);

  // Binds source (null for none) and refreshes.
  void setSource(std::shared_ptr<RowSource> source);
  const std::shared_ptr<RowSource>& source() const noexcept { return source_; }

  // Asks the source for its row count again and forgets the cached row; the views keep their
  // scroll position where the new count allows. Without a source the list is empty.
  // Throws what rowCount throws (the list is then empty).
  void refresh();

  // Replaces the columns (and drops the cached row and any header image).
  void setColumns(std::vector<std::wstring> names);
  const std::vector<std::wstring>& columns() const noexcept { return columns_; }

  void setCheckboxes(bool on);
  bool checkboxes() const noexcept { return checkboxes_; }
  void setReadOnly(bool on) noexcept { readOnly_ = on; }
  bool readOnly() const noexcept { return readOnly_; }
  void setItemImages(ComPtr<ImageList> images);
  const ImageList* itemImages() const noexcept { return itemImages_.get(); }
  void setHeaderImages(ComPtr<ImageList> images);
  // Column column shows header image index; a negative index clears every header image.
  void setHeaderImage(int column, int index);
  int headerImageColumn() const noexcept { return headerImageColumn_; }

  // Toggles the check of row through the source (nothing when read-only); throws what the
  // source throws.
  void toggleCheck(int row);

  // The row the cache holds, -1 for none.
  int cachedRow() const noexcept { return cache_.row(); }

  // Where failures found while painting are reported.
  void setErrorOwner(QWidget* owner) noexcept { errorOwner_ = owner; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  // Makes the cache hold row; false when it cannot (failure queued).
  bool fetch(int row) const;
  void queueFailure(int row, std::exception_ptr error) const;
  void handleFailures();

  std::shared_ptr<RowSource> source_;
  std::vector<std::wstring> columns_;
  int rows_ = 0;
  bool checkboxes_ = false;
  bool readOnly_ = false;
  ComPtr<ImageList> itemImages_;
  ComPtr<ImageList> headerImages_;
  int headerImageColumn_ = -1;
  int headerImageIndex_ = -1;
  QPointer<QWidget> errorOwner_;

  // Paint-time state: the cached row and the failures waiting for the event loop.
  mutable TabularRowCache cache_;
  mutable int shrinkTo_ = -1;            // rows to keep, -1 when no shrink is queued
  mutable std::exception_ptr failure_;   // first unreported error
  mutable bool failureQueued_ = false;
  mutable bool errorReported_ = false;   // one report per refresh
};

}  // namespace orvane
