#include "automation/slow_scan_recognizer.h"

#include "analysis/streams/aggregation_engine.h"
#include "automation/data_source_object.h"
#include "automation/handler_call_scope.h"
#include "automation/object_argument.h"
#include "automation/text_property.h"
#include "automation/script_run_notificator.h"

namespace orvane {

Variant recordIdArray(const std::vector<std::int32_t>& ids) {
  return variantArrayOf(std::vector<Variant>(ids.begin(), ids.end()));
}

CSlowScanRecognizer::CSlowScanRecognizer() = default;
CSlowScanRecognizer::~CSlowScanRecognizer() = default;

void CSlowScanRecognizer::setTimestampColumn(Variant name) {
  settings_.timestampColumn = nameOf(name);
}
void CSlowScanRecognizer::setRecidColumn(Variant name) {
  settings_.recordIdColumn = nameOf(name);
}
void CSlowScanRecognizer::setPortColumn(Variant name) {
  settings_.portColumn = nameOf(name);
}
void CSlowScanRecognizer::setIpColumn(Variant name) {
  settings_.addressColumn = nameOf(name);
}

Variant CSlowScanRecognizer::dumperCallback() const {
  return Variant::fromDispatch(ComPtr<Unknown>(callback_));
}

void CSlowScanRecognizer::refuseWhileDumping(const wchar_t* what) const {
  if (dumping_)
    throw ComError(E_UNEXPECTED, std::wstring(what) + L" cannot be called from the recognizer's own dumpEvent",
                   L"SlowScanRecognizer");
}

void CSlowScanRecognizer::setDumperCallback(Variant callback) {
  refuseWhileDumping(L"dumperCallback");
  ComPtr<Dispatch> object = optionalObject(callback);
  dumpEvent_ = object ? NamedMember(object, L"dumpEvent") : NamedMember();
  callback_ = std::move(object);
}

Variant CSlowScanRecognizer::processRow(Variant ds) {
  // The engine's chains and history are in use while dumpEvent runs.
  refuseWhileDumping(L"processRow");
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
  HandlerCallScope dumping(dumping_);
  if (object) {
    const HeldDataSource source(object.get());
    engine_->process_row(*source, *this);
  } else {
    // Ending a long history is the one long loop here; a stopped run (asked through the
    // script's callback) leaves the rest unread.
    const ScriptRunNotificator stop(nullptr, callback_.get());
    engine_->flush(*this, &stop);
    if (stop.isAborted()) throw ComError(E_ABORT);
  }
  return Variant(std::int32_t{-1});
}

bool CSlowScanRecognizer::should_dump(const smeared_chain& chain, const smeared_pattern&) {
  return static_cast<std::int64_t>(chain.members.size()) >= minChainLength_;
}

bool CSlowScanRecognizer::dump(const smeared_chain& chain, const smeared_pattern& pattern) {
  if (!dumpEvent_.exists()) return true;
  try {
    return callbackResultIsTrue(dumpEvent_.call({recordIdArray(chain.members), Variant(pattern.describe(chain))}));
  } catch (const ComError& e) {
    // A stopped run must end the analysis; any other failure of the script is its own.
    if (e.hr() == E_ABORT) throw;
    return false;
  }
}

}  // namespace orvane
