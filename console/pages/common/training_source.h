// The training data source of a family as the shaping pages need it: found, or a warning that
// sends the user to the "Data Sources" node. GUI thread only.
#pragma once

#include <string>

#include "analysis/datasource/data_source_description.h"
#include "analysis/datasource/field_descriptors.h"
#include "analysis/store/model_tree.h"
#include "platform/com/guid.h"
#include "platform/oleaut/hresult.h"

namespace orvane {

// True with description filled when the family has a training source (its training-only entry,
// else the shared one). Otherwise shows the task-modal warning "The Data Source for the Model is
// not defined" and answers false. Errors reading the family's configuration pass.
bool trainingSourceOrWarning(ModelFamily& family, DataSourceDescription& description);

// The columns of the family's training source; none when it has none or it cannot be reached.
FieldDescriptors trainingSourceFields(ModelFamily& family);

// For a node's GetResultViewType: the class id of control and S_OK when the family has a
// training source; the warning and S_FALSE (the console's default list) without one, or when
// the configuration cannot be read (that failure is shown too). Throws nothing.
HRESULT sourcePageViewType(ModelFamily& family, const Guid& control, std::wstring& viewType, long& options);

}  // namespace orvane
