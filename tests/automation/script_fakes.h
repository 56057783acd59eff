// Stand-ins for what scripts hand the analyser objects: a DataSource object over an in-memory
// table, and a callback object whose members exist only by name (as a script object's do),
// which records every call.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "automation/data_source_holder.h"
#include "platform/com/dispatch.h"
#include "platform/com/dispatch_object.h"
#include "platform/com/handle_table.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/safe_array.h"
#include "tests/automation/table_source.h"

namespace orvane::testing {

class FakeDataSourceObject final : public DispatchObject<FakeDataSourceObject>, public DataSourceHolder {
 public:
  static MemberTable<FakeDataSourceObject> members() {
    return MemberTable<FakeDataSourceObject>()
        .method(L"moveNext", 1, &FakeDataSourceObject::moveNext)
        .method(L"impl_getInProcClassInstance", 6, &FakeDataSourceObject::handle);
  }
  explicit FakeDataSourceObject(std::unique_ptr<TableSource> source) : source_(std::move(source)) {}

  DataSource* heldSource() noexcept override { return source_.get(); }
  bool moveNext() { return source_->moveNext(false); }
  std::int64_t handle() { return handleOf(*this); }
  TableSource& table() { return *source_; }
  void close() { source_.reset(); }

 private:
  std::unique_ptr<TableSource> source_;
};

inline ComPtr<FakeDataSourceObject> dataSourceObject(TableSource source) {
  return makeCom<FakeDataSourceObject>(std::make_unique<TableSource>(std::move(source)));
}

inline Variant objectValue(const ComPtr<Dispatch>& object) {
  return Variant::fromDispatch(ComPtr<Unknown>(object));
}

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

inline HRESULT failureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ComError& e) {
    return e.hr();
  }
  return S_OK;
}

}  // namespace orvane::testing
