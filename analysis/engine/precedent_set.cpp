/*
 * Maps precedents' literal values onto dictionary indices and keeps the precedent set ordered by
 * those mapped values. indexedValues walks an event cell by cell and lets a callback choose each
 * discrete index; one overload adds missing literals to the dictionaries, the other only predicts
 * the index they would get. recompile checks every precedent, computes all new values, then moves
 * each node out, rewrites it and reinserts it.
 */
#include "analysis/engine/precedent_set.h"

#include <algorithm>
#include <stdexcept>

#include "analysis/engine/model_statistics.h"

namespace orvane {

namespace {

// The event's values with each discrete cell replaced by indexOf(column, literal).
template <typename IndexOf>
std::vector<float> indexedValues(const CompiledEvent& event, const std::vector<Variant>& literals,
                                 const ModelStatistics& statistics, IndexOf indexOf) {
  const std::int32_t width = event.width();
  std::vector<float> values(static_cast<std::size_t>(event.rowCount()) * static_cast<std::size_t>(width));
  for (std::int32_t r = 0; r < event.rowCount(); ++r) {
    const float* old = event.values(r);
    for (std::int32_t c = 0; c < width; ++c) {
      // Cells are row after row: with width 3, row 2 column 1 is cell 7, the same position in
      // literals; at() throws std::out_of_range when there are too few literals.
      const std::size_t cell = static_cast<std::size_t>(r) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(c);
      const ColumnStatistics& column = statistics[static_cast<std::size_t>(c)];
      values[cell] = column.column == nullptr || !column.column->isDiscrete()
                         ? old[c]
                         : indexAsValue(indexOf(static_cast<std::size_t>(c), literals.at(cell)));
    }
  }
  return values;
}

}  // namespace

std::vector<float> discreteIndexedValues(const CompiledEvent& event, const std::vector<Variant>& literals,
                                         ModelStatistics& statistics, bool& grew) {
  return indexedValues(event, literals, statistics, [&](std::size_t c, const Variant& literal) {
    ColumnStatistics& column = statistics[c];
    const auto known = column.dictionary.find(literal);
    if (known != column.dictionary.end()) return known->second.index;
    // A literal missing from the dictionary is added with the count 0, which also extends a plain
    // discrete column's probabilities.
    grew = true;
    return column.addUnseenValue(literal, 0);
  });
}

std::vector<float> discreteIndexedValues(const CompiledEvent& event, const std::vector<Variant>& literals,
                                         const ModelStatistics& statistics) {
  // Unseen literals are remembered per column for this one event only, so each call starts again
  // from dictionary.size().
  std::vector<std::vector<Variant>> unseen(statistics.size());
  return indexedValues(event, literals, statistics, [&](std::size_t c, const Variant& literal) {
    const ColumnStatistics& column = statistics[c];
    const auto known = column.dictionary.find(literal);
    if (known != column.dictionary.end()) return known->second.index;
    std::vector<Variant>& added = unseen[c];
    auto at = std::find(added.begin(), added.end(), literal);
    if (at == added.end()) at = added.insert(added.end(), literal);
    // Example: with 5 dictionary entries, a first unseen literal "x" gets 5, a next distinct "y"
    // gets 6, and "x" again gets 5.
    return column.dictionary.size() + static_cast<std::int32_t>(at - added.begin());
  });
}

Precedent::Precedent(std::int32_t width, float membership_p, bool includeInTraining_p,
                     double creationTime_p)
    : CompiledEvent(width, 0),
      membership(membership_p),
      includeInTraining(includeInTraining_p),
      creationTime(creationTime_p) {}

std::pair<PrecedentSet::const_iterator, bool> PrecedentSet::insert(Precedent precedent) {
  // Looking up first keeps the stored precedent when an equal event is present, although the
  // multiset itself would accept the duplicate.
  auto present = set_.find(precedent);
  if (present != set_.end()) return {present, false};
  return {set_.insert(std::move(precedent)), true};
}

PrecedentSet::const_iterator PrecedentSet::find(const CompiledEvent& event) const {
  return set_.find(event);
}

bool PrecedentSet::recompile(ModelStatistics& statistics) {
  for (const Precedent& p : set_) {
    if (static_cast<std::size_t>(p.width()) != statistics.size()) {
      throw std::runtime_error("Precedent does not match the model's columns");
    }
    const std::size_t cells =
        static_cast<std::size_t>(p.rowCount()) * static_cast<std::size_t>(p.width());
    if (p.literalValues.size() < cells) {
      throw std::runtime_error("Precedent has fewer literal values than values");
    }
  }
  // First the new values of every precedent (this may add dictionary entries and may throw),
  // then the set is rebuilt: the values are its keys, so the order follows the new indices.
  bool grew = false;
  std::vector<std::vector<float>> newValues;
  newValues.reserve(set_.size());
  for (const Precedent& p : set_) newValues.push_back(discreteIndexedValues(p, p.literalValues, statistics, grew));
  Set remapped;
  // Nodes are extracted from begin() in the order the loop above filled newValues, so newValues[k]
  // belongs to the node in hand.
  std::size_t k = 0;
  while (!set_.empty()) {
    auto node = set_.extract(set_.begin());
    // An extracted node's value may be modified, which is not allowed while it sits in the set,
    // since its values are the ordering key.
    Precedent& p = node.value();
    const std::vector<float>& values = newValues[k++];
    const std::size_t width = static_cast<std::size_t>(p.width());
    for (std::int32_t r = 0; r < p.rowCount(); ++r) {
      // Row r takes values [r*width, (r+1)*width): with width 3, row 1 gets elements 3 to 5.
      std::copy(values.begin() + static_cast<std::ptrdiff_t>(r * width),
                values.begin() + static_cast<std::ptrdiff_t>((r + 1) * width), p.values(r));
    }
    remapped.insert(std::move(node));
  }
  set_.swap(remapped);
  return grew;
}

}  // namespace orvane
