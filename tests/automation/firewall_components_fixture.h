// The firewall type's schema components run as the console runs them: bound from a copy in the
// models folder, handed the model and a target filled with the family's rows (connections of a
// firewall log, each with its direction). Shared by the component tests and the benchmark.
#pragma once

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/datasource/source_factory.h"
#include "automation/classification_target.h"
#include "automation/model_object.h"
#include "platform/oleaut/utf8.h"
#include "platform/script/script_component.h"
#include "tests/analysis/streams/table_source.h"
#include "tests/automation/automation_test_support.h"
#include "tests/automation/in_process_classes.h"
#include "tests/automation/model_store_fixture.h"
#include "tests/automation/query_rows.h"
#include "tests/automation/script_fakes.h"
#include "tests/fixtures/firewall_day.h"

namespace orvane::testing {

namespace firewall_fs = std::filesystem;

inline constexpr const char* kScan = "fw1-scan.wsc";
inline constexpr const char* kAggregate = "fw2-aggregate.wsc";
inline constexpr const char* kPeriodic = "fw3-periodic.wsc";

inline constexpr std::int32_t kInbound = 0;
inline constexpr std::int32_t kOutbound = 1;

struct Connection {
  double seconds;
  std::wstring local;
  std::int32_t localPort;
  std::wstring foreign;
  std::int32_t foreignPort;
  std::int32_t trafficType = kOutbound;
};

inline std::vector<Connection> connectionsOf(const std::vector<DayConnection>& day) {
  std::vector<Connection> rows;
  rows.reserve(day.size());
  for (const DayConnection& c : day)
    rows.push_back({c.seconds, fromUtf8(c.local), c.localPort, fromUtf8(c.foreign), c.foreignPort,
                    c.inbound ? kInbound : kOutbound});
  return rows;
}

inline VariantRow rowOf(const Connection& c) {
  return {at(c.seconds), Variant(c.local), Variant(c.localPort), Variant(c.foreign), Variant(c.foreignPort),
          Variant(L"TCP"), Variant(c.trafficType)};
}

// Every `period` seconds from `start`, one connection from the local host to the foreign one.
inline std::vector<Connection> beacon(const wchar_t* local, const wchar_t* foreign, std::int32_t port, int count,
                               double period, double start = 0) {
  std::vector<Connection> rows;
  for (int i = 0; i < count; ++i) rows.push_back({start + period * i, local, 40000 + i, foreign, port});
  return rows;
}

// One foreign host probing a local one at successive ports, `gap` seconds apart.
inline std::vector<Connection> slowScan(const wchar_t* local, const wchar_t* foreign, std::int32_t firstPort, int count,
                                 double gap, double start = 0) {
  std::vector<Connection> rows;
  for (int i = 0; i < count; ++i)
    rows.push_back({start + gap * i, local, firstPort + i, foreign, 51000 + i, kInbound});
  return rows;
}

// One foreign host probing one port at successive local addresses `network` + first, + 1, ...
inline std::vector<Connection> sweep(const wchar_t* network, std::int32_t first, std::int32_t port, const wchar_t* foreign,
                              int count, double gap, double start = 0) {
  std::vector<Connection> rows;
  for (int i = 0; i < count; ++i)
    rows.push_back({start + gap * i, network + std::to_wstring(first + i), port, foreign, 52000 + i, kInbound});
  return rows;
}

// The same over IPv6 addresses `network` + first, + 1, ..., the last group written in hexadecimal.
inline std::vector<Connection> ipv6Sweep(const wchar_t* network, std::int32_t first, std::int32_t port,
                                         const wchar_t* foreign, int count, double gap, double start = 0) {
  std::vector<Connection> rows;
  for (int i = 0; i < count; ++i) {
    wchar_t group[8];
    std::swprintf(group, 8, L"%x", static_cast<unsigned>(first + i));
    rows.push_back({start + gap * i, network + std::wstring(group), port, foreign, 52000 + i, kInbound});
  }
  return rows;
}

inline FakeFamily firewallFamily(std::vector<Connection> connections) {
  FakeFamily f;
  f.name = L"Firewall";
  f.columns.push_back(columnOf(MiningDataType::kDiscreteText, L"LaddrIP"));
  f.columns.push_back(columnOf(MiningDataType::kDiscreteInteger, L"FaddrPort"));
  f.fields = {{L"evtDateTime", FieldType::forDate()}, {L"LaddrIP", FieldType::forText()},
              {L"LaddrPort", FieldType::forLong()},   {L"FaddrIP", FieldType::forText()},
              {L"FaddrPort", FieldType::forLong()},   {L"Protocol", FieldType::forText()},
              {L"TrafficType", FieldType::forLong()}};
  std::stable_sort(connections.begin(), connections.end(),
            [](const Connection& a, const Connection& b) { return a.seconds < b.seconds; });
  FakeCluster cluster{kFirstCluster, {}, SequenceSettings{}};
  for (const Connection& c : connections) cluster.rows.push_back(rowOf(c));
  f.clusters = {cluster};
  return f;
}

// The store, the automation classes and a script host that binds the components, with the
// family's rows copied into a fresh target on request.
class FirewallComponentRig {
 public:
  FirewallComponentRig() { context.allowedRoots = {store.modelFolder()}; }

  // The family's rows, copied into a fresh target as training and classification find them.
  void useRows(std::vector<Connection> connections) { useFamily(firewallFamily(std::move(connections))); }

