// When training waits for a built-in family's trusted networks.
#include <gtest/gtest.h>

#include "console/runs/trusted_networks.h"

namespace orvane {
namespace {

// The three flags enable range, masked-address and host-name entries in that order.
IPMatchList listOf(bool ranges, bool masks, bool names) {
  IPMatchList list;
  list.ipEntryEnabled = ranges;
  list.ipWithMaskEntryEnabled = masks;
  list.dnsNameEntryEnabled = names;
  return list;
}

// Schema a sets only knownServicePorts; schema b carries IMPL__ISUSED with the given value, which
// the cases vary between a 16-bit integer and text.
CustomSchemaMap schemasUsed(const Variant& used) {
  CustomSchemaMap schemas;
  schemas[L"script:a.wsc"] = {{L"knownServicePorts", Variant(L"80")}};
  schemas[L"script:b.wsc"] = {{L"IMPL__ISUSED", used}};
  return schemas;
}

TEST(TrustedNetworks, AnEmptyListStopsTrainingOnlyWhenSomethingNeedsIt) {
  struct Case {
    const char* what;
    IPMatchList list;
    CustomSchemaMap schemas;
    bool missing;
  };
  // Host names as the only enabled kind count as missing, while ranges, masks or nothing enabled
  // do not. A schema flagged used, as -1 or "1", makes the list missing; 0 does not.
  const Case cases[] = {
      {"every kind, no schema", listOf(true, true, true), {}, false},
      {"host names only", listOf(false, false, true), {}, true},
      {"ranges and names", listOf(true, false, true), {}, false},
      {"nothing enabled", listOf(false, false, false), {}, false},
      {"a used schema, named in another case", listOf(true, true, true), schemasUsed(Variant(std::int16_t{-1})), true},
      {"a used schema kept as text", listOf(true, true, true), schemasUsed(Variant(L"1")), true},
      {"schemas not used", listOf(true, true, true), schemasUsed(Variant(std::int16_t{0})), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trustedNetworksMissing(c.list, c.schemas), c.missing) << c.what;
    // One host-name entry added to any case's list makes it not missing.
    IPMatchList given = c.list;
    given.dnsNameEntries.push_back({L"inside"});
    EXPECT_FALSE(trustedNetworksMissing(given, c.schemas)) << c.what << ", with one entry";
  }
}

}  // namespace
}  // namespace orvane
