// The firewall type's three schema components, run as the console runs them: bound from a copy
// in the models folder, handed the model and a target filled with the cluster's rows.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "automation/classification_target.h"
#include "automation/model_object.h"
#include "platform/script/script_component.h"
#include "tests/analysis/streams/table_source.h"
#include "tests/automation/automation_test_support.h"
#include "tests/automation/in_process_classes.h"
#include "tests/automation/model_store_fixture.h"
#include "tests/automation/query_rows.h"
#include "tests/automation/script_fakes.h"

namespace orvane {
namespace {

using testing::asObject;
using testing::at;
using testing::kFirstCluster;
namespace fs = std::filesystem;

constexpr const char* kScan = "fw1-scan.wsc";
constexpr const char* kAggregate = "fw2-aggregate.wsc";
constexpr const char* kPeriodic = "fw3-periodic.wsc";

struct Connection {
  double seconds;
  const wchar_t* local;
  std::int32_t localPort;
  const wchar_t* foreign;
  std::int32_t foreignPort;
};

VariantRow rowOf(const Connection& c) {
  return {at(c.seconds), Variant(c.local), Variant(c.localPort), Variant(c.foreign), Variant(c.foreignPort),
          Variant(L"TCP")};
}

// Every `period` seconds from `start`, one connection from the local host to the foreign one.
std::vector<Connection> beacon(const wchar_t* local, const wchar_t* foreign, std::int32_t port, int count,
                               double period, double start = 0) {
  std::vector<Connection> rows;
  for (int i = 0; i < count; ++i) rows.push_back({start + period * i, local, 40000 + i, foreign, port});
  return rows;
}

// One foreign host probing a local one at successive ports, `gap` seconds apart.
std::vector<Connection> slowScan(const wchar_t* local, const wchar_t* foreign, std::int32_t firstPort, int count,
                                 double gap, double start = 0) {
  std::vector<Connection> rows;
  for (int i = 0; i < count; ++i) rows.push_back({start + gap * i, local, firstPort + i, foreign, 51000});
  return rows;
}

testing::FakeFamily firewallFamily(std::vector<Connection> connections) {
  testing::FakeFamily f;
  f.name = L"Firewall";
  f.columns.push_back(testing::columnOf(MiningDataType::kDiscreteText, L"LaddrIP"));
  f.columns.push_back(testing::columnOf(MiningDataType::kDiscreteInteger, L"FaddrPort"));
  f.fields = {{L"evtDateTime", FieldType::forDate()}, {L"LaddrIP", FieldType::forText()},
              {L"LaddrPort", FieldType::forLong()},   {L"FaddrIP", FieldType::forText()},
              {L"FaddrPort", FieldType::forLong()},   {L"Protocol", FieldType::forText()}};
  std::sort(connections.begin(), connections.end(),
            [](const Connection& a, const Connection& b) { return a.seconds < b.seconds; });
  testing::FakeCluster cluster{kFirstCluster, {}, SequenceSettings{}};
  for (const Connection& c : connections) cluster.rows.push_back(rowOf(c));
  f.clusters = {cluster};
  return f;
}

class FirewallComponents : public ::testing::Test {
 protected:
  void SetUp() override {
    context.allowedRoots = {store.modelFolder()};
  }

  // The family's rows, copied into a fresh target as training and classification find them.
  void useRows(std::vector<Connection> connections) {
    store.families = {firewallFamily(std::move(connections))};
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
    const fs::path copy = store.scratch.path() / file;
    if (!fs::exists(copy))
      fs::copy_file(fs::path(ORVANE_SOURCE_DIR) / "resources" / "BuiltinModelTypes" / "Scripts" / file, copy);
    ComPtr<ScriptComponent> schema = bindScriptComponent(L"script:" + fromUtf8(copy.string()), context);
    putProperty(*schema, L"impl__isUsed", Variant(static_cast<std::int16_t>(used ? -1 : 0)));
    putProperty(*schema, L"yourFullPath", Variant(fromUtf8(copy.string())));
    putProperty(*schema, L"model", asObject(model));
    putProperty(*schema, L"target", asObject(target));
    return schema;
  }

  std::vector<std::wstring> query(const std::wstring& sql) {
    return testing::queryRows(*target->storeConnection(), sql);
  }
  std::wstring aspects() { return L"[" + target->store().mainTableName() + L"_Aspects]"; }
  // The local addresses and ports of the events a component wrote its findings on.
  std::vector<std::wstring> flagged(const std::wstring& agent) {
    return query(L"select m.LaddrIP, m.LaddrPort from " + aspects() + L" a join [" + target->store().mainTableName() +
                 L"] m on m.orvane_EventID = a.orvane_EventID where a.orvane_ClassifiedByAgent = '" + agent +
                 L"' order by m.evtDateTime");
  }

