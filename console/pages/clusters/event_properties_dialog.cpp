/*
 * Builds and drives the modal event properties dialog around a CEventPropsDlg_callback. refresh
 * asks the callback for the result entries, the event's values and its explanation, then fills the
 * severity image, membership, verdict and value list. The arrows call step, which moves the
 * callback to another event and refreshes. The result combo calls entryChosen, which redraws from
 * the chosen entry without reloading the event. Two layouts exist: the basis event layout shows
 * names and values, and the analyzed layout adds the compared event's values and each column's
 * impact share.
 */
#include "console/pages/clusters/event_properties_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "analysis/engine/model_statistics.h"
#include "analysis/runs/cluster_results_object.h"
#include "analysis/engine/raw_column_set.h"
#include "analysis/engine/sequence_settings.h"
#include "console/pages/clusters/cluster_strings.h"
#include "console/pages/common/severity_images.h"
#include "platform/oleaut/conversion.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/plain_text.h"

namespace orvane {
namespace {

// Explanation shares are read as parts of this total: showVerdict divides by it, and shareText
// prints 10000 as "100.00%".
constexpr int kShareTotal = 10000;
// Upper bound on the characters copied into the selected value line.
constexpr int kLongestRowText = 4096;
constexpr int kSeverityImagePixels = 32;
// Widths of the analyzed layout's value columns, in widths of an 'x'.
constexpr int kValueColumnChars = 16;
// Upper bound used by fitValueColumns for the analyzed layout's value columns.
constexpr int kWidestValueColumnChars = 40;

// Dot rows separate the event's rows in the value list; fitValueColumns skips kValueDots when
// measuring.
const QString kNameDots(59, QLatin1Char('.'));
const QString kValueDots(45, QLatin1Char('.'));
const QString kImpactDots(29, QLatin1Char('.'));

// Null and empty values both show as an empty cell.
QString cellText(const Variant& value) {
  return value.isNull() || value.isEmpty() ? QString() : toQString(toText(value));
}

}  // namespace

// Parts are hundredths of a percent: 1234 gives "12.34%". Negative input is clamped to 0, giving
// "0.00%".
std::wstring shareText(std::int32_t parts) {
  const std::int32_t share = std::max(parts, 0);
  return fromQString(QString::asprintf("%d.%02d%%", share / 100, share % 100));
}

// Seven decimals in a field of nine: 0.5 gives "0.5000000"; a negative membership gives "n/a".
std::wstring membershipText(float membership) {
  if (membership < 0) return cluster_text::kNotAvailable;
  return fromQString(QString::asprintf("%9.7f", static_cast<double>(membership)));
}

CEventPropsDlg::CEventPropsDlg(CEventPropsDlg_callback& callback, bool basisEventLayout, QWidget* parent)
    : QDialog(parent), callback_(callback), basisEventLayout_(basisEventLayout) {
  setWindowTitle(toQString(cluster_text::kEventProperties));
  setModal(true);

  image_ = newPlainLabel(QString(), this);
  image_->setFixedSize(kSeverityImagePixels, kSeverityImagePixels);
  image_->setAccessibleName(QStringLiteral("Severity"));
  QFont bold = font();
  bold.setBold(true);
  membership_ = newPlainLabel(QString(), this);
  membership_->setFont(bold);
  membership_->setAccessibleName(QStringLiteral("Membership"));
  // The verdict quotes the event's own values (a finding names its addresses).
  verdict_ = newPlainLabel(QString(), this);
  verdict_->setFont(bold);
  verdict_->setWordWrap(true);
  verdict_->setAccessibleName(QStringLiteral("Verdict"));
  previous_ = new QPushButton(style()->standardIcon(QStyle::SP_ArrowUp), QString(), this);
  previous_->setAccessibleName(QStringLiteral("Previous event"));
  previous_->setToolTip(QStringLiteral("Previous event"));
  next_ = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), QString(), this);
  next_->setAccessibleName(QStringLiteral("Next event"));
  next_->setToolTip(QStringLiteral("Next event"));
  entryChoice_ = new QComboBox(this);
  entryChoice_->setAccessibleName(QStringLiteral("Result"));

  values_ = new QTreeWidget(this);
  values_->setRootIsDecorated(false);
  values_->setUniformRowHeights(true);
  values_->setSelectionBehavior(QAbstractItemView::SelectRows);
  values_->setAccessibleName(QStringLiteral("Values"));
  // Column names and values come from the log; the items keep them as they are.
  showItemsOnOneLine(*values_);
  QStringList headers{toQString(cluster_text::kNameHeader)};
  // The basis layout has columns name and basis event; the analyzed layout has name, analyzed
  // event, basis event and impact.
  if (basisEventLayout_) {
    headers << toQString(cluster_text::kBasisEvent);
  } else {
    headers << toQString(cluster_text::kAnalyzedEvent) << toQString(cluster_text::kBasisEvent)
            << toQString(cluster_text::kImpactHeader);
  }
  values_->setHeaderLabels(headers);
  const QFontMetrics metrics(font());
  // The name column is 26 widths of 'x' in both layouts.
  values_->setColumnWidth(0, metrics.horizontalAdvance(QLatin1Char('x')) * 26);
  if (basisEventLayout_) {
    values_->header()->setStretchLastSection(true);
  } else {
    values_->setColumnWidth(1, metrics.horizontalAdvance(QLatin1Char('x')) * kValueColumnChars);
    values_->setColumnWidth(2, metrics.horizontalAdvance(QLatin1Char('x')) * kValueColumnChars);
  }
  rowText_ = new QLineEdit(this);
  rowText_->setReadOnly(true);
  rowText_->setAccessibleName(QStringLiteral("Selected value"));

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close = buttons->addButton(toQString(cluster_text::kClose), QDialogButtonBox::RejectRole);
  close->setDefault(true);

  auto* top = new QHBoxLayout;
  top->addWidget(image_);
  auto* texts = new QVBoxLayout;
  texts->addWidget(membership_);
  texts->addWidget(verdict_);
  top->addLayout(texts, 1);
  top->addWidget(previous_);
  top->addWidget(next_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(entryChoice_);
  layout->addWidget(values_, 1);
  layout->addWidget(rowText_);
  layout->addWidget(buttons);
  // The analyzed layout starts wider (100 'x' widths, against 80) to fit its two extra columns;
  // both start 30 lines tall.
  resize(metrics.horizontalAdvance(QLatin1Char('x')) * (basisEventLayout_ ? 80 : 100), metrics.height() * 30);

  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(previous_, &QPushButton::clicked, this, [this] { step(false); });
  connect(next_, &QPushButton::clicked, this, [this] { step(true); });
  // The signals are connected before refresh, and refresh blocks the combo's signals, so filling
  // the combo does not call entryChosen.
  connect(entryChoice_, &QComboBox::currentIndexChanged, this, [this](int index) { entryChosen(index); });
  connect(values_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { rowClicked(item); });

  refresh();
  // stay is true, so this only reads the current position to enable the arrows; the event does not
  // move.
  const auto [hasPrevious, hasNext] = callback_.moveToEvent(true, true);
  previous_->setEnabled(hasPrevious);
  next_->setEnabled(hasNext);
}

