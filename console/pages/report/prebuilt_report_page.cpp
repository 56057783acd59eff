/*
 * Page controller that combines three parts on one splitter control: a data-source part, an
 * optional classification-results part for the family's first model, and an optional mail part.
 * Populate fills the data-source part first. It then checks the cluster and either sets up the
 * results view or shows a title saying why there are none. After that it adds the mail category
 * and installs observers that point back here. Property callbacks go to a part by the item's id
 * range. Data-source changes that may alter the saved source make the results part refresh its
 * period. The table structure is shown whenever no results are.
 */
#include "console/pages/report/prebuilt_report_page.h"

#include "analysis/store/model_tree.h"
#include "console/pages/baseline/data_and_analysis_routing.h"
#include "console/pages/common/module_strings.h"
#include "console/pages/common/page_items.h"
#include "console/pages/results/results_strings.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/utf8.h"

namespace orvane {

ClassifResultsControllerDS::ClassifResultsControllerDS(ModelFamily& family, ClassificationPtr report,
                                                       std::shared_ptr<DataSourceController> dataSource,
                                                       ReportMailPart mail, ClassifResultsServices services)
    : dataSource_(std::move(dataSource)), mail_(std::move(mail)) {
  // Every later method dereferences dataSource_ without a check, so its absence is refused here.
  if (!dataSource_) throw std::invalid_argument("a prebuilt report page needs its data-source part");
  // An empty family never gets a results part; its lower title explains why.
  if (family.isEmpty())
    noResultsTitle_ = results_text::kNoClusterTitle;
  else
    results_ = std::make_shared<ClassifResultsController>(std::move(report), *family.modelsBegin(), std::move(services));
}

// Ids below kFirstResultsId belong to the data source, those from kFirstResultsId to below
// kFirstMailId to the results part, and the rest to the mail part.
ClassifResultsControllerDS::Part ClassifResultsControllerDS::partOf(Dispatch& item) {
  const std::int32_t id = uniqueIdOf(item);
  if (id < kFirstResultsId) return Part::DataSource;
  return id < kFirstMailId ? Part::Results : Part::Mail;
}

void ClassifResultsControllerDS::checkCluster() {
  if (!results_) return;
  try {
    // Everything the results part reads of its cluster before it adds a category.
    results_->model()->canClassify();
    results_->LoadModelColumns();
  } catch (const std::exception& error) {
    noResultsTitle_ = results_text::kUnreadableClusterTitle + results_->model()->displayName() + L": " +
                      fromUtf8(error.what());
    results_.reset();
  }
}

void ClassifResultsControllerDS::Populate(const ComPtr<Dispatch>& control) {
  // A null control is refused with E_POINTER before any part is touched.
  if (!control) throw ComError(E_POINTER);
  dataSource_->Populate(control);
  checkCluster();
  if (results_) {
    results_->SetUpView(*control);
    // The upper title joins the report-settings title with the cluster's shown name.
    putProperty(*dispatchOf(getProperty(*control, L"upperDecorator")), L"titleText",
                Variant(results_text::kReportSettingsTitle + std::wstring(L": ") + shownClusterName(*results_->model())));
  } else {
    // noResultsTitle_ is always set here, by the constructor or by checkCluster.
    putProperty(*dispatchOf(getProperty(*control, L"lowerDecorator")), L"titleText", Variant(noResultsTitle_));
  }
  if (mail_.addCategory) mail_.addCategory(control);
  // splitter_ is set only here, so SetUpStructureView does nothing before Populate.
  splitter_ = control;
  const ComPtr<Dispatch> list = dispatchOf(getProperty(*control, L"upperControl"));
  putProperty(*list, L"observer", Variant::fromDispatch(ComPtr<Unknown>(CreatePropListObserver())));
  // The observer holds a weak pointer, so it does not keep this controller alive; shared_from_this
  // requires the controller to be owned by a shared_ptr already.
  std::weak_ptr<SplitDecoratorCallback> self = std::static_pointer_cast<ClassifResultsControllerDS>(shared_from_this());
  putProperty(*control, L"callbacks", Variant::fromDispatch(ComPtr<Unknown>(createSplitDecoratorObserver(self))));
  showStructureUnlessResults();
}

void ClassifResultsControllerDS::SetUpStructureView() {
  if (splitter_) dataSource_->SetupTableStructureView(*splitter_, kStrNumberWidth);
}

void ClassifResultsControllerDS::showStructureUnlessResults() {
  // While results are shown they stay, and the structure view is not set up.
  if (hasResults()) return;
  SetUpStructureView();
  dataSource_->ShowTableStructure();
}

// Every data-source callback passes through here, so the structure view is settled before the part
// acts.
DataSourceController& ClassifResultsControllerDS::dataSource() {
  // Results shown stay shown, with their own columns and title: a change of the source is
  // saved and takes effect at the next Analyze.
  if (hasResults())
    dataSource_->DetachStructureView();
  else
    SetUpStructureView();
  return *dataSource_;
}

void ClassifResultsControllerDS::ShowResults() {
  if (hasResults())
    results_->ShowResults();
  else
    showStructureUnlessResults();
}

void ClassifResultsControllerDS::ReleaseResults() {
  // Only the results part holds results to release.
  if (results_) results_->ReleaseResults();
}

bool ClassifResultsControllerDS::OnStringChanged(const ComPtr<Dispatch>& item) {
  switch (partOf(*item)) {
    case Part::DataSource:
      return dataSource().OnStringChanged(item);
    case Part::Results:
      // Without a results part, results ids are not handled.
      return results_ && results_->OnStringChanged(item);
    default:
      // Mail ids are handled only when a mail controller was given.
      return mail_.controller && mail_.controller->OnStringChanged(item);
  }
}

bool ClassifResultsControllerDS::OnBoolChanged(const ComPtr<Dispatch>& item) {
  // Bool items outside the data-source range go to the results part only, never to the mail part.
  if (partOf(*item) != Part::DataSource) return results_ && results_->OnBoolChanged(item);
  const bool handled = dataSource().OnBoolChanged(item);
  // The period is refreshed only for flags whose change may save the source.
  if (results_ && flagMaySaveSource(uniqueIdOf(*item))) results_->RefreshPeriodForSource();
  return handled;
}

bool ClassifResultsControllerDS::OnChoiceChanged(const ComPtr<Dispatch>& item) {
  if (partOf(*item) != Part::DataSource) return results_ && results_->OnChoiceChanged(item);
  const bool handled = dataSource().OnChoiceChanged(item);
  if (results_ && choiceMaySaveSource(uniqueIdOf(*item))) results_->RefreshPeriodForSource();
  return handled;
}

bool ClassifResultsControllerDS::OnCategoryChanged(const ComPtr<Dispatch>& category) {
  // Only categories in the mail id range reach the mail controller; everything else returns false.
  return partOf(*category) == Part::Mail && mail_.controller && mail_.controller->OnCategoryChanged(category);
}

Variant ClassifResultsControllerDS::OnDropdownRequest(const ComPtr<Dispatch>& item) {
  // Drop-down lists come only from the data-source part, whatever the item's id.
  return dataSource().OnDropdownRequest(item);
}

bool ClassifResultsControllerDS::OnPathChanged(const ComPtr<Dispatch>& item) {
  // The data-source part takes the new path before the results part refreshes from it.
  const bool handled = dataSource().OnPathChanged(item);
  if (results_) {
    // The report settings appear once the report has a source, and its period follows it.
    results_->RefillPageIfNeeded();
    results_->RefreshPeriodForSource();
  }
  // A new path can change the table structure, which is shown again unless results are shown.
  showStructureUnlessResults();
  return handled;
}

void ClassifResultsControllerDS::onButtonClicked(std::int32_t buttonCode, bool upperPane) {
  // Button clicks are ignored without a results part.
  if (results_) results_->onButtonClicked(buttonCode, upperPane);
}

void ClassifResultsControllerDS::onClick(std::wstring& out, const std::wstring& in, std::int32_t propertyId) {
  // out starts as a copy of in, so without a results part the click text passes through unchanged.
  out = in;
  if (results_) results_->onClick(out, in, propertyId);
}

}  // namespace orvane
