// The "Data Compiler" page of a custom model: single events or sequences of up to 16 events,
// how the events of a sequence are bounded in time and grouped, the kernel's sequence variety
// and the normalisation coefficients. Its node is DataSettingsNode under "Advanced"
// (console/nodes/family_page_nodes.h); DataCompilingController fills its PropertyList from the family's SequenceSettings,
// TrainingSettings and the training source's columns, and writes every accepted change into
// the SequenceSettings, the kernel fields of TrainingSettings and the sigmaPower of every model
// column at once.
//
// Choices stand for stored codes through code tables (code_choices.h): a code a list lacks is
// shown as an entry of its own and saved back unchanged while selected. Grouping and time
// columns are matched ignoring case; a stored time column the source lacks shows, and is saved,
// as "Do not restrict sequence length by date". The seconds between events are whole numbers from 0, the
// minimum at most the maximum, the row spread empty or a whole number from 0; anything else is
// refused (page_numbers.h) and the model stays as it was; after a refused or failed save the
// page shows the saved values again. With single events the grouping list and the time column
// are saved empty and the other sequence fields as they were stored. The kernel variety shows
// the stored code even for single events, whose kernel depends on it too. GUI thread only.
#pragma once

#include <memory>
#include <string>

#include "analysis/store/model_tree.h"
#include "console/pages/common/settings_page_controller.h"

namespace orvane {

class DataCompilingController : public SettingsPageController {
 public:
  static constexpr std::int32_t kSequenceCategory = 0;
  static constexpr std::int32_t kGroupingCategory = 1;
  static constexpr std::int32_t kKernelCategory = 2;
  static constexpr std::int32_t kAdvancedKernelCategory = 3;

  static constexpr std::int32_t kSequenceLengthId = 0;
  static constexpr std::int32_t kMinimumSecondsId = 1;
  static constexpr std::int32_t kMaximumSecondsId = 2;
  static constexpr std::int32_t kTimeColumnId = 3;
  static constexpr std::int32_t kGroupingPlaceholderId = 4;
  static constexpr std::int32_t kFirstGroupingId = 5;
  static constexpr std::int32_t kSecondGroupingId = 6;
  static constexpr std::int32_t kThirdGroupingId = 7;
  static constexpr std::int32_t kUseSortingId = 8;
  static constexpr std::int32_t kRowSpreadId = 9;
  static constexpr std::int32_t kKernelTypeId = 10;
  static constexpr std::int32_t kKernelVarietyId = 11;
  static constexpr std::int32_t kNumericPowerId = 12;
  static constexpr std::int32_t kDiscretePowerId = 13;

  static constexpr std::int32_t kLongestListedSequence = 16;

  explicit DataCompilingController(ModelFamilyPtr family) : family_(std::move(family)) {}

  // The sequence length switches the sequence items, the grouping category and the kernel
  // variety (true); every choice is saved.
  bool OnChoiceChanged(const ComPtr<Dispatch>& item) override;
  // The ordering facility switches the row spread (true); every change is saved.
  bool OnBoolChanged(const ComPtr<Dispatch>& item) override;
  bool OnStringChanged(const ComPtr<Dispatch>& item) override;

 private:
  void fill(Dispatch& categories) override;
  void write(Dispatch& categories) override;

  ModelFamilyPtr family_;
  // The index of "Do not restrict sequence length by date" in the time list, -1 when absent.
  std::int32_t noTimeColumnIndex_ = -1;
};

}  // namespace orvane
