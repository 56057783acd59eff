/*
 * Brings the data source, scheduling and analysis controllers together on one split page. Populate
 * fills the data source, keeps the splitter, hooks the observers and title, and then lets
 * scheduling and analysis add their parts in that order. The router is given a callback that shows
 * the table structure, which does nothing until Populate has stored the splitter. The first button
 * press while source columns are shown replaces them with the results table.
 */
#include "console/pages/baseline/data_and_analysis_controller.h"

#include <QWidget>

#include "console/pages/common/module_strings.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/ui/control.h"

namespace orvane {

// The router is built from the dereferenced controllers, so all three pointers must be non-null.
DataAndAnalysisController::DataAndAnalysisController(std::shared_ptr<DataSourceController> dataSource,
                                                     std::shared_ptr<SchedulingController> scheduling,
                                                     std::shared_ptr<AnalysisConfigurationController> analysis)
    : dataSource_(std::move(dataSource)),
      scheduling_(std::move(scheduling)),
      analysis_(std::move(analysis)),
      router_(
          *dataSource_,
          [this] {
            // Before Populate stores the splitter, the callback has nothing to draw on.
            if (!splitter_) return;
            dataSource_->SetupTableStructureView(*splitter_, kStrNumberWidth);
            dataSource_->ShowTableStructure();
          },
          *scheduling_, *scheduling_, *analysis_) {}

void DataAndAnalysisController::Populate(const ComPtr<Dispatch>& control) {
  // A null control throws before any controller is touched.
  if (!control) throw ComError(E_POINTER);
  dataSource_->Populate(control);
  // Stored before the router is told the columns are filled, so its callback already finds the
  // splitter.
  splitter_ = control;
  router_.sourceColumnsFilled();
  const ComPtr<Dispatch> list = dispatchOf(getProperty(*control, L"upperControl"));
  putProperty(*list, L"observer", Variant::fromDispatch(CreatePropListObserver()));
  std::shared_ptr<SplitDecoratorCallback> self =
      std::static_pointer_cast<DataAndAnalysisController>(shared_from_this());
  putProperty(*control, L"callbacks", Variant::fromDispatch(createSplitDecoratorObserver(self)));
  putProperty(*dispatchOf(getProperty(*control, L"upperDecorator")), L"titleText",
              Variant(pageText(kStrTrainingSourceTitle)));
  scheduling_->PopulateSplitView(*control);
  analysis_->AttachToSplitter(*control);
}

void DataAndAnalysisController::onButtonClicked(std::int32_t buttonCode, bool upperPane) {
  // The results table is set up only if the splitter exists and the source columns are on show;
  // the click is forwarded in every case.
  if (splitter_ && router_.sourceColumnsShown()) {
    scheduling_->InitResultsTable(*splitter_);
    router_.resultsShown();
  }
  scheduling_->onButtonClicked(buttonCode, upperPane);
}

QWidget* DataAndAnalysisController::pageWindow() const {
  if (!splitter_) return nullptr;
  Control* control = controlOf(*splitter_);
  // Returns the top-level window of the splitter's widget, or null when the control or widget is
  // missing.
  return control && control->widget() ? control->widget()->window() : nullptr;
}

}  // namespace orvane
