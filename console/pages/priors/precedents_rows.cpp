/*
 * Row source for the reclassified-events list. The constructor reads each cluster model's
 * precedent set into clusters_, keyed by cluster identifier. It flattens those sets into rows_,
 * and each row carries a copy of its precedent and its cluster's identifier. fetchRow and
 * getImageIndex read rows_ by index. A Remove command runs through runListCommand, which reports a
 * failure and refreshes the view. It edits a copy of the cluster's set, saves that copy, and only
 * then replaces the kept set and drops the row. If the save throws, both the kept set and rows_
 * stay as they were.
 */
#include "console/pages/priors/precedents_rows.h"

#include "console/pages/model_shape/model_shape_strings.h"
#include "console/pages/common/severity_images.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/variant_arrays.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {
namespace {

// Used as both caption and text of the message that Properties shows.
constexpr const wchar_t* kNotImplemented = L"Not Implemented";

// The values of column of every row of the event, joined with ";".
std::wstring columnValuesText(const Precedent& precedent, std::size_t column, std::size_t columnCount) {
  std::wstring text;
  // literalValues holds the event's rows one after another, columnCount values each. Stepping by
  // columnCount picks one column from every row: with 3 columns and 6 values, column 1 reads
  // indices 1 and 4 and gives "a;b".
  for (std::size_t at = column; at < precedent.literalValues.size(); at += columnCount) {
    // A separator goes before every value except the first, so there is no leading or trailing
    // ";".
    if (at != column) text += L";";
    const Variant& value = precedent.literalValues[at];
    text += value.vt() == VT_NULL ? shapeText(kTextNullValue) : toText(value);
  }
  return text;
}

}  // namespace

PrecedentsListCallback::PrecedentsListCallback(ModelFamily& family, std::weak_ptr<PriorsListView> node)
    : node_(std::move(node)) {
  bool first = true;
  for (auto it = family.modelsBegin(); it != family.modelsEnd(); ++it) {
    const ConcreteModelPtr& model = *it;
    // operator[] creates the cluster entry on first sight of its identifier.
    Cluster& cluster = clusters_[model->clusterGUID()];
    cluster.model = model;
    model->serializer().loadPrecedents(cluster.precedents);
    for (const Precedent& precedent : cluster.precedents)
      rows_.push_back({model->clusterGUID(), model->displayName(), precedent});
    // Columns come only from the first model, which assumes every cluster model shares them.
    if (first) model->serializer().loadModelColumns(columns_);
    first = false;
  }
}

void PrecedentsListCallback::fetchRow(std::int32_t row, Variant& data) {
  std::vector<Variant> cells;
  // A row out of range still yields a full-width array of empty cells, so the list always receives
  // 2 plus the column count values.
  if (row >= 0 && static_cast<std::size_t>(row) < rows_.size()) {
    const Row& shown = rows_[static_cast<std::size_t>(row)];
    cells.emplace_back(shown.precedent.membership);
    cells.emplace_back(shown.clusterName);
    for (std::size_t column = 0; column < columns_.size(); ++column)
      cells.emplace_back(columnValuesText(shown.precedent, column, columns_.size()));
  } else {
    cells.resize(2 + columns_.size());
  }
  data = makeVariantArray(std::move(cells));
}

// Returns -1 for a row out of range instead of reading past rows_.
std::int32_t PrecedentsListCallback::getImageIndex(std::int32_t row) {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return -1;
  return precedentSeverityImage(rows_[static_cast<std::size_t>(row)].precedent.membership);
}

bool PrecedentsListCallback::onRightClick(const ComPtr<Dispatch>& menu) {
  // With no rows, no items are added and false is returned, so no menu appears.
  if (rows_.empty()) return false;
  addMenuItem(*menu, shapeText(kTextRemove), kRemoveCommand);
  callMethod(*menu, L"addSeparator");
  // The final true marks Properties as the default item.
  addMenuItem(*menu, shapeText(kTextProperties), kPropertiesCommand, true);
  return true;
}

void PrecedentsListCallback::handleMenuCommand(std::int32_t command, std::int32_t row) {
  if (command == kPropertiesCommand) {
    userDialogs().showMessage(owner(), MessageIcon::Information, kNotImplemented, kNotImplemented);
    return;
  }
  // The lambda captures row by reference, which is safe because runListCommand calls it before
  // returning.
  if (command == kRemoveCommand) runListCommand(node_, shapeText(kTextReclassifiedEvents), [&] { remove(row); });
}

void PrecedentsListCallback::remove(std::int32_t row) {
  // Out-of-range rows, including -1 for no current row, change nothing.
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return;
  const auto shown = rows_.begin() + row;
  const auto cluster = clusters_.find(shown->clusterGUID);
  if (cluster != clusters_.end()) {
    // The copy is edited and saved so that a throwing save leaves the kept set untouched.
    PrecedentSet remaining = cluster->second.precedents;
    const auto at = remaining.find(shown->precedent);
    if (at != remaining.end()) {
      remaining.erase(at);
      cluster->second.model->serializer().savePrecedents(remaining);
      cluster->second.precedents = std::move(remaining);
    }
  }
  // The row is dropped even when its cluster or precedent was not found, and never when the save
  // threw.
  rows_.erase(shown);
}

QWidget* PrecedentsListCallback::owner() const { return listOwner(node_); }

}  // namespace orvane
