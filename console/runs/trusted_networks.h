// A family of a built-in model type tells its own traffic from the rest by its trusted
// networks. Training is refused while that list is empty and something needs it: a used
// analysis schema, or a list set to take host names only (interface names, which a log
// cannot tell without them).
#pragma once

#include "analysis/datasource/interface_checker.h"
#include "analysis/store/serializer.h"

namespace orvane {

// True when training must wait for the trusted networks to be given.
bool trustedNetworksMissing(const IPMatchList& trusted, const CustomSchemaMap& schemas);

}  // namespace orvane
