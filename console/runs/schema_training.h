// After a cluster has been trained, each analysis schema of its family (a script component)
// learns from it: the schema gets its full path, the family's automation Model and a
// classification target holding the cluster's training data, then is asked to train. The
// target's temporary database is deleted when the step ends, however it ends.
#pragma once

#include <functional>
#include <string>

#include "analysis/store/serializer.h"
#include "console/runs/run_notificator.h"
#include "platform/com/dispatch.h"
#include "platform/script/object_binding.h"

namespace orvane {

// What the step works with: the family's Model (modelFolder and name set), a maker of new
// classification targets, and the binding of a schema with its persisted properties.
struct SchemaServices {
  ComPtr<Dispatch> model;
  std::function<ComPtr<Dispatch>()> createTarget;
  std::function<ComPtr<Dispatch>(const ScriptObjectSettings&)> bindSchema;
};

// The services of the installed modules: the Model of the family named familyName in
// modelFolder, targets by class id, and schemas bound by the script host within the models
// folder and the built-in model types.
SchemaServices installedSchemaServices(const std::wstring& modelFolder, const std::wstring& familyName);
// Binds schemas by the script host within the models folder and the built-in model types.
std::function<ComPtr<Dispatch>(const ScriptObjectSettings&)> installedSchemaBinding();

// The schema file a moniker ("script:" and a full path) names: its full path, its file name.
std::wstring schemaPath(const std::wstring& moniker);
std::wstring schemaFileName(const std::wstring& moniker);

// A schema's train or classify may answer a text: what the run should know of how the
// analysis went (what it left out). A non-empty text is listed as a line; any other answer
// is not.
void listSchemaNote(RunNotificator& notificator, const Variant& answer);

// Trains every schema of the list on the cluster, in list order, asking for the stop request
// before each and listing each as it starts ("Training analysis schema " and its file name); a
// stop asked for meanwhile interrupts the copy of the training data and the schema's train (the
// whole step runs in a StopRequestScope of the notificator), which then ends the step without a
// line. A schema that cannot be bound or given its three properties,
// or whose train fails, is listed with its reason and the others go on. Failures of preparing
// the target propagate.
void trainSchemas(const SchemaServices& services, const std::wstring& clusterGUID, const CustomSchemaMap& schemas,
                  RunNotificator& notificator);

}  // namespace orvane
