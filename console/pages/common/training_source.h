// The columns of a family's training data source, as the pages that offer them need them. GUI
// thread only.
#pragma once

#include "analysis/datasource/field_descriptors.h"
#include "analysis/store/model_tree.h"

namespace orvane {

// The columns of the family's training source; none when it has none or it cannot be reached.
FieldDescriptors trainingSourceFields(ModelFamily& family);

}  // namespace orvane