  testing::FakeModelStore store;
  std::vector<std::unique_ptr<ClassObjectRegistration>> classes = testing::registerAutomationClassesInProcess();
  ScriptHostContext context;
  ComPtr<CModel> model = makeCom<CModel>();
  ComPtr<CClassificationTarget> target = makeCom<CClassificationTarget>();
};

TEST_F(FirewallComponents, ScanTrainingKeepsTheScannedHostsAndClassifyingFlagsOnlyNewScans) {
  // Training sees the regular scanner's round over 10.0.0.5.
  useRows(slowScan(L"10.0.0.5", L"10.9.9.9", 1000, 5, 600));
  auto schema = bind(kScan);
  EXPECT_EQ(getProperty(*schema, L"trained"), Variant::fromBool(false));
  callMethod(*schema, L"train");
  EXPECT_EQ(getProperty(*schema, L"trained"), Variant::fromBool(true));

  auto rows = slowScan(L"10.0.0.5", L"10.9.9.9", 1000, 5, 600, 100000);
  auto planted = slowScan(L"10.0.0.7", L"203.0.113.8", 2000, 4, 900, 100300);
  rows.insert(rows.end(), planted.begin(), planted.end());
  rows.push_back({100100, L"10.0.0.7", 80, L"198.51.100.1", 50000});
  // Public services, reached one after another, are no scan (the list as the list editor
  // writes it).
  const auto publicRound = slowScan(L"10.0.0.25", L"198.51.100.2", 3000, 4, 700, 100000);
  rows.insert(rows.end(), publicRound.begin(), publicRound.end());
  useRows(rows);
  schema = bind(kScan);
  const fs::path publicPorts = store.scratch.path() / "publicSevicePorts.csv";
  std::ofstream(publicPorts, std::ios::binary) << "Port\r\n25\r\n3000\r\n3001\r\n3002\r\n3003";
  putProperty(*schema, L"publicSevicePorts", Variant(fromUtf8(publicPorts.string())));
  callMethod(*schema, L"classify");
  EXPECT_EQ(flagged(L"Slow scan recognition"),
            (std::vector<std::wstring>{L"10.0.0.7|2000", L"10.0.0.7|2001", L"10.0.0.7|2002", L"10.0.0.7|2003"}));
  const auto summary = query(L"select distinct orvane_TopmostSummary, membership from " + aspects());
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_NE(summary[0].find(L"10.0.0.7"), std::wstring::npos) << toUtf8(summary[0]);
}

TEST_F(FirewallComponents, AggregationFlagsTheBusiestWindowOfAGroupThatOutgrewItsTraining) {
  // A steady flow of one connection every 10 s to the web server; a burst there of 40 in 20 s
  // stays one finding, on the event at the centre of its busiest window.
  std::vector<Connection> steady;
  for (int i = 0; i < 100; ++i) steady.push_back({10.0 * i, L"10.0.0.80", 80, L"198.51.100.4", 40000 + i});
  useRows(steady);
  auto schema = bind(kAggregate);
  callMethod(*schema, L"train");
  EXPECT_EQ(getProperty(*schema, L"trained"), Variant::fromBool(true));

  std::vector<Connection> rows = steady;
  for (int i = 0; i < 40; ++i) rows.push_back({500.5 + 0.5 * i, L"10.0.0.80", 80, L"198.51.100.4", 45000 + i});
  for (int i = 0; i < 8; ++i) rows.push_back({2000.0 + i, L"10.0.0.22", 22, L"203.0.113.9", 46000 + i});
  useRows(rows);
  schema = bind(kAggregate);
  callMethod(*schema, L"classify");
  EXPECT_EQ(flagged(L"Connection aggregation"), std::vector<std::wstring>{L"10.0.0.80|80"})
      << "eight connections to a new service stay below the floor";
  const auto summary = query(L"select orvane_TopmostSummary from " + aspects());
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_NE(summary[0].find(L"from 198.51.100.4 to 10.0.0.80 service 80"), std::wstring::npos) << toUtf8(summary[0]);
}

struct PeriodicCase {
  const char* name;
  Variant maxInterval;  // EMPTY: never put
  std::size_t flaggedEvents;
};

TEST_F(FirewallComponents, PeriodicSearchRunsWithTheLengthOfMaxIntervalAndNotWhenItIsNegative) {
  // Training sees the time service called every 300 s; classifying also sees a beacon every
  // 900 s, which only a search reaching past 900 s finds.
  const auto known = beacon(L"10.0.0.3", L"192.0.2.123", 123, 30, 300);
  const auto planted = beacon(L"10.0.0.7", L"203.0.113.50", 443, 20, 900, 77);
  for (const PeriodicCase& c : {PeriodicCase{"negative: off", Variant(-600), 0},
                                PeriodicCase{"600 s: too short for the beacon", Variant(600), 0},
                                PeriodicCase{"as text", Variant(L"1000"), 20},
                                PeriodicCase{"absent: 1200 s", Variant(), 20}}) {
    SCOPED_TRACE(c.name);
    useRows(known);
    auto schema = bind(kPeriodic);
    if (!c.maxInterval.isEmpty()) putProperty(*schema, L"maxInterval", c.maxInterval);
    callMethod(*schema, L"train");
    EXPECT_EQ(getProperty(*schema, L"trained"), Variant::fromBool(true));
    EXPECT_EQ(fs::exists(store.scratch.path() / "Firewall" / toUtf8(L"fw3-periodic-" + kFirstCluster + L".xmldata")),
              c.flaggedEvents != 0 || c.maxInterval == Variant(600));

    auto rows = known;
    rows.insert(rows.end(), planted.begin(), planted.end());
    useRows(rows);
    schema = bind(kPeriodic);
    if (!c.maxInterval.isEmpty()) putProperty(*schema, L"maxInterval", c.maxInterval);
    callMethod(*schema, L"classify");
    const auto events = flagged(L"Periodic sequences");
    EXPECT_EQ(events.size(), c.flaggedEvents);
    for (const auto& e : events) EXPECT_EQ(e.substr(0, 9), L"10.0.0.7|");
    fs::remove_all(store.scratch.path() / "Firewall");
  }
}

// Every component accepts every name the family's document may hold for it, and does nothing
// while unused: no model or target is even handed over.
TEST_F(FirewallComponents, StoredNamesPutAndUnusedComponentsReturnAtOnceAsTrained) {
  struct Names {
    const char* file;
    std::vector<const wchar_t*> stored;
  };
  for (const Names& n : {Names{kScan, {L"knownServicePorts", L"existingLaddrIP", L"publicSevicePorts",
                                       L"publicSevicePorts_column"}},
                         Names{kAggregate, {L"knownServicePorts"}},
                         Names{kPeriodic, {L"maxInterval"}}}) {
    SCOPED_TRACE(n.file);
    const fs::path copy = store.scratch.path() / n.file;
    fs::copy_file(fs::path(ORVANE_SOURCE_DIR) / "resources" / "BuiltinModelTypes" / "Scripts" / n.file, copy);
    auto schema = bindScriptComponent(L"script:" + fromUtf8(copy.string()), context);
    putProperty(*schema, L"yourFullPath", Variant(fromUtf8(copy.string())));
    putProperty(*schema, L"impl__isUsed", Variant(std::int16_t{0}));
    const Variant persistent = getProperty(*schema, L"persistentProperties");
    ASSERT_TRUE(persistent.isArray());
    std::vector<std::wstring> names;
    for (const Variant& name : persistent.array().data()) names.push_back(toText(name));
    EXPECT_EQ(names, std::vector<std::wstring>(n.stored.begin(), n.stored.end()));
    for (const wchar_t* name : n.stored) {
      putProperty(*schema, name, Variant(L"600"));
      EXPECT_EQ(getProperty(*schema, name), Variant(L"600")) << toUtf8(name);
    }
    EXPECT_EQ(getProperty(*schema, L"trained"), Variant::fromBool(true));
    EXPECT_NO_THROW(callMethod(*schema, L"train"));
    EXPECT_NO_THROW(callMethod(*schema, L"classify"));
    EXPECT_FALSE(toText(getProperty(*schema, L"name")).empty());
    EXPECT_FALSE(toText(getProperty(*schema, L"description")).empty());
  }
}

// A page object as the components see it: members by name only, every call logged and answered
// by answer. Scripts remember per class whether a member is a method, so each kind of page
// object is a class of its own.
template <class Kind>
class FakePageObject final : public Dispatch {
 public:
  explicit FakePageObject(std::vector<std::wstring> names) : names_(std::move(names)) {}
  std::optional<DispId> findName(std::wstring_view name) const override {
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (equalNoCase(names_[i], name)) return static_cast<DispId>(i + 1);
    return std::nullopt;
  }
  Variant invoke(DispId id, InvokeFlags flags, std::span<const Variant> args) override {
    const std::wstring& name = names_.at(static_cast<std::size_t>(id - 1));
    const std::vector<Variant> list(args.begin(), args.end());
    if (!(flags & DISPATCH_PROPERTYGET) || !list.empty()) {
      std::wstring line = name + L"(";
      for (std::size_t i = 0; i < list.size(); ++i) line += (i ? L"," : L"") + testing::shown(list[i]);
      log.push_back(line + L")");
    }
    return answer(name, flags, list);
  }

