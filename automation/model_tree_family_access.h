// The model families of the model tree on disk for the automation objects: each lookup opens
// the model type folder afresh (FileSystemSimpleModelTree, which creates a missing folder and
// opens every family in it) and keeps the tree only as long as the returned family lives. The
// first lookup of a folder in the process repairs what cut operations left, as a start does
// (leaving what live processes hold); the later ones do not.
//
// The training source of a family is its configuration's training description (passwords
// from the per-user credentials, as the configuration reads them) under the AND of the
// cluster's filter (the miscellaneous cluster: no other cluster's filter), the training period
// and the traffic type; a cluster whose sequence settings sort the data orders it by its
// grouping columns, then its time column, ascending.
//
// Errors: those of the tree, the configuration and the source factory pass through.
// One thread at a time.
#pragma once

#include <memory>
#include <string>

#include "automation/model_family_access.h"

namespace orvane {

// The family named name (ignoring case) in modelFolder, or null when none has that name.
std::unique_ptr<ModelFamilyAccess> openModelTreeFamily(const std::wstring& modelFolder, const std::wstring& name);

}  // namespace orvane
