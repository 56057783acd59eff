// The "Algorithm" page of a custom model: the learning algorithm (Principal Events or Fuzzy),
// the number of basis events (fixed, or chosen by the training run) and the iteration limit and
// precision of the fuzzy optimisation. Its node is TrainingNode under "Advanced"
// (console/nodes/family_page_nodes.h); AlgorithmCfgController fills its PropertyList and writes
// every accepted change into the family's TrainingSettings at once, keeping the fields other
// pages own.
//
// "Automatic" is a negative basis count (the training run then picks 15 to 40 basis events); a
// stored count of 0 or below shows as automatic and is saved back unchanged while it stays so.
// Turning it off proposes 40, the first count the run itself would try. An explicit count and
// the iteration count must be whole numbers of at least 1, the precision a number above 0;
// anything else is refused (page_numbers.h) and the model stays as it was. After a refused or
// failed save the page shows the saved values again. GUI thread only.
#pragma once

#include <memory>

#include "analysis/store/model_tree.h"
#include "console/pages/common/settings_page_controller.h"

namespace orvane {

class AlgorithmCfgController : public SettingsPageController {
 public:
  // Item ids of the page (categories 0 and 1 hold 0-2 and 3-4).
  static constexpr std::int32_t kSettingsCategory = 0;
  static constexpr std::int32_t kFuzzyCategory = 1;
  static constexpr std::int32_t kAlgorithmTypeId = 0;
  static constexpr std::int32_t kAutomaticBasisId = 1;
  static constexpr std::int32_t kBasisCountId = 2;
  static constexpr std::int32_t kIterationsId = 3;
  static constexpr std::int32_t kPrecisionId = 4;
  // What turning "automatic" off proposes.
  static constexpr std::int32_t kProposedBasisCount = 40;
  // What turning it on stores when the model held an explicit count.
  static constexpr std::int32_t kAutomaticBasisCount = -1;

  explicit AlgorithmCfgController(ModelFamilyPtr family) : family_(std::move(family)) {}

  bool OnChoiceChanged(const ComPtr<Dispatch>& item) override;
  // The automatic choice shows or hides the count (true); every change is saved.
  bool OnBoolChanged(const ComPtr<Dispatch>& item) override;
  bool OnStringChanged(const ComPtr<Dispatch>& item) override;

 private:
  void fill(Dispatch& categories) override;
  void write(Dispatch& categories) override;

  ModelFamilyPtr family_;
};

}  // namespace orvane
