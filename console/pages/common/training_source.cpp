#include "console/pages/common/training_source.h"

#include "analysis/datasource/source_factory.h"
#include "console/pages/model_shape/model_shape_strings.h"
#include "console/shell/failure_rule.h"
#include "console/pages/common/property_access.h"
#include "platform/ui/console_interfaces.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {

bool trainingSourceOrWarning(ModelFamily& family, DataSourceDescription& description) {
  if (family.configuration().loadDataSourceFor(description, true).first) return true;
  userDialogs().showMessage(nullptr, MessageIcon::Warning, shapeText(kTextNoSourceCaption),
                            shapeText(kTextNoSourceMessage), Modality::Application);
  return false;
}

FieldDescriptors trainingSourceFields(ModelFamily& family) {
  DataSourceDescription description;
  if (!family.configuration().loadDataSource(description, true, false) || !isDataSourceAvailable(description))
    return {};
  return getDataSourceFields(description);
}

HRESULT sourcePageViewType(ModelFamily& family, const Guid& control, std::wstring& viewType, long& options) {
  const HRESULT hr = showFailureBox([&] {
    DataSourceDescription description;
    return trainingSourceOrWarning(family, description) ? S_OK : S_FALSE;
  });
  if (hr != S_OK) return S_FALSE;
  viewType = guidToBstr(control);
  options = MMC_VIEW_OPTIONS_CREATENEW;
  return S_OK;
}

}  // namespace orvane
