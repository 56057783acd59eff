#include "console/runs/schema_training.h"

#include "analysis/store/settings_paths.h"
#include "console/runs/run_strings.h"
#include "console/shell/failure_rule.h"
#include "idl/automation.h"
#include "platform/com/activation.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/qt_text.h"
#include "platform/win32/path.h"

namespace orvane {

namespace {

constexpr const wchar_t* kScriptPrefix = L"script:";

// Deletes the target's temporary database when the step ends; a failure there changes nothing.
class TargetCleanup {
 public:
  explicit TargetCleanup(Dispatch& target) : target_(target) {}
  ~TargetCleanup() {
    try {
      callMethod(target_, L"clearUp", {Variant(std::int32_t{-1})});
    } catch (...) {
      // A destructor: the run's outcome is already decided and a component's cleanup cannot change it.
    }
  }
  TargetCleanup(const TargetCleanup&) = delete;
  TargetCleanup& operator=(const TargetCleanup&) = delete;

 private:
  Dispatch& target_;
};

std::wstring reasonOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ComError& e) {
    return comErrorText(e, kAutomationErrorText);
  } catch (const std::exception& e) {
    return fromUtf8(e.what());
  }
}

// The source of the cluster's training data.
Variant trainingSource(const SchemaServices& services, const std::wstring& clusterGUID) {
  return callMethod(*services.model, L"getDataSource",
                    {Variant(clusterGUID), Variant(std::int32_t{-1}), Variant(std::int32_t{0})});
}

// A target for the cluster's temporary database, which it names from these properties.
ComPtr<Dispatch> clusterTarget(const SchemaServices& services, const std::wstring& clusterGUID) {
  Dispatch& model = *services.model;
  ComPtr<Dispatch> target = services.createTarget();
  const Variant folder = getProperty(model, L"modelFolder");
  putProperty(*target, L"modelFolder", folder);
  putProperty(*target, L"targetFolder", folder);
  putProperty(*target, L"modelName", getProperty(model, L"name"));
  putProperty(*target, L"clusterGUID", Variant(clusterGUID));
  return target;
}

// Fills the target with the training data.
void copyTrainingData(const SchemaServices& services, const ComPtr<Dispatch>& target, const Variant& source) {
  callMethod(*target, L"clearUp", {Variant(std::int32_t{-1})});
  callMethod(*target, L"setupSelfFor", {source});
  callMethod(*services.model, L"copyClassifiedData",
             {source, Variant::fromDispatch(ComPtr<Unknown>(target)), Variant(std::int32_t{0})});
}

}  // namespace

std::wstring schemaPath(const std::wstring& moniker) {
  return moniker.rfind(kScriptPrefix, 0) == 0 ? moniker.substr(std::char_traits<wchar_t>::length(kScriptPrefix))
                                              : moniker;
}

std::wstring schemaFileName(const std::wstring& moniker) {
  return fileName(schemaPath(moniker));
}

void listSchemaNote(RunNotificator& notificator, const Variant& answer) {
  if (answer.vt() != VT_BSTR) return;
  const std::wstring line = toText(answer);
  if (!line.empty()) notificator.notify(line, LineKind::Progress);
}

SchemaServices installedSchemaServices(const std::wstring& modelFolder, const std::wstring& familyName) {
  SchemaServices services;
  services.model = createInstance(idl::ModelClass::clsid);
  putProperty(*services.model, L"modelFolder", Variant(modelFolder));
  putProperty(*services.model, L"name", Variant(familyName));
  services.createTarget = [] { return createInstance(idl::ClassificationTargetClass::clsid); };
  services.bindSchema = installedSchemaBinding();
  return services;
}

std::function<ComPtr<Dispatch>(const ScriptObjectSettings&)> installedSchemaBinding() {
  ScriptHostContext context;
  context.allowedRoots = {getModelsFolder(), getBuiltinModelTypesFolder()};
  return [context](const ScriptObjectSettings& settings) { return createObjectWithProperties(settings, context); };
}

void trainSchemas(const SchemaServices& services, const std::wstring& clusterGUID, const CustomSchemaMap& schemas,
                  RunNotificator& notificator) {
  if (schemas.empty()) return;
  const Variant source = trainingSource(services, clusterGUID);
  ComPtr<Dispatch> target = clusterTarget(services, clusterGUID);
  // From before the copy: a copy that fails half-way leaves no database either. The cleanup
  // comes after the stop's scope has closed, so a stop does not cut it too.
  const TargetCleanup cleanup(*target);
  // A Stop is heard inside the step: the scripts' interpreters, their SQL statements and the
  // copy of the training data all ask this scope (and the scopes of each call under it).
  const StopRequestScope stoppable(&notificator);
  notificator.notify(run_text::kCopyingForSchemas, LineKind::Progress);
  try {
    copyTrainingData(services, target, source);
  } catch (...) {
    if (notificator.isAborted()) return;  // the stop ended the copy: no failure of the run
    throw;
  }
  for (const auto& [moniker, properties] : schemas) {
    if (notificator.isAborted()) return;
    notificator.notify(fromQString(toQString(run_text::kTrainingSchema).arg(toQString(schemaFileName(moniker)))),
                       LineKind::Progress);
    try {
      ScriptObjectSettings settings{moniker, {}};
      settings.properties.entries.assign(properties.begin(), properties.end());
      ComPtr<Dispatch> schema = services.bindSchema(settings);
      putProperty(*schema, L"yourFullPath", Variant(schemaPath(moniker)));
      putProperty(*schema, L"model", Variant::fromDispatch(ComPtr<Unknown>(services.model)));
      putProperty(*schema, L"target", Variant::fromDispatch(ComPtr<Unknown>(target)));
      listSchemaNote(notificator, callMethod(*schema, L"train"));
    } catch (...) {
      if (notificator.isAborted()) return;  // stopped inside the schema: nothing failed
      notificator.notify(run_text::kSchemaFailed + schemaPath(moniker) + L": " + reasonOf(std::current_exception()),
                         LineKind::Progress);
    }
  }
}

}  // namespace orvane
