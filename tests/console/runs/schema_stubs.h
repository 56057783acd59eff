// Recording stand-ins for the automation Model, the classification target and the schemas.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/runs/schema_training.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/hresult.h"

namespace orvane::testing {

// An object that answers every name, records each call as "<object>.<name>" (with the text of
// a text argument) in a shared log, returns what it was told for a name and fails the names
// it was told to fail.
class RecordingObject final : public Dispatch {
 public:
  RecordingObject(std::wstring label, std::shared_ptr<std::vector<std::wstring>> log)
      : label_(std::move(label)), log_(std::move(log)) {}
  std::optional<DispId> findName(std::wstring_view name) const override {
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == name) return static_cast<DispId>(i);
    names_.emplace_back(name);
    return static_cast<DispId>(names_.size() - 1);
  }
  Variant invoke(DispId id, InvokeFlags, std::span<const Variant> args) override {
    const std::wstring& name = names_[static_cast<std::size_t>(id)];
    std::wstring entry = label_ + L"." + name;
    if (!args.empty() && args[0].vt() == VT_BSTR) entry += L" " + args[0].bstr();
    log_->push_back(entry);
    if (onCall) onCall(name);
    if (failing.count(name)) throw ComError(E_FAIL, name + L" refused", L"stub");
    const auto answer = answers.find(name);
    return answer == answers.end() ? Variant() : answer->second;
  }

  std::map<std::wstring, Variant, std::less<>> answers;
  std::set<std::wstring, std::less<>> failing;
  // Called with each name as it is invoked, after it was logged.
  std::function<void(const std::wstring& name)> onCall;

 private:
  std::wstring label_;
  std::shared_ptr<std::vector<std::wstring>> log_;
  mutable std::vector<std::wstring> names_;
};

struct Stubs {
  Stubs() {
    model->answers[L"modelFolder"] = Variant(L"/models");
    model->answers[L"name"] = Variant(L"Net1");
    model->answers[L"getDataSource"] = Variant(L"source");
  }
  SchemaServices services() {
    SchemaServices s;
    s.model = model;
    s.createTarget = [this] { return ComPtr<Dispatch>(target); };
    s.bindSchema = [this](const ScriptObjectSettings& settings) {
      log->push_back(L"bind " + settings.displayName);
      auto schema = makeCom<RecordingObject>(L"schema", log);
      if (settings.displayName.find(L"badput") != std::wstring::npos) schema->failing.insert(L"model");
      if (settings.displayName.find(L"badtrain") != std::wstring::npos) schema->failing.insert(L"train");
      if (settings.displayName.find(L"noting") != std::wstring::npos)
        schema->answers[L"train"] = Variant(L"note of " + settings.displayName);
      return ComPtr<Dispatch>(schema);
    };
    return s;
  }
  std::shared_ptr<std::vector<std::wstring>> log = std::make_shared<std::vector<std::wstring>>();
  ComPtr<RecordingObject> model = makeCom<RecordingObject>(L"model", log);
  ComPtr<RecordingObject> target = makeCom<RecordingObject>(L"target", log);
};

}  // namespace orvane::testing
