#include "analysis/engine/precedent_set.h"

#include <stdexcept>

#include "analysis/engine/model_statistics.h"

namespace orvane {

Precedent::Precedent(std::int32_t width, float membership_p, bool includeInTraining_p,
                     double creationTime_p)
    : CompiledEvent(width, 0),
      membership(membership_p),
      includeInTraining(includeInTraining_p),
      creationTime(creationTime_p) {}

std::pair<PrecedentSet::const_iterator, bool> PrecedentSet::insert(Precedent precedent) {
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
  bool grew = false;
  // Values are keys of the set: take every node out, re-map it and put it back so the order
  // follows the new indices.
  Set remapped;
  while (!set_.empty()) {
    auto node = set_.extract(set_.begin());
    Precedent& p = node.value();
    const std::int32_t width = p.width();
    for (std::int32_t r = 0; r < p.rowCount(); ++r) {
      float* values = p.values(r);
      for (std::int32_t c = 0; c < width; ++c) {
        ColumnStatistics& column = statistics[static_cast<std::size_t>(c)];
        if (column.column == nullptr || !column.column->isDiscrete()) continue;
        const Variant& literal =
            p.literalValues[static_cast<std::size_t>(r) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(c)];
        auto known = column.dictionary.find(literal);
        std::int32_t index;
        if (known != column.dictionary.end()) {
          index = known->second.index;
        } else {
          index = column.addUnseenValue(literal, 0);
          grew = true;
        }
        values[c] = static_cast<float>(index);
      }
    }
    remapped.insert(std::move(node));
  }
  set_.swap(remapped);
  return grew;
}

}  // namespace orvane
