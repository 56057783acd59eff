// The column binder of filters and rules read for a model: model columns by name ignoring
// case, raw columns by their set. Borrows both; they must outlive the binder.
#pragma once

#include "analysis/base/model_columns.h"
#include "analysis/engine/raw_column_set.h"
#include "analysis/filter/filter_xml.h"

namespace orvane {

class ModelColumnBinder final : public FilterColumnBinder {
 public:
  // rawColumns may be null: raw conditions then stay unbound.
  ModelColumnBinder(const ModelColumns& columns, const RawColumnSet* rawColumns) noexcept
      : columns_(columns), rawColumns_(rawColumns) {}

  std::int32_t modelColumnIndex(const std::wstring& name) const override {
    return columns_.hasColumn(name) ? columns_.columnIndex(name) : -1;
  }
  bool hasRawColumns() const override { return rawColumns_ != nullptr; }
  std::int32_t rawColumnIndex(const std::wstring& name) const override {
    return rawColumns_ && rawColumns_->contains(name) ? rawColumns_->indexOf(name) : -1;
  }

 private:
  const ModelColumns& columns_;
  const RawColumnSet* rawColumns_;
};

}  // namespace orvane
