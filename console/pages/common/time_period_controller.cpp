/*
 * Shows a time period as one PropertyList category of five items with consecutive ids, and reads
 * it back into a TimePeriod, a time column and optionally a PeriodSelection. AddPeriodCategory
 * creates the items, then RefreshPeriodProperties fills them from the stored period or a
 * selection. OnChoiceChanged keeps the items' enabled states in step with the period type.
 * ReadPeriod reads every item before it writes any output.
 */
#include "console/pages/common/time_period_controller.h"

#include <limits>
#include <stdexcept>
#include <vector>

#include "analysis/store/family_config.h"
#include "analysis/store/family_settings.h"
#include "console/pages/common/page_items.h"
#include "console/pages/common/page_numbers.h"
#include "console/pages/common/period_defaults.h"
#include "console/pages/common/property_access.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/text_case.h"

namespace orvane {
namespace {

DateTime defaultStart() { return DateTime(defaultPeriodDate(true)); }

std::wstring dateText(const DateTime& date) { return toText(date.toVariant(), LOCALE_USER_DEFAULT); }

// An empty text gives a null DateTime rather than a conversion error; any other text is parsed in
// the user's locale, the same locale dateText writes in.
DateTime dateOfText(const std::wstring& text) {
  if (text.empty()) return DateTime();
  return DateTime(changeType(Variant(text), VT_DATE, LOCALE_USER_DEFAULT));
}

void setText(Dispatch& item, const std::wstring& text) { putProperty(item, L"value", Variant(text)); }

// The most days back a period reaches: a hundred years, well within the dates the system
// stores and compares.
constexpr std::int32_t kMostLastDays = 36500;

// The last-days item's number, refused in the page's words under the item's own label.
std::int32_t lastDaysOf(Dispatch& category, std::int32_t id) {
  // Both the number and the refusal's caption come from the item itself, so the message names the
  // label the user sees; a value outside 1 to 36500 raises ComError E_INVALIDARG.
  const ComPtr<Dispatch> item = findStringItem(category, id);
  return readWholeNumber(toText(getProperty(*item, L"value")), toText(getProperty(*item, L"name")), 1, kMostLastDays);
}

}  // namespace

// Ids run on from firstId: with firstId 20, the column is 20, the type 21, from 22, to 23 and the
// day count 24, so the page must leave all five ids free.
TimePeriodController::TimePeriodController(std::int32_t categoryId, std::int32_t firstId, bool timeColumnFixed)
    : categoryId_(categoryId),
      timeColumnId_(firstId),
      periodTypeId_(firstId + 1),
      fromId_(firstId + 2),
      toId_(firstId + 3),
      lastDaysId_(firstId + 4),
      noFilterText_(kNoDateFilterText),
      timeColumnFixed_(timeColumnFixed) {}

void TimePeriodController::AddPeriodCategory(Dispatch& categories, const FieldDescriptors& fields,
                                             const TimePeriod& period, const std::wstring& timeColumn,
                                             const PeriodLabels& labels, const PeriodSelection* selection) {
  ComPtr<Dispatch> category = addCategory(categories, categoryId_, labels.category);
  addChoiceItem(*category, periodTypeId_, L"Period Type",
                {std::begin(kPeriodTypeTexts), std::end(kPeriodTypeTexts)}, 0);
  // Starts with only the given column; the refresh below replaces its choices from fields.
  ComPtr<Dispatch> column = addChoiceItem(*category, timeColumnId_, L"Time column", {timeColumn}, 0);
  // A fixed time column is shown but cannot be changed.
  putProperty(*column, L"enabled", Variant::fromBool(!timeColumnFixed_));
  for (auto [id, label] : {std::pair{fromId_, &labels.from}, std::pair{toId_, &labels.to}}) {
    ComPtr<Dispatch> date = addStringItem(*category, id, *label, L"");
    putProperty(*date, L"isDateTime", Variant::fromBool(true));
  }
  addIntegerItem(*category, lastDaysId_, labels.lastDays, L"");
  RefreshPeriodProperties(categories, fields, period, false, selection);
}

void TimePeriodController::RefreshPeriodProperties(Dispatch& categories, const FieldDescriptors& fields,
                                                   const TimePeriod& period, bool force,
                                                   const PeriodSelection* selection) {
  ComPtr<Dispatch> category = findCategory(categories, categoryId_);
  ComPtr<Dispatch> column = findChoiceItem(*category, timeColumnId_);
  std::wstring current = PropCategoryRef(category)[timeColumnId_].getText();
  // The no-filter text is not a column to match. Cleared, it makes the loop pick the first
  // date-time field, except when the column is fixed and the refresh is not forced.
  if ((!timeColumnFixed_ || force) && !IsDateFilterColumn(current)) current.clear();

  std::vector<std::wstring> columns;
  std::int32_t selected = 0;
  bool matched = false;
  for (const FieldDescriptor& field : fields) {
    // Only the first match is selected. With fields Id (integer), Opened (date) and Closed (date)
    // and no current column, selected is 1. With no match, selected stays 0.
    if (!matched && (current.empty() ? isDateTimeFieldType(field.type.adoType) : equalNoCase(field.name, current))) {
      selected = static_cast<std::int32_t>(columns.size());
      matched = true;
    }
    columns.push_back(field.name);
  }
  // A fixed column with no fields still offers its fixed name, and a free column with none offers
  // the current text, so the choice list always has at least one entry.
  if (fields.empty() && timeColumnFixed_) columns.push_back(kFixedTimeColumn);
  if (!timeColumnFixed_ && columns.empty()) columns.push_back(current);

  // A selection stands for the stored period, its type included, so the items' states follow
  // the type the page shows.
  const std::int32_t type = selection ? selection->periodType : period.variety();
  const bool hasPeriod = type != TimePeriod::kAllData;

  putProperty(*findChoiceItem(*category, periodTypeId_), L"value", Variant(type));
  setChoices(*column, columns, selected);

  std::wstring start, finish;
  // Without a selection, and with the all-data type, both dates stay empty.
  if (selection) {
    start = dateText(selection->startDate.isNull() ? defaultStart() : selection->startDate);
    // An open end shows now: the default start there would be saved back as the end date.
    finish = dateText(selection->finishDate.isNull() ? DateTime::now(true) : selection->finishDate);
  } else if (hasPeriod) {
    const DateTime from = period.startDate();
    const DateTime to = period.finishDate();
    start = dateText(from.isNull() ? defaultStart() : from);
    finish = dateText(to.isNull() ? DateTime::now(true) : to);
  }
  setText(*findStringItem(*category, fromId_), start);
  setText(*findStringItem(*category, toId_), finish);

  // The days fall back to the default "100" unless a selection or a stored last-days period gives
  // a count of its own.
  std::wstring days = defaultLastDaysText();
  if (selection) days = toText(Variant(selection->nDays));
  else if (hasPeriod && !period.isEmpty() && period.variety() == TimePeriod::kLastDays)
    days = toText(Variant(period.nDays()));
  setText(*findStringItem(*category, lastDaysId_), days);

  enableForType(*category, type);
}

void TimePeriodController::ReadPeriod(Dispatch& categories, TimePeriod& period, std::wstring& timeColumn,
                                      PeriodSelection* selection) const {
  const ComPtr<Dispatch> category = findCategory(categories, categoryId_);
  const PropCategoryRef items(category);
  // For the choice item, getInteger returns the selected index, which is compared directly with
  // the TimePeriod type constants.
  const std::int32_t type = items[periodTypeId_].getInteger();
  std::wstring readColumn = items[timeColumnId_].getText();

  TimePeriod read;
  PeriodSelection chosen;
  // For the all-data type, read stays a default TimePeriod and the selection is left as it was.
  if (type != TimePeriod::kAllData) {
    if (type == TimePeriod::kFixedDates) {
      chosen.startDate = dateOfText(items[fromId_].getText());
      chosen.finishDate = dateOfText(items[toId_].getText());
      read.setDates(chosen.startDate, chosen.finishDate);
    } else {
      read.setLastDays(lastDaysOf(*category, lastDaysId_));
    }
    if (selection) {
      chosen.timeColumnIndex = items[timeColumnId_].getInteger();
      chosen.periodType = type;
      chosen.nDays = lastDaysOf(*category, lastDaysId_);
    }
  }
  // Nothing is written until everything has been read.
  period = read;
  timeColumn = std::move(readColumn);
  // The selection is overwritten only when a period was chosen, so a switch to all data keeps the
  // previous dates and days.
  if (selection && type != TimePeriod::kAllData) *selection = chosen;
}

bool TimePeriodController::OnChoiceChanged(const ComPtr<Dispatch>& item) {
  const std::int32_t id = uniqueIdOf(*item);
  // A change of time column needs nothing switched here, but it still counts as handled.
  if (id == timeColumnId_) return true;
  if (id != periodTypeId_) return false;
  const std::int32_t type = toInt32(getProperty(*item, L"value"));
  ComPtr<Dispatch> category = dispatchOf(getProperty(*item, L"parent"));
  if (!category) throw ComError(E_POINTER);
  enableForType(*category, type);
  return true;
}

void TimePeriodController::enableForType(Dispatch& category, std::int32_t type) const {
  // The column is enabled only when it is free and a period is chosen, the two dates only for
  // fixed dates, and the day count only for last days.
  enableChoiceProperty(category, timeColumnId_, !timeColumnFixed_ && type != TimePeriod::kAllData);
  enableStringProperty(category, fromId_, type == TimePeriod::kFixedDates);
  enableStringProperty(category, toId_, type == TimePeriod::kFixedDates);
  enableStringProperty(category, lastDaysId_, type == TimePeriod::kLastDays);
}

void TimePeriodController::ClearPeriodIfUnfiltered(ClassificationSettings& settings, ModelFamilyConfig& config) const {
  // Keeps a settings column that filters by date; otherwise the column is replaced by the one
  // stored with the family's training dates.
  if (!settings.timeColumn.empty() && IsDateFilterColumn(settings.timeColumn)) return;
  TimePeriod trainingPeriod;  // read alongside the column, not wanted here
  std::wstring trainingColumn;  // none when the family has no training dates
  config.loadStoredTrainingDates(trainingPeriod, trainingColumn);
  settings.timeColumn = std::move(trainingColumn);
}

bool TimePeriodController::IsDateFilterColumn(const std::wstring& column) const {
  return !equalNoCase(column, noFilterText_);
}

}  // namespace orvane
