// Precedents: events that the analyst reclassified by hand, each with the membership given.
//
// A precedent is a compiled event plus the literal values it was made from (one value per row
// and model column, row after row). Its discrete values are dictionary indices; when the
// dictionaries change (a model is retrained, a classification extends them) recompile maps
// the literal values onto them again.
//
// PrecedentSet is ordered by CompiledEvent::compare, so no two precedents hold equal events.
// Thread rule: one thread at a time.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "analysis/engine/compiled_event.h"
#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/variant.h"

namespace orvane {

class ModelStatistics;

struct Precedent : CompiledEvent {
  // An event of the given width with no raw columns and no rows, and no literal values.
  Precedent(std::int32_t width, float membership_p, bool includeInTraining_p,
            double creationTime_p);

  float membership;
  bool includeInTraining;
  double creationTime;  // automation date
  std::vector<Variant> literalValues;
  // Set by the training run when a training event equals this precedent; not saved.
  mutable bool matched = false;
};

// Orders precedents by their events; transparent so a set can be searched with a plain event.
struct PrecedentLess {
  using is_transparent = void;
  bool operator()(const CompiledEvent& a, const CompiledEvent& b) const noexcept {
    return a.compare(b) < 0;
  }
};

class PrecedentSet {
 public:
  using Set = std::multiset<Precedent, PrecedentLess>;
  using const_iterator = Set::const_iterator;

  // Adds a precedent unless one with an equal event is present (the present one is kept).
  // Returns the precedent kept and whether it was added.
  std::pair<const_iterator, bool> insert(Precedent precedent);
  void erase(const_iterator at) { set_.erase(at); }
  void clear() noexcept { set_.clear(); }

  std::size_t size() const noexcept { return set_.size(); }
  bool empty() const noexcept { return set_.empty(); }
  const_iterator begin() const noexcept { return set_.begin(); }
  const_iterator end() const noexcept { return set_.end(); }

  // The precedent whose event equals event (CompiledEvent::compare == 0), or end().
  const_iterator find(const CompiledEvent& event) const;

  // Re-maps every precedent's discrete values to the dictionary indices of statistics: a
  // literal value the column's dictionary does not hold is added with the count 0 (and the
  // probability of an unseen value). Continuous values are left as they are. Returns true when
  // any dictionary grew. A precedent whose literal values do not cover its cells, or whose
  // width differs from the statistics' column count, throws std::runtime_error before anything
  // is changed.
  bool recompile(ModelStatistics& statistics);

 private:
  Set set_;
};

// An event's values with every discrete cell the dictionary index of its literal value
// (literals: one per cell, row after row, at least as many as the event has cells); continuous
// cells keep their values. A literal its column's dictionary lacks is added with the count 0
// (and the probability of an unseen value), and grew is set.
std::vector<float> discreteIndexedValues(const CompiledEvent& event, const std::vector<Variant>& literals,
                                         ModelStatistics& statistics, bool& grew);
// The same without changing the dictionaries: a literal a dictionary lacks takes the index it
// would be added at, its column's unseen literals in the order of their cells.
std::vector<float> discreteIndexedValues(const CompiledEvent& event, const std::vector<Variant>& literals,
                                         const ModelStatistics& statistics);

}  // namespace orvane
