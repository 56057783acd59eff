#include "analysis/engine/precedent_set.h"

#include <algorithm>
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
  // First the new values of every precedent (this may add dictionary entries and may throw),
  // then the set is rebuilt: the values are its keys, so the order follows the new indices.
  bool grew = false;
  std::vector<std::vector<float>> newValues;
  newValues.reserve(set_.size());
  for (const Precedent& p : set_) {
    const std::int32_t width = p.width();
    std::vector<float> values(static_cast<std::size_t>(p.rowCount()) *
                              static_cast<std::size_t>(width));
    for (std::int32_t r = 0; r < p.rowCount(); ++r) {
      const float* old = p.values(r);
      for (std::int32_t c = 0; c < width; ++c) {
        const std::size_t cell =
            static_cast<std::size_t>(r) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(c);
        ColumnStatistics& column = statistics[static_cast<std::size_t>(c)];
        if (column.column == nullptr || !column.column->isDiscrete()) {
          values[cell] = old[c];
          continue;
        }
        const Variant& literal = p.literalValues[cell];
        auto known = column.dictionary.find(literal);
        std::int32_t index;
        if (known != column.dictionary.end()) {
          index = known->second.index;
        } else {
          index = column.addUnseenValue(literal, 0);
          grew = true;
        }
        values[cell] = indexAsValue(index);
      }
    }
    newValues.push_back(std::move(values));
  }
  Set remapped;
  std::size_t k = 0;
  while (!set_.empty()) {
    auto node = set_.extract(set_.begin());
    Precedent& p = node.value();
    const std::vector<float>& values = newValues[k++];
    const std::size_t width = static_cast<std::size_t>(p.width());
    for (std::int32_t r = 0; r < p.rowCount(); ++r) {
      std::copy(values.begin() + static_cast<std::ptrdiff_t>(r * width),
                values.begin() + static_cast<std::ptrdiff_t>((r + 1) * width), p.values(r));
    }
    remapped.insert(std::move(node));
  }
  set_.swap(remapped);
  return grew;
}

}  // namespace orvane