CEventPropsDlg::~CEventPropsDlg() = default;

void CEventPropsDlg::showLevel(int level) {
  shownLevel_ = level;
  const ComPtr<ImageList> images = severityImageList();
  // level indexes the severity image list directly.
  image_->setPixmap(images->image(level).pixmap(kSeverityImagePixels, kSeverityImagePixels));
}

void CEventPropsDlg::refresh() {
  entries_.clear();
  callback_.resultEntries(entries_);
  // Without the blocker, clear and addItem would fire currentIndexChanged and redraw from a
  // half-built list.
  const QSignalBlocker quiet(entryChoice_);
  entryChoice_->clear();
  for (const ResultEntry& entry : entries_) entryChoice_->addItem(plainOneLine(entry.agentName));
  ResultEntry first;
  // With no entries, the callback's current result is used for the level and membership, and first
  // keeps its default verdict and ownership flag.
  if (entries_.empty()) {
    std::tie(first.membership, first.level) = callback_.currentResult();
  } else {
    entryChoice_->setCurrentIndex(0);
    first = entries_.front();
  }
  showLevel(first.level);
  membership_->setText(toQString(membershipText(first.membership)));

  // The event is loaded before the explanation, because explainEvent receives the same event and
  // column values.
  callback_.eventValues(event_, columnValues_, rawValues_);
  bool typical = false;
  explained_ = callback_.explainEvent(event_, columnValues_, explanation_, typical);
  explanation_.toPercentages(kShareTotal);
  showVerdict(first);
  // The comparison and impact columns only apply to the model's own result; other entries show
  // names and values only.
  showValueList(!first.modelsOwnResult);
}

