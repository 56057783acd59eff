/*
 * Builds the condition or group dialog from a copy of FilterNodeFields and writes the user's
 * choices back into that copy on OK. The constructor fills the widgets from the fields and hides
 * the condition widgets for a group. updateButtons keeps Load values and OK in step with the
 * column text. loadValues asks the DistinctValuesLoader for a column's values once and reuses the
 * cached list afterwards. accept quotes the value through quoteFilterValue before closing.
 */
#include "console/pages/filter/filter_condition_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/pages/common/distinct_values_loader.h"
#include "console/pages/filter/filter_columns.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/plain_text.h"

namespace orvane {
namespace {

// Selects the entry with exactly that text, inserting it first when the list lacks it.
void selectOrInsert(QComboBox& box, const QString& text) {
  // A text missing from the list is put at the top, so a stored value that is no longer among the
  // items still shows as selected.
  int at = box.findText(text, Qt::MatchExactly);
  if (at < 0) {
    box.insertItem(0, text);
    at = 0;
  }
  box.setCurrentIndex(at);
}

}  // namespace

InsertFilterDlg::InsertFilterDlg(const FilterNodeFields& fields, bool group,
                                             const FieldDescriptors& columns, DistinctValuesLoader& values,
                                             QWidget* parent)
    : QDialog(parent), fields_(fields), columns_(columns), values_(values) {
  setWindowTitle(group ? QStringLiteral("Group Options") : QStringLiteral("Filter Options"));
  // Read once: whether values can be loaded is not checked again while the dialog is open.
  sourceAvailable_ = values_.available();
  auto* layout = new QVBoxLayout(this);
  auto* row = new QGridLayout;
  join_ = new QComboBox;
  join_->addItems({QStringLiteral("And"), QStringLiteral("Or")});
  not_ = new QCheckBox(QStringLiteral("Not"));
  column_ = new QComboBox;
  column_->setEditable(true);
  column_->setInsertPolicy(QComboBox::NoInsert);
  column_->setMinimumContentsLength(16);
  operator_ = new QComboBox;
  operator_->addItems({QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"), QStringLiteral("<="),
                       QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("Like")});
  value_ = new QComboBox;
  value_->setEditable(true);
  value_->setInsertPolicy(QComboBox::NoInsert);
  value_->setMinimumContentsLength(16);
  // Column names and their values are data; what is typed or chosen stays as it is.
  for (QComboBox* data : {column_, value_}) showItemsOnOneLine(*data->view());
  loadValues_ = new QPushButton(QStringLiteral("Load values"));
  loadValues_->setAutoDefault(false);
  cutNote_ = newPlainLabel();
  cutNote_->setWordWrap(true);
  cutNote_->hide();
  join_->setAccessibleName(QStringLiteral("Join"));
  column_->setAccessibleName(QStringLiteral("Column"));
  operator_->setAccessibleName(QStringLiteral("Operator"));
  value_->setAccessibleName(QStringLiteral("Value"));
  row->addWidget(join_, 0, 0);
  row->addWidget(not_, 0, 1);
  row->addWidget(column_, 0, 2);
  row->addWidget(operator_, 0, 3);
  row->addWidget(value_, 0, 4);
  row->addWidget(loadValues_, 0, 5);
  row->setColumnStretch(2, 1);
  row->setColumnStretch(4, 1);
  layout->addLayout(row);
  layout->addWidget(cutNote_);
  // For a group, only join and Not stay visible; the hidden widgets still hold values, and accept
  // reads them too.
  for (QWidget* hidden : {static_cast<QWidget*>(column_), static_cast<QWidget*>(operator_),
                          static_cast<QWidget*>(value_), static_cast<QWidget*>(loadValues_)})
    hidden->setVisible(!group);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // Any join code other than 1 shows And, and an operator code outside 0 to 6 shows "=".
  join_->setCurrentIndex(fields_.joinOperator == 1 ? 1 : 0);
  operator_->setCurrentIndex(fields_.comparisonOperator >= 0 && fields_.comparisonOperator <= 6 ? fields_.comparisonOperator : 0);
  not_->setChecked(fields_.negated);
  QStringList names;
  for (const FieldDescriptor& field : columns_) names << toQString(field.name);
  names.sort(Qt::CaseInsensitive);
  column_->addItems(names);
  const QString preset = toQString(fields_.columnName).trimmed();
  // Without a preset, the first name in case-insensitive order is chosen, or none when no columns
  // are offered.
  if (!preset.isEmpty()) selectOrInsert(*column_, preset);
  else column_->setCurrentIndex(column_->count() > 0 ? 0 : -1);
  // The stored value is filter text, so its apostrophes are removed before it is shown: 'abc'
  // appears as abc.
  const QString value = toQString(stripFilterQuotes(fields_.valueText));
  if (!value.isEmpty()) selectOrInsert(*value_, value);

  connect(column_, &QComboBox::currentTextChanged, this, &InsertFilterDlg::updateButtons);
  connect(loadValues_, &QPushButton::clicked, this, &InsertFilterDlg::loadValues);
  updateButtons();
}

std::wstring InsertFilterDlg::columnText() const { return fromQString(column_->currentText().trimmed()); }

void InsertFilterDlg::updateButtons() {
  const std::wstring column = columnText();
  // Load values needs a loadable source and a column found among the offered ones; OK needs only a
  // non-empty column name, which may be one the list does not offer.
  loadValues_->setEnabled(sourceAvailable_ && columns_.indexOf(column) >= 0);
  ok_->setEnabled(!column.empty());
}

void InsertFilterDlg::loadValues() {
  const QString current = value_->currentText();
  value_->clear();
  const int index = columns_.indexOf(columnText());
  if (index < 0) return;
  // Lists are cached by column index along with their cut flag, so returning to a column does not
  // query the source again; a failed load is not cached and is tried again next time.
  auto cached = cache_.find(index);
  if (cached == cache_.end()) {
    DistinctValues loaded = values_.load(columns_[static_cast<std::size_t>(index)].name);
    if (!loaded.loaded) return;
    cut_[index] = loaded.cut;
    cached = cache_.emplace(index, std::move(loaded.values)).first;
  }
  QStringList texts;
  for (const std::wstring& text : cached->second) texts << toQString(text);
  texts.sort(Qt::CaseInsensitive);
  value_->addItems(texts);
  cutNote_->setText(
      QStringLiteral("Only the first %1 values of the column are listed.").arg(kMaxDistinctValues));
  cutNote_->setVisible(cut_[index]);
  // The text held before the reload is selected again, inserted if it is not among the values;
  // otherwise the first value is chosen.
  const QString preset = toQString(stripFilterQuotes(fromQString(current)));
  if (!preset.isEmpty()) selectOrInsert(*value_, preset);
  else if (value_->count() > 0) value_->setCurrentIndex(0);
}

void InsertFilterDlg::accept() {
  fields_.joinOperator = join_->currentIndex();
  fields_.negated = not_->isChecked();
  fields_.comparisonOperator = operator_->currentIndex();
  fields_.columnName = fromQString(column_->currentText());
  // The value is quoted against the offered columns, so 42 typed for a text column is stored as
  // '42'.
  fields_.valueText = quoteFilterValue(fromQString(value_->currentText()), fields_.columnName, columns_);
  QDialog::accept();
}

}  // namespace orvane
