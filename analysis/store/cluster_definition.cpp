/*
 * Turns a cluster's column values into an equality filter and display text, and compares
 * definitions by their values. Clusterization finds columns by exact name and clusters by that
 * value comparison.
 */
#include "analysis/store/cluster_definition.h"

#include <algorithm>

#include "analysis/base/text_utilities.h"
#include "analysis/base/variant_compare.h"
#include "platform/oleaut/conversion.h"

namespace orvane {

EventFilterClausePtr SingleCluster::buildFilter() const {
  // An empty map gives null rather than an empty AND group.
  if (values.empty()) return nullptr;
  EventFilterClausePtr group = makeGroupingClause(kFilterAnd);
  auto* children = dynamic_cast<EventFilterGroupingBase*>(group.get());
  for (const auto& [column, value] : values) {
    FilterCondition condition;
    condition.isRawData = true;
    condition.offsetInSequence = 0;
    condition.columnName = column;
    condition.argument = value;
    children->add(makeConditionClause(kFilterEqual, std::move(condition)));
  }
  return group;
}

std::wstring SingleCluster::displayName(const std::wstring& fallback, int maxLength) const {
  if (values.empty()) return fallback;
  std::wstring text;
  for (const auto& [column, value] : values) {
    if (!text.empty()) text += L';';
    // Values use the US-English locale, so the text does not follow the user's settings. For
    // example, {Host:"srv", Port:80} with maxLength -1 gives "Host=srv;Port=80".
    const std::wstring valueText = value.isEmptyOrNull() ? std::wstring() : toText(value, kLocaleEnglishUS);
    text += column + L'=' + (maxLength < 0 ? valueText : truncateWithSuffix(valueText, maxLength, L"..."));
  }
  return text;
}

bool SingleCluster::equals(const SingleCluster& other) const {
  // Definitions of any other variety are never equal, even to themselves.
  return variety == 1 && other.variety == 1 && valuesEqual(other);
}

bool SingleCluster::valuesEqual(const SingleCluster& other) const {
  // The size check comes first, because three-iterator std::equal would otherwise read past the
  // end of the shorter map.
  if (values.size() != other.values.size()) return false;
  return std::equal(values.begin(), values.end(), other.values.begin(),
                    [](const auto& a, const auto& b) { return variantEquivalent(a.second, b.second); });
}

bool Clusterization::isClusterizationColumn(const std::wstring& name) const {
  return std::find(columnNames.begin(), columnNames.end(), name) != columnNames.end();
}

bool Clusterization::containsCluster(const SingleCluster& definition) const {
  // Null entries in clusters are skipped, not treated as a match.
  return std::any_of(clusters.begin(), clusters.end(),
                     [&](const SingleClusterPtr& c) { return c && c->equals(definition); });
}

}  // namespace orvane
