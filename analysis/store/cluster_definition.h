// How a model family is split into clusters: SingleCluster, the column values that select one
// cluster's events, and Clusterization, the family's record of the split (its columns, the
// defined clusters and the miscellaneous cluster's settings). The family configuration stores
// both (family_config.h).
//
// Value types held through shared pointers; one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/filter/event_filter_clause.h"
#include "platform/oleaut/variant.h"

namespace orvane {

class SingleCluster {
 public:
  // Kind of definition: 1, a definition by column values, is the only kind the system makes
  // (and the default here, so a new definition compares as one).
  std::int32_t variety = 1;
  // One value per column, ordered by column name (ordinal, case-sensitive).
  std::map<std::wstring, Variant> values;

  // An AND group of one "=" condition (raw data, offset 0) per pair in map order; null for an
  // empty map.
  EventFilterClausePtr buildFilter() const;
  // "col=value;col2=value2" in map order, each value's text (NULL gives "") cut to maxLength
  // with "..."; fallback for an empty map. maxLength < 0 means no limit.
  std::wstring displayName(const std::wstring& fallback, int maxLength) const;
  // Both of variety 1 and valuesEqual.
  bool equals(const SingleCluster& other) const;
  // The values position by position (names not compared) are equivalent under the library's
  // value ordering; definitions of different length are unequal.
  bool valuesEqual(const SingleCluster& other) const;
};

using SingleClusterPtr = std::shared_ptr<SingleCluster>;

// Null and empty definitions are both "no definition".
inline bool isEmptyDefinition(const SingleClusterPtr& d) { return !d || d->values.empty(); }

struct Clusterization {
  std::vector<std::wstring> columnNames;
  bool noMissedClusters = false;
  bool createMiscCluster = false;
  std::wstring miscClusterName;
  std::vector<SingleClusterPtr> clusters;

  // Exact comparison of the name.
  bool isClusterizationColumn(const std::wstring& name) const;
  // One of the clusters equals definition (SingleCluster::equals); false for a null one.
  bool containsCluster(const SingleCluster& definition) const;
};

}  // namespace orvane
