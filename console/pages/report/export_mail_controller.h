// ExportMailController: the "Send report to E-Mail" category of a report's page. Its check box
// is whether the report mails each cluster's results after a classification; its one editable
// item the most rows a mail carries. The three addresses are shown read-only: they are the
// system's mail settings, edited only through the root's "Report Distribution Settings".
// Ids: category 3000, items 3000 to 3004. GUI thread only.
#pragma once

#include <cstdint>

#include "analysis/store/model_tree.h"
#include "console/pages/common/abstract_controller.h"

namespace orvane {

class ExportMailController final : public AbstractController {
 public:
  static constexpr std::int32_t kMailCategory = 3000;
  static constexpr std::int32_t kDummyItem = 3000;
  static constexpr std::int32_t kMailToItem = 3001;
  static constexpr std::int32_t kMailFromItem = 3002;
  static constexpr std::int32_t kMailSmtpItem = 3003;
  static constexpr std::int32_t kMaxRowsItem = 3004;

  ExportMailController(ClassificationPtr report, ModelFamilyPtr family);

  // The category is added by its owner's page.
  void Populate(const ComPtr<Dispatch>&) override {}
  // Adds the category, last on the page, to the splitter's upper property list.
  void AddMailCategory(Dispatch& splitter);
  void BuildMailCategory(Dispatch& categories);

  // The check box: the row limit follows it, and both are saved. True only for this category.
  bool OnCategoryChanged(const ComPtr<Dispatch>& category) override;
  // Saves for the items 3001 to 3004; false for any other.
  bool OnStringChanged(const ComPtr<Dispatch>& item) override;
  // Reads the check box and the row limit into the report's settings; a limit that is no whole
  // number from 0 (every event) up is refused in the page's words (page_numbers.h) and nothing
  // is saved.
  void SaveMailSettings();

 private:
  ClassificationPtr report_;
  ModelFamilyPtr family_;
  ComPtr<Dispatch> categories_;
};

}  // namespace orvane
