/*
 * Two fixed tree nodes that group a model family's pages. The advanced-training group holds
 * structure, data-settings and training nodes, and the priors group holds precedents and rules
 * nodes. Each node builds every child over the same family and passes its caption, its children
 * and its own node type identifier to PlainFamilyChildNode.
 */
#include "console/pages/model_shape_groups.h"

#include "console/pages/algorithm_page.h"
#include "console/pages/data_compiler_page.h"
#include "console/pages/data_structure_page.h"
#include "console/pages/model_shape_strings.h"
#include "console/pages/precedents_list.h"
#include "console/pages/rules_list.h"

namespace orvane {
namespace {

// Node type identifier of the advanced-training group, passed on as its type.
constexpr Guid kAdvancedNodeType = guid("83DCEC48-BA12-4483-A574-EF01BE97E3B5");
// Node type identifier of the priors group.
constexpr Guid kPriorsNodeType = guid("8EBED4AB-CAAF-46C9-8834-2EC9AE937D3C");

}  // namespace

AdvancedTrainingGroup::AdvancedTrainingGroup(const ModelFamilyPtr& family)
    : PlainFamilyChildNode(shapeText(kTextAdvanced),
                           {std::make_shared<ModelStructureNode>(family), std::make_shared<DataSettingsNode>(family),
                            std::make_shared<TrainingNode>(family)},
                           kAdvancedNodeType) {}

RefinedClassificationNode::RefinedClassificationNode(const ModelFamilyPtr& family)
    : PlainFamilyChildNode(shapeText(kTextPriors),
                           {std::make_shared<PrecedentsNode>(family), std::make_shared<RulesNode>(family)},
                           kPriorsNodeType) {}

}  // namespace orvane
