// ClassifResultsControllerDS: the page of a prebuilt report, everything about the report on one
// RichSplitter: its data source (ids below 1000, the report's DataSourceController), its
// settings and results for the family's first cluster (1000 to 2999, an embedded
// ClassifResultsController) and its mail-out (3000 and above). Each change goes to the part
// whose id it is; the lower pane shows the source's columns until the report has results.
//
// The page names the cluster it analyses. A family without a cluster, or whose first cluster
// cannot be read (its files gone), gets the data-source and mail parts only and a lower-pane
// title saying why no results are available.
//
// Owned by a shared pointer (the observers it hands out hold weak references). The family and
// the report must outlive it. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "console/pages/results/classif_results_controller.h"
#include "console/pages/data_source/data_source_controller.h"

namespace orvane {

// The mail-out part of a report page: the controller of its category (3000) and items (from
// 3001), and what adds them to the page's list, after every other category.
struct ReportMailPart {
  std::shared_ptr<AbstractController> controller;
  std::function<void(const ComPtr<Dispatch>& splitter)> addCategory;
};

class ClassifResultsControllerDS final : public AbstractController,
                                         public SplitDecoratorCallback,
                                         public DataFilterPopupHandler {
 public:
  static constexpr std::int32_t kFirstResultsId = 1000;
  static constexpr std::int32_t kFirstMailId = 3000;

  ClassifResultsControllerDS(ModelFamily& family, ClassificationPtr report,
                             std::shared_ptr<DataSourceController> dataSource, ReportMailPart mail,
                             ClassifResultsServices services);

  // control: the created RichSplitter.
  void Populate(const ComPtr<Dispatch>& control) override;
  // The report's results when it has them, else the source's columns.
  void ShowResults();
  // Drops the shown results (the page is hidden, or the report is renamed or deleted).
  void ReleaseResults();
  // The lower pane's list gets the source structure's columns again.
  void SetUpStructureView();

  bool OnCategoryChanged(const ComPtr<Dispatch>& category) override;
  bool OnChoiceChanged(const ComPtr<Dispatch>& item) override;
  bool OnBoolChanged(const ComPtr<Dispatch>& item) override;
  bool OnPathChanged(const ComPtr<Dispatch>& item) override;
  bool OnStringChanged(const ComPtr<Dispatch>& item) override;
  Variant OnDropdownRequest(const ComPtr<Dispatch>& item) override;
  void onButtonClicked(std::int32_t buttonCode, bool upperPane) override;
  void onClick(std::wstring& out, const std::wstring& in, std::int32_t propertyId) override;

  // The results part; null when the family has no usable cluster.
  const std::shared_ptr<ClassifResultsController>& results() const noexcept { return results_; }

 private:
  enum class Part { DataSource, Results, Mail };
  static Part partOf(Dispatch& item);
  // The data-source controller, its list's columns set up for the source structure first;
  // while the report's results are shown, kept from the list.
  DataSourceController& dataSource();
  bool hasResults() const { return results_ && results_->HasResults(); }
  void showStructureUnlessResults();
  // Drops the results part, saying why, when its cluster cannot be read.
  void checkCluster();

  std::shared_ptr<DataSourceController> dataSource_;
  std::shared_ptr<ClassifResultsController> results_;
  ReportMailPart mail_;
  ComPtr<Dispatch> splitter_;
  std::wstring noResultsTitle_;
};

}  // namespace orvane