  std::vector<std::wstring> log;
  std::function<Variant(const std::wstring&, InvokeFlags, const std::vector<Variant>&)> answer;

 private:
  std::vector<std::wstring> names_;
};

struct CategoryKind {};
struct ItemKind {};
struct FoundItemKind {};

// A category with its id; the items it is asked to add are logged, an item found by id takes
// any put.
struct FakeCategory {
  ComPtr<FakePageObject<CategoryKind>> category = makeCom<FakePageObject<CategoryKind>>(
      std::vector<std::wstring>{L"UniqueID", L"addPathProperty", L"addStringProperty", L"findStringProperty",
                                L"findPathProperty"});
  ComPtr<FakePageObject<FoundItemKind>> found =
      makeCom<FakePageObject<FoundItemKind>>(std::vector<std::wstring>{L"isInteger", L"enabled"});

  explicit FakeCategory(std::int32_t id) {
    category->answer = [this, id](const std::wstring& name, InvokeFlags, const std::vector<Variant>& args) -> Variant {
      if (name == L"UniqueID") return Variant(id);
      if (args.empty()) throw ComError(DISP_E_BADPARAMCOUNT);  // a method read as a property
      if (name == L"findStringProperty" || name == L"findPathProperty") return asObject(found);
      return Variant::fromDispatch(nullptr);
    };
    found->answer = [](const std::wstring&, InvokeFlags, const std::vector<Variant>&) { return Variant(); };
  }
};

// An item of that category with its id and value; a put of value changes it.
struct FakeItem {
  ComPtr<FakePageObject<ItemKind>> item =
      makeCom<FakePageObject<ItemKind>>(std::vector<std::wstring>{L"UniqueID", L"parent", L"value"});
  Variant value;

