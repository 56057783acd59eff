#include "automation/slow_scan_recognizer.h"

#include "automation/aggregation_engine.h"
#include "automation/data_source_holder.h"
#include "automation/text_property.h"
#include "platform/com/error_guard.h"

namespace orvane {

Variant recordIdArray(const std::vector<std::int32_t>& ids) {
  return variantArrayOf(std::vector<Variant>(ids.begin(), ids.end()));
}

SlowScanRecognizer::SlowScanRecognizer() = default;
SlowScanRecognizer::~SlowScanRecognizer() = default;

void SlowScanRecognizer::setTimestampColumn(Variant name) {
  callGuarded([&] { settings_.timestampColumn = nameOf(name); });
}
void SlowScanRecognizer::setRecidColumn(Variant name) {
  callGuarded([&] { settings_.recordIdColumn = nameOf(name); });
}
void SlowScanRecognizer::setPortColumn(Variant name) {
  callGuarded([&] { settings_.portColumn = nameOf(name); });
}
void SlowScanRecognizer::setIpColumn(Variant name) {
  callGuarded([&] { settings_.addressColumn = nameOf(name); });
}

Variant SlowScanRecognizer::dumperCallback() const {
  return Variant::fromDispatch(ComPtr<Unknown>(callback_));
}

void SlowScanRecognizer::setDumperCallback(Variant callback) {
  callGuarded([&] {
    ComPtr<Dispatch> object = optionalObject(callback);
    dumpEvent_ = object ? NamedMember(object, L"dumpEvent") : NamedMember();
    callback_ = std::move(object);
  });
}

Variant SlowScanRecognizer::processRow(Variant ds) {
  return callGuarded([&]() -> Variant {
    const ComPtr<Dispatch> object = optionalObject(ds);
    if (!engine_) {
      if (!object) return Variant();
      DataSource& source = resolveDataSourceArgument(object.get());
      SlowScanSettings settings = settings_;
      settings.samplingFraction = static_cast<float>(samplingFraction_);
      settings.holdoutFraction = static_cast<float>(holdoutFraction_);
      auto engine = std::make_unique<smeared_recognizer>(settings);
      engine->bind(source);
      engine_ = std::move(engine);
    }
    if (object) {
      engine_->process_row(resolveDataSourceArgument(object.get()), *this);
    } else {
      engine_->flush(*this);
    }
    return Variant(std::int32_t{-1});
  });
}

bool SlowScanRecognizer::should_dump(const smeared_chain& chain, const smeared_pattern&) {
  return static_cast<std::int64_t>(chain.members.size()) >= minChainLength_;
}

bool SlowScanRecognizer::dump(const smeared_chain& chain, const smeared_pattern& pattern) {
  if (!dumpEvent_.exists()) return true;
  try {
    return callbackResultIsTrue(dumpEvent_.call({recordIdArray(chain.members), Variant(pattern.describe(chain))}));
  } catch (const ComError&) {
    return false;
  }
}

}  // namespace orvane