void CEventPropsDlg::showVerdict(const ResultEntry& entry) {
  // For a model's own result at levels 0 to 2 with shares available, the verdict summarizes the
  // three largest shares. Otherwise the entry's own verdict text is shown.
  if (entry.modelsOwnResult && entry.level >= 0 && entry.level <= 2 && !explanation_.entries.empty()) {
    TopmostResult largestFirst = explanation_;
    // stable_sort keeps the explanation's order among equal shares, so ties are listed the same
    // way each time.
    std::stable_sort(largestFirst.entries.begin(), largestFirst.entries.end(),
                     [](const TopmostEntry& a, const TopmostEntry& b) { return a.share > b.share; });
    // Shares go back from parts of kShareTotal to fractions for the summary: 2500 becomes 0.25.
    for (TopmostEntry& e : largestFirst.entries) e.share /= static_cast<float>(kShareTotal);
    verdict_->setText(plainOneLine(largestFirst.summaryText(3, callback_.sequenceSettings().isTrivial, L",")));
    return;
  }
  verdict_->setText(plainOneLine(entry.verdictText));
}

void CEventPropsDlg::addSeparator() {
  auto* dots = new QTreeWidgetItem(values_);
  dots->setText(0, kNameDots);
  dots->setText(1, kValueDots);
  if (!basisEventLayout_) {
    dots->setText(2, kValueDots);
    dots->setText(3, kImpactDots);
  }
}