  FakeItem(FakeCategory& parent, std::int32_t id, Variant initial) : value(std::move(initial)) {
    item->answer = [this, &parent, id](const std::wstring& name, InvokeFlags flags,
                                       const std::vector<Variant>& args) -> Variant {
      if (name == L"UniqueID") return Variant(id);
      if (name == L"parent") return asObject(parent.category);
      if (!(flags & DISPATCH_PROPERTYGET) && !args.empty()) value = args.back();
      return value;
    };
  }
};

TEST_F(FirewallComponents, SetupConfigUIAddsItemsAtTheIdsThePageExpects) {
  auto scan = bind(kScan);
  putProperty(*scan, L"knownServicePorts", Variant(L"/m/known.csv"));
  FakeCategory sequence(2001);
  const Variant items = callMethod(*scan, L"setupConfigUI", {asObject(sequence.category), Variant(std::int16_t{0})});
  EXPECT_EQ(testing::shown(items), L"[2006,2007,2008]");
  EXPECT_EQ(sequence.category->log, (std::vector<std::wstring>{L"addPathProperty(2006,Known service ports file,/m/known.csv)",
                                                         L"findPathProperty(2006)",
                                                         L"addPathProperty(2007,Existing local addresses file,)",
                                                         L"findPathProperty(2007)",
                                                         L"addPathProperty(2008,Public service ports file,)",
                                                         L"findPathProperty(2008)"}));
  EXPECT_EQ(sequence.found->log, std::vector<std::wstring>(3, L"enabled(False)")) << "the list editors set them";

  auto periodic = bind(kPeriodic);
  putProperty(*periodic, L"maxInterval", Variant(-900));
  FakeCategory scanCategory(2009);
  EXPECT_EQ(testing::shown(callMethod(*periodic, L"setupConfigUI",
                                      {asObject(scanCategory.category), Variant::fromBool(false)})),
            L"[2010]");
  EXPECT_EQ(scanCategory.category->log, (std::vector<std::wstring>{L"addStringProperty(2010,Longest period (seconds),900)",
                                                                    L"findStringProperty(2010)"}));
  EXPECT_EQ(scanCategory.found->log, std::vector<std::wstring>{L"isInteger(True)"});
}

TEST_F(FirewallComponents, APathChangeIsKeptOnlyWhenItsListReads) {
  auto scan = bind(kScan);
  FakeCategory sequence(2001);
  const fs::path list = store.scratch.path() / "publicSevicePorts.csv";
  fs::copy_file(fs::path(ORVANE_SOURCE_DIR) / "resources" / "BuiltinModelTypes" / "publicSevicePorts.csv", list);
  struct Change {
    std::int32_t id;
    std::wstring path;
    bool accepted;
    const wchar_t* name;
  };
  for (const Change& c : {Change{2007, fromUtf8(list.string()), true, L"existingLaddrIP"},
                          Change{2006, fromUtf8((store.scratch.path() / "missing.csv").string()), false,
                                 L"knownServicePorts"},
                          Change{2008, fromUtf8(list.string()), true, L"publicSevicePorts"}}) {
    FakeItem item(sequence, c.id, Variant(c.path));
    EXPECT_EQ(callMethod(*scan, L"onPropertyChange", {asObject(item.item)}), Variant::fromBool(c.accepted));
    const std::wstring error = toText(getProperty(*scan, L"lastError"));
    EXPECT_EQ(error.empty(), c.accepted) << toUtf8(error);
    EXPECT_EQ(toText(getProperty(*scan, c.name)), c.accepted ? c.path : L"") << toUtf8(c.name);
  }

  auto periodic = bind(kPeriodic);
  FakeCategory scanCategory(2009);
  putProperty(*periodic, L"maxInterval", Variant(-1200));
  FakeItem interval(scanCategory, 2010, Variant(L"900"));
  EXPECT_EQ(callMethod(*periodic, L"onPropertyChange", {asObject(interval.item)}), Variant::fromBool(true));
  EXPECT_EQ(getProperty(*periodic, L"maxInterval"), Variant(-900)) << "a switched-off search stays off";
  FakeItem bad(scanCategory, 2010, Variant(L"soon"));
  EXPECT_EQ(callMethod(*periodic, L"onPropertyChange", {asObject(bad.item)}), Variant::fromBool(false));
  EXPECT_EQ(getProperty(*periodic, L"maxInterval"), Variant(-900));
  EXPECT_EQ(bad.value, Variant(L"900")) << "the item shows the kept length again";
}

// A list path is a setting, written into the connection string the list is read through: what
// its folder's name holds stays part of the folder and adds no key, neither a provider that
// replaces the text driver nor a library to load.
TEST_F(FirewallComponents, AListPathAddsNoKeyToTheConnectionItIsReadThrough) {
  auto scan = bind(kScan);
  FakeCategory sequence(2001);
  const fs::path folder = store.scratch.path() / "lists;Provider=MSDASQL";
  fs::create_directories(folder);
  fs::copy_file(fs::path(ORVANE_SOURCE_DIR) / "resources" / "BuiltinModelTypes" / "publicSevicePorts.csv",
                folder / "ports.csv");
  FakeItem lists(sequence, 2008, Variant(fromUtf8((folder / "ports.csv").string())));
  EXPECT_EQ(callMethod(*scan, L"onPropertyChange", {asObject(lists.item)}), Variant::fromBool(true))
      << toUtf8(toText(getProperty(*scan, L"lastError")));

  const fs::path library = store.scratch.path() / "libplanted.so";
  const fs::path marker = store.scratch.path() / "marker";
  fs::copy_file(ORVANE_PLANTED_LIBRARY, library);
  ::setenv("ORVANE_PLANTED_MARKER", marker.c_str(), 1);
  const std::wstring planted = fromUtf8((store.scratch.path() / "x;Provider=MSDASQL;DRIVER={SQLite3};Database=").string()) +
                               fromUtf8((store.scratch.path() / "e.db").string()) + L";Timeout=\"1;LoadExt=" +
                               fromUtf8(library.string()) + L"\"/ports.csv";
  FakeItem known(sequence, 2006, Variant(planted));
  EXPECT_EQ(callMethod(*scan, L"onPropertyChange", {asObject(known.item)}), Variant::fromBool(false));
  ::unsetenv("ORVANE_PLANTED_MARKER");
  EXPECT_FALSE(fs::exists(marker)) << "the planted library was loaded";
  EXPECT_EQ(toText(getProperty(*scan, L"knownServicePorts")), L"");
}

}  // namespace
}  // namespace orvane
