// TimePeriodController: the time window part of a page (training period, reporting period, a
// cluster's results). It adds one category of five items to the page's PropertyList, in this
// order: "Period Type" (firstId + 1), "Time column" (firstId), start (firstId + 2), end
// (firstId + 3) and last days (firstId + 4); refreshes them from a data source's columns and a
// stored period; switches them on and off as the period type changes; and reads them back.
//
// The period type is the index of the "Period Type" choice and equals TimePeriod's variety.
// Dates are shown and read in the process user locale. Where the time column is fixed (families
// of a built-in model type) its item is never enabled.
//
// Errors: ComError from the list (an id the page lacks, a date text that does not convert); a
// last-days text that is no whole number from 1 to 36500 is refused in the page's words under
// the item's label (page_numbers.h); a read that fails changes none of its outputs. GUI thread
// only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "analysis/base/date_time.h"
#include "analysis/base/time_period.h"
#include "analysis/datasource/field_descriptors.h"
#include "console/pages/common/abstract_controller.h"

namespace orvane {

class ModelFamilyConfig;
struct ClassificationSettings;

// A period as the page's items showed it; dates are null when not given.
struct PeriodSelection {
  std::int32_t timeColumnIndex = 0;
  std::int32_t periodType = 0;
  DateTime startDate;
  DateTime finishDate;
  std::int32_t nDays = 0;
};

// The labels of the category and of its start, end and last-days items.
struct PeriodLabels {
  std::wstring category;
  std::wstring from;
  std::wstring to;
  std::wstring lastDays;
};

inline constexpr const wchar_t* kNoDateFilterText = L"Do not filter by dates";
inline constexpr const wchar_t* kFixedTimeColumn = L"evtDateTime";

class TimePeriodController : public AbstractController {
 public:
  TimePeriodController(std::int32_t categoryId, std::int32_t firstId, bool timeColumnFixed);

  // Part of a page, never handed a control of its own.
  void Populate(const ComPtr<Dispatch>&) override {}
  // Reacts to the period type (enables the items it uses) and the time column: true for both.
  bool OnChoiceChanged(const ComPtr<Dispatch>& item) override;

  // Adds the category to the page's category set and fills it; selection, when given, takes the
  // place of the stored period.
  void AddPeriodCategory(Dispatch& categories, const FieldDescriptors& fields, const TimePeriod& period,
                         const std::wstring& timeColumn, const PeriodLabels& labels,
                         const PeriodSelection* selection = nullptr);
  // Refills the five items from the columns and the period. force treats a stored "no filter"
  // column as none even where the column is fixed.
  void RefreshPeriodProperties(Dispatch& categories, const FieldDescriptors& fields, const TimePeriod& period,
                               bool force, const PeriodSelection* selection = nullptr);
  // Reads the items back. The selection is written only for a period type other than 0.
  void ReadPeriod(Dispatch& categories, TimePeriod& period, std::wstring& timeColumn,
                  PeriodSelection* selection = nullptr) const;
  // Gives settings the training's date column when its own is empty or "no filter"; a family
  // without training dates has no such column, and settings get none.
  void ClearPeriodIfUnfiltered(ClassificationSettings& settings, ModelFamilyConfig& config) const;
  // False only for the "no filter" text, in any case.
  bool IsDateFilterColumn(const std::wstring& column) const;

  std::int32_t categoryId() const noexcept { return categoryId_; }
  std::int32_t timeColumnId() const noexcept { return timeColumnId_; }
  std::int32_t periodTypeId() const noexcept { return periodTypeId_; }
  std::int32_t fromId() const noexcept { return fromId_; }
  std::int32_t toId() const noexcept { return toId_; }
  std::int32_t lastDaysId() const noexcept { return lastDaysId_; }

 private:
  void enableForType(Dispatch& category, std::int32_t type) const;

  std::int32_t categoryId_;
  std::int32_t timeColumnId_;
  std::int32_t periodTypeId_;
  std::int32_t fromId_;
  std::int32_t toId_;
  std::int32_t lastDaysId_;
  std::wstring noFilterText_;
  bool timeColumnFixed_;
};

// The texts of the period types, by index.
inline constexpr const wchar_t* kPeriodTypeTexts[] = {L"Use All Data", L"From a specific date to a specific date",
                                                      L"Last X days"};

}  // namespace orvane
