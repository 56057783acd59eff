/*
 * Decides whether training must wait for trusted networks: never while the list has entries,
 * otherwise when it takes host names only or any schema is used.
 */
#include "console/runs/trusted_networks.h"

#include <algorithm>

#include "platform/oleaut/conversion.h"
#include "platform/script/named_values.h"

namespace orvane {

namespace {

bool schemaUsed(const SchemaProperties& properties) {
  const NamedValueList values{{properties.begin(), properties.end()}};
  // A schema without impl__isUsed counts as unused, by the default of 0.
  return toBool(getNamedValue(values, L"impl__isUsed", Variant(std::int32_t{0})));
}

bool hostNamesOnly(const IPMatchList& list) {
  return !list.ipEntryEnabled && !list.ipWithMaskEntryEnabled && list.dnsNameEntryEnabled;
}

}  // namespace

bool trustedNetworksMissing(const IPMatchList& trusted, const CustomSchemaMap& schemas) {
  if (trusted.hasEntries()) return false;
  return hostNamesOnly(trusted) ||
         std::any_of(schemas.begin(), schemas.end(), [](const auto& schema) { return schemaUsed(schema.second); });
}

}  // namespace orvane
