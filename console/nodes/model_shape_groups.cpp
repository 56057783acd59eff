/*
 * Builds the two grouping nodes of a custom model. Each constructor hands PlainFamilyChildNode
 * three things: its display text, a fixed list of child nodes made for the same family, and its
 * own node-type id.
 */
#include "console/nodes/model_shape_groups.h"

#include "console/nodes/family_page_nodes.h"
#include "console/nodes/priors_list_nodes.h"
#include "console/pages/model_shape/model_shape_strings.h"

namespace orvane {
namespace {

// Node-type ids by which the console tells these two groups apart from other nodes.
constexpr Guid kAdvancedNodeType = guid("83DCEC48-BA12-4483-A574-EF01BE97E3B5");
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
