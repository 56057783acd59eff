// Stand-ins for what scripts hand the analyser objects: a DataSource object over an in-memory
// table, and a callback object whose members exist only by name (as a script object's do),
// which records every call.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "automation/data_source_object.h"
#include "platform/com/dispatch.h"
#include "platform/com/dispatch_object.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/safe_array.h"
#include "tests/automation/automation_test_support.h"
#include "tests/analysis/streams/table_source.h"

namespace orvane::testing {

// A DataSource object of the module over an in-memory table the test can move through.
struct SourceObject {
  std::shared_ptr<TableSource> source;
  ComPtr<CDataSource> object;
  TableSource& table() const { return *source; }
};

inline SourceObject dataSourceObject(TableSource rows) {
  auto source = std::make_shared<TableSource>(std::move(rows));
  return {source, makeCom<CDataSource>(source)};
}

inline Variant objectValue(const SourceObject& ds) { return asObject(ds.object); }
inline Variant objectValue(const ComPtr<Dispatch>& object) { return asObject(object); }

// The text of a value as the tests compare it: arrays as [a,b], EMPTY as "".
inline std::wstring shown(const Variant& value) {
  const Variant& v = value.deref();
  if (v.isArray()) {
    std::wstring text = L"[";
    const auto& data = v.array().data();
    for (std::size_t i = 0; i < data.size(); ++i) text += (i ? L"," : L"") + shown(data[i]);
    return text + L"]";
  }
  if (v.isEmpty()) return L"";
  return toText(v);
}

// An object with the named methods only. Each call is logged as name(arg,arg) and answered by
// answer(name, args) (true when not set).
class ScriptCallback final : public Dispatch {
 public:
  explicit ScriptCallback(std::vector<std::wstring> names) : names_(std::move(names)) {}

  std::optional<DispId> findName(std::wstring_view name) const override {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (equalNoCase(names_[i], name)) return static_cast<DispId>(i + 1);
    }
    return std::nullopt;
  }
  Variant invoke(DispId id, InvokeFlags, std::span<const Variant> args) override {
    const std::wstring& name = names_.at(static_cast<std::size_t>(id - 1));
    std::wstring line = name + L"(";
    for (std::size_t i = 0; i < args.size(); ++i) line += (i ? L"," : L"") + shown(args[i]);
    log.push_back(line + L")");
    const std::vector<Variant> list(args.begin(), args.end());
    return answer ? answer(name, list) : Variant::fromBool(true);
  }

  std::vector<std::wstring> log;
  std::function<Variant(const std::wstring&, const std::vector<Variant>&)> answer;

 private:
  std::vector<std::wstring> names_;
};

}  // namespace orvane::testing