void CEventPropsDlg::showValueList(bool agentResult) {
  const SequenceSettings& sequence = callback_.sequenceSettings();
  const ModelStatistics& model = callback_.modelStatistics();
  const EventAccessor shown(event_, model, callback_.rawColumns());
  const std::int32_t eventRows = shown.rowCount();
  const std::int32_t columns = shown.columnCount();
  // A number of a continuous column reads as the results list shows it (shownModelNumber).
  std::vector<bool> modelNumbers(static_cast<std::size_t>(std::max(columns, 0)), false);
  for (std::size_t column = 0; column < modelNumbers.size() && column < model.size(); ++column)
    modelNumbers[column] = model[column].column && !model[column].column->isDiscrete();
  // A non-trivial sequence shows at least maxLength rows. With maxLength 5 and a 3-row event, rows
  // 4 and 5 show "<NULL>".
  const std::int32_t rows = sequence.isTrivial ? eventRows : std::max(sequence.maxLength, eventRows);
  const EventAccessor* compared =
      explained_ && &explained_->event() != &event_ ? explained_.get() : nullptr;
  const RawColumnSet* raw = callback_.rawColumns();
  const QString nullText = toQString(cluster_text::kNullValue);
  const QString notAvailable = toQString(cluster_text::kNotAvailable);

  values_->clear();
  for (std::int32_t r = 0; r < rows; ++r) {
    for (std::int32_t c = 0; c < columns; ++c) {
      auto* item = new QTreeWidgetItem(values_);
      const std::wstring& name = shown.columnName(c);
      item->setText(0, toQString(name));
      // Cells are flattened row by row, so row r and column c sit at r * columns + c.
      const auto at = static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c);
      item->setText(1, r < eventRows && at < columnValues_.size()
                           ? cellText(modelNumbers[static_cast<std::size_t>(c)] ? shownModelNumber(columnValues_[at])
                                                                                : columnValues_[at])
                           : nullText);
      // The basis layout and non-own results stop after the value column.
      if (basisEventLayout_ || agentResult) continue;
      if (compared)
        item->setText(2, r < compared->rowCount() ? cellText(compared->value(r, c)) : nullText);
      else
        item->setText(2, notAvailable);
      const auto share = explanation_.find(name, r);
      // A column without a share in this row shows "0.00%".
      item->setText(3, share != explanation_.entries.end() ? toQString(shareText(static_cast<std::int32_t>(share->share)))
                                                           : toQString(cluster_text::kZeroShare));
    }
    // Raw columns follow each row's model columns, indexed r * raw->size() + j in rawValues_.
    for (std::int32_t j = 0; raw && j < raw->size(); ++j) {
      auto* item = new QTreeWidgetItem(values_);
      item->setText(0, toQString(raw->column(j).name));
      const auto at = static_cast<std::size_t>(r) * static_cast<std::size_t>(raw->size()) + static_cast<std::size_t>(j);
      if (r < eventRows && at < rawValues_.size()) item->setText(1, cellText(rawValues_[at]));
      // Raw columns carry no share, so their impact reads "n/a".
      if (!basisEventLayout_ && !agentResult) item->setText(3, notAvailable);
    }
    // Separators go only between rows, never after the last one.
    if (r + 1 < rows) addSeparator();
  }
  fitValueColumns();
}

void CEventPropsDlg::fitValueColumns() {
  if (basisEventLayout_) return;  // its one value column takes the rest of the width
  const QFontMetrics metrics(values_->font());
  const int x = metrics.horizontalAdvance(QLatin1Char('x'));
  // With x = 7 and the widest text 300 pixels, 314 is clamped to the range 112 to 280, giving 280.
  for (const int column : {1, 2}) {
    int widest = 0;
    for (int i = 0; i < values_->topLevelItemCount(); ++i) {
      const QString text = values_->topLevelItem(i)->text(column);
      if (text != kValueDots) widest = std::max(widest, metrics.horizontalAdvance(plainOneLine(text)));
    }
    // The cell's own margins and the grid line take about two x widths.
    values_->setColumnWidth(column, std::clamp(widest + 2 * x, kValueColumnChars * x, kWidestValueColumnChars * x));
  }
}

// The arrows are updated from the move's answer, then the dialog reloads the new event.
void CEventPropsDlg::step(bool forward) {
  const auto [hasPrevious, hasNext] = callback_.moveToEvent(forward, false);
  previous_->setEnabled(hasPrevious);
  next_->setEnabled(hasNext);
  refresh();
}

void CEventPropsDlg::entryChosen(int index) {
  // An index of -1 (an empty combo) or one past entries_ is ignored.
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return;
  const ResultEntry& entry = entries_[static_cast<std::size_t>(index)];
  membership_->setText(toQString(membershipText(entry.membership)));
  // An unknown membership keeps the previous severity image instead of showing a level for it.
  if (entry.membership >= 0) showLevel(entry.level);
  showVerdict(entry);
  showValueList(!entry.modelsOwnResult);
}

void CEventPropsDlg::rowClicked(QTreeWidgetItem* item) {
  // Shows the clicked row's value column, cut to kLongestRowText characters, as one line.
  if (item) rowText_->setText(plainOneLine(item->text(1).left(kLongestRowText)));
}

}  // namespace orvane
