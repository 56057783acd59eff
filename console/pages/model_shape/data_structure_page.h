// The "Data Structure" page of a custom model: which columns of the training source become
// model columns, with which data type, weight and string-comparison settings.
// Its node is ModelStructureNode under "Advanced" (console/nodes/family_page_nodes.h); its view
// is a RichSplitter with a PropertyList above (one check-box category of 13 items per source
// column) and a DotfieldView list below (the included columns and a summary of their settings,
// ModelStructureCallback).
// ModelStructureController rewrites the family's ModelColumns from the list after every
// accepted change, each column's sigmaPower following the Data Compiler's coefficients.
//
// Weights are percent texts from 0 to 10000 (saved divided by 100), the string coefficients and
// substring weights numbers from 0 to 1, the length a whole number from 1 to 1048576, all in the
// fixed locale (page_numbers.h); a refused text leaves the model as it was, and after a refused
// or failed save the page shows the saved values again. A stored type the
// data-type list lacks shows as an entry of its own and is saved back unchanged. A model column
// the source no longer has is named in a warning when the page is filled: the next change
// drops it. GUI thread only.
#pragma once

#include <memory>

#include "analysis/store/model_tree.h"
#include "console/pages/common/settings_page_controller.h"

namespace orvane {

class ModelStructureController : public SettingsPageController, public SplitDecoratorCallback {
 public:
  // The items of source column i have the ids 13 × i + offset; its category has id 13 × i.
  static constexpr std::int32_t kIdsPerColumn = 13;
  static constexpr std::int32_t kDummyOffset = 0;
  static constexpr std::int32_t kDataTypeOffset = 1;
  static constexpr std::int32_t kWeightOffset = 2;
  static constexpr std::int32_t kDelimitersOffset = 3;
  static constexpr std::int32_t kSortPartsOffset = 4;
  static constexpr std::int32_t kCaseSensitiveOffset = 5;
  static constexpr std::int32_t kMaxLengthOffset = 6;
  static constexpr std::int32_t kWholeOrderedOffset = 7;
  static constexpr std::int32_t kWholeUnorderedOffset = 8;
  static constexpr std::int32_t kOrderedCoefficientOffset = 9;
  static constexpr std::int32_t kOrderedWeightOffset = 10;
  static constexpr std::int32_t kUnorderedCoefficientOffset = 11;
  static constexpr std::int32_t kUnorderedWeightOffset = 12;
  // The data-type entry of "text (string)".
  static constexpr std::int32_t kStringTypeIndex = 5;

  explicit ModelStructureController(ModelFamilyPtr family) : family_(std::move(family)) {}

  // control: the RichSplitter.
  void Populate(const ComPtr<Dispatch>& control) override;
  // Including or excluding a column (true).
  bool OnCategoryChanged(const ComPtr<Dispatch>& category) override;
  // A data type switches the string settings (true).
  bool OnChoiceChanged(const ComPtr<Dispatch>& item) override;
  bool OnBoolChanged(const ComPtr<Dispatch>& item) override;
  bool OnStringChanged(const ComPtr<Dispatch>& item) override;
  // The pane's "Check All" button: checks every column, the next press unchecks every one.
  void onButtonClicked(std::int32_t buttonCode, bool upperPane) override;

  const ComPtr<Dispatch>& columnView() const noexcept { return columnView_; }

 private:
  void fill(Dispatch& categories) override;
  void write(Dispatch& categories) override;
  void afterRestore(Dispatch& categories) override;
  void include(Dispatch& category, bool included, bool refresh);
  void saveAndShow();
  void refreshColumnView();

  ModelFamilyPtr family_;
  ComPtr<Dispatch> columnView_;
  bool nextCheckAll_ = true;
};

}  // namespace orvane