  // The rows of a Cisco log file, read as a family of the firewall type reads its log (the
  // source factory over the family's description), copied into a fresh target.
  // clock: the clock the firewall keeps, as its source states it ("" the machine's zone).
  void useCiscoLog(const std::wstring& path, const std::wstring& clock = L"") {
    FakeFamily family = firewallFamily({});
    family.openSource = [path, clock] {
      DataSourceDescription description;
      description.variety = kSourceCiscoPix;
      description.tableOrView = path;
      description.deviceClock = clock;
      return openDataSource(description, nullptr, nullptr, nullptr, nullptr, 0);
    };
    useFamily(std::move(family));
  }

  void useFamily(FakeFamily family) {
    store.families = {std::move(family)};
    model = makeCom<CModel>();
    putProperty(*model, L"modelFolder", Variant(store.modelFolder()));
    putProperty(*model, L"name", Variant(L"Firewall"));
    target = makeCom<CClassificationTarget>();
    putProperty(*target, L"modelFolder", Variant(store.modelFolder()));
    putProperty(*target, L"targetFolder", Variant(store.modelFolder()));
    putProperty(*target, L"modelName", Variant(L"Firewall"));
    putProperty(*target, L"clusterGUID", Variant(kFirstCluster));
    const Variant source = callMethod(*model, L"getDataSource", {Variant(kFirstCluster)});
    callMethod(*target, L"setupSelfFor", {source});
    callMethod(*model, L"copyClassifiedData", {source, asObject(target), Variant(std::int32_t{0})});
  }

  // The component bound from the models folder, as training binds it.
  ComPtr<ScriptComponent> bind(const char* file, bool used = true) {
    const firewall_fs::path copy = store.scratch.path() / file;
    if (!firewall_fs::exists(copy))
      firewall_fs::copy_file(firewall_fs::path(ORVANE_SOURCE_DIR) / "resources" / "BuiltinModelTypes" / "Scripts" / file, copy);
    ComPtr<ScriptComponent> schema = bindScriptComponent(L"script:" + fromUtf8(copy.string()), context);
    putProperty(*schema, L"impl__isUsed", Variant(static_cast<std::int16_t>(used ? -1 : 0)));
    putProperty(*schema, L"yourFullPath", Variant(fromUtf8(copy.string())));
    putProperty(*schema, L"model", asObject(model));
    putProperty(*schema, L"target", asObject(target));
    return schema;
  }

  // The component with the type's own port lists, as a new family has them.
  ComPtr<ScriptComponent> bindWithPortLists(const char* file) {
    ComPtr<ScriptComponent> schema = bind(file);
    const auto list = [this](const char* name) {
      const firewall_fs::path copy = store.scratch.path() / name;
      if (!firewall_fs::exists(copy))
        firewall_fs::copy_file(firewall_fs::path(ORVANE_SOURCE_DIR) / "resources" / "BuiltinModelTypes" / name, copy);
      return Variant(fromUtf8(copy.string()));
    };
    if (std::string(file) == kScan) putProperty(*schema, L"publicSevicePorts", list("publicSevicePorts.csv"));
    if (std::string(file) != kPeriodic) putProperty(*schema, L"knownServicePorts", list("knownSevicePorts.csv"));
    return schema;
  }

  std::vector<std::wstring> query(const std::wstring& sql) {
    return queryRows(*target->storeConnection(), sql);
  }
  void execute(const std::wstring& sql, const std::vector<Variant>& parameters = {}) {
    target->storeConnection()->execute(sql, parameters, nullptr);
  }
  std::wstring mainTable() { return L"[" + target->store().mainTableName() + L"]"; }

  // What a classification writes before the components run: each event's membership from the
  // model (here a made-up one from 0.05 to 0.95, none alike) and the model's own row among the
  // aspects; an event a precedent decides (an analyst's mark, by event id) gets the mark's
  // membership and the precedent's agent code, 4.
  void giveVerdicts(const std::map<std::int32_t, float>& marks = {}) {
    execute(L"update " + mainTable() + L" set membership = 0.05 + 0.9 * (orvane_EventID * 0.6180339887 - "
            L"cast(orvane_EventID * 0.6180339887 as integer))");
    for (const auto& [id, membership] : marks)
      execute(L"update " + mainTable() + L" set membership = ?, orvane_ClassifiedByAgent = 4, "
              L"orvane_TopmostVariety = 'Reclassified Event' where orvane_EventID = ?",
              {Variant(static_cast<double>(membership)), Variant(id)});
    execute(L"insert into " + aspects() + L" (orvane_EventID, membership, orvane_ClassifiedByAgent, "
            L"orvane_TopmostSummary) select orvane_EventID, membership, '', 'Impossible to estimate' from " + mainTable());
  }
  // The event ids in the order of the results list: by membership, ties by event id.
  std::vector<std::int32_t> listOrder() {
    std::vector<std::int32_t> ids;
    for (const std::wstring& id : query(L"select orvane_EventID from " + mainTable() + L" order by membership, orvane_EventID"))
      ids.push_back(std::stoi(id));
    return ids;
  }
  std::wstring aspects() { return L"[" + target->store().mainTableName() + L"_Aspects]"; }
  // The local addresses and ports of the events a component wrote its findings on.
  std::vector<std::wstring> flagged(const std::wstring& agent) {
    return query(L"select m.LaddrIP, m.LaddrPort from " + aspects() + L" a join [" + target->store().mainTableName() +
                 L"] m on m.orvane_EventID = a.orvane_EventID where a.orvane_ClassifiedByAgent = '" + agent +
                 L"' order by m.evtDateTime");
  }

  FakeModelStore store;
  std::vector<std::unique_ptr<ClassObjectRegistration>> classes = registerAutomationClassesInProcess();
  ScriptHostContext context;
  ComPtr<CModel> model = makeCom<CModel>();
  ComPtr<CClassificationTarget> target = makeCom<CClassificationTarget>();
};

}  // namespace orvane::testing
