/*
 * Decides a page node's result view. The page gets its control class, unless the page reads a
 * training source and the family has none or its configuration cannot be read. In that case the
 * user is warned and the console shows its default list.
 */
#include "console/nodes/page_node.h"

#include "analysis/datasource/data_source_description.h"
#include "console/pages/model_shape/model_shape_strings.h"
#include "console/shell/failure_rule.h"
#include "platform/ui/console_interfaces.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {
namespace {

bool hasTrainingSourceOrWarns(ModelFamily& family) {
  DataSourceDescription description;
  // Only the first member of the returned pair is read, as the found-or-not answer; the filled
  // description is discarded.
  if (family.configuration().loadDataSourceFor(description, true).first) return true;
  userDialogs().showMessage(nullptr, MessageIcon::Warning, shapeText(kTextNoSourceCaption),
                            shapeText(kTextNoSourceMessage), Modality::Application);
  return false;
}

}  // namespace

HRESULT pageViewType(const Guid& viewClass, ModelFamily* sourceFamily, std::wstring& viewType, long& options) {
  if (sourceFamily) {
    const HRESULT hr = showFailureBox([&] { return hasTrainingSourceOrWarns(*sourceFamily) ? S_OK : S_FALSE; });
    // A missing source (S_FALSE) and any failure that showFailureBox reports both end as S_FALSE,
    // so the console falls back to its default list instead of failing the selection.
    if (hr != S_OK) return S_FALSE;
  }
  viewType = guidText(viewClass);
  options = MMC_VIEW_OPTIONS_CREATENEW;
  return S_OK;
}

}  // namespace orvane
