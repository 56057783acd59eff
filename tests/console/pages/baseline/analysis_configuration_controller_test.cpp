// The analysis configuration categories on a real property list, with stand-in schemas.
#include "console/pages/baseline/analysis_configuration_controller.h"

#include <gtest/gtest.h>

#include <QDir>

#include <QCoreApplication>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "analysis/store/file_system_model_family.h"
#include "analysis/store/settings_paths.h"
#include "console/pages/common/page_items.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"
#include "platform/oleaut/variant_arrays.h"
#include "platform/ui/scripted_dialogs.h"
#include "tests/console/pages/common/page_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// A schema that adds path items with the ids it is told (reporting as many as told), answers
// onPropertyChange with true and keeps "knownServicePorts".
class StubSchema final : public Dispatch {
 public:
  // Hands out ids by position in names_ and appends any unknown name, so every name resolves and a
  // repeated lookup returns the same id. It stays const because names_ is mutable.
  std::optional<DispId> findName(std::wstring_view name) const override {
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == name) return static_cast<DispId>(i);
    names_.emplace_back(name);
    return static_cast<DispId>(names_.size() - 1);
  }
  // Dispatches on the name recorded for the id; each call's name is appended to calls, in order.
  Variant invoke(DispId id, InvokeFlags flags, std::span<const Variant> args) override {
    const std::wstring& name = names_[static_cast<std::size_t>(id)];
    calls.push_back(name);
    // setupConfigUI adds one path item for each id in itemIds to the category passed first. It
    // returns an array of `reported` zeros, so the reported count can differ from the items added.
    if (name == L"setupConfigUI") {
      const ComPtr<Dispatch> category = dispatchOf(args[0]);
      for (std::int32_t itemId : itemIds)
        callMethod(*category, L"addPathProperty", {Variant(itemId), Variant(L"path"), Variant(L"")});
      return makeVariantArray(std::vector<Variant>(reported, Variant(std::int32_t{0})));
    }
    // onPropertyChange copies the item's value into puts under the name pathNames gives its
    // UniqueID; an unmapped id changes nothing. Either way the answer is true.
    if (name == L"onPropertyChange") {
      // Takes a path item's value as the list the item stands for.
      const ComPtr<Dispatch> item = dispatchOf(args[0]);
      const auto list = pathNames.find(toInt32(getProperty(*item, L"UniqueID")));
      if (list != pathNames.end()) puts[list->second] = getProperty(*item, L"value");
      return Variant::fromBool(true);
    }
    // The error text is whatever the test set; an empty text means no error.
    if (name == L"lastError") return Variant(lastError);
    // knownServicePorts is the only name given as persistent.
    if (name == L"persistentProperties") return makeBstrArray({L"knownServicePorts"});
    // Any other property put is kept under its name; any other get returns the kept value, or an
    // empty Variant if there is none.
    if (flags & DISPATCH_PROPERTYPUT) {
      puts[name] = args.back();
      return Variant();
    }
    const auto put = puts.find(name);
    return put == puts.end() ? Variant() : put->second;
  }

  // Ids of the path items setupConfigUI adds, in order.
  std::vector<std::int32_t> itemIds;
  // How many entries setupConfigUI says it added.
  std::size_t reported = 0;
  std::wstring lastError;
  // UniqueID of a path item mapped to the property that onPropertyChange stores the item's value
  // in.
  std::map<std::int32_t, std::wstring> pathNames;
  std::vector<std::wstring> calls;
  // Every value put or copied in, by property name; gets read from here.
  std::map<std::wstring, Variant> puts;

 private:
  mutable std::vector<std::wstring> names_;
};

// Fixture: a temporary folder holding a family file typed "Firewall Traffic", three script
// components and a port list. Schema entries are saved for a.wsc, b.wsc and c.wsc before the
// controller builds its categories. The bind callback returns `first` for the first entry bound
// and `third` for any later one.
struct Configuration : testing::PageTest {
  Configuration() : scope(dialogs) {}
  void SetUp() override {
    PageTest::SetUp();
    // mkdtemp fills in the XXXXXX in place, hence the writable buffer.
    std::string pattern = (fs::temp_directory_path() / "orvane-analysis-config-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    std::ofstream(folder / "Typed.xml") << "<MiningModel typeName=\"Firewall Traffic\"/>";
    for (const char* script : {"a.wsc", "b.wsc", "c.wsc"}) std::ofstream(folder / script) << "<component/>";
    // Binary mode keeps the CRLF; the file is a "Ports" header followed by one value, 80.
    std::ofstream(folder / "ports.txt", std::ios::binary) << "Ports\r\n80";
    family = std::make_shared<FileSystemModelFamily>(fromUtf8((folder / "Typed.xml").string()));
    CustomSchemaMap schemas;
    // Entry a names ports.txt and is marked unused (impl__isUsed 0). Entry b has no properties,
    // and entry c holds a negative maxInterval.
    schemas[L"script:" + file("a.wsc")] = {{L"knownServicePorts", Variant(file("ports.txt"))},
                                           {L"impl__isUsed", Variant(std::int16_t{0})}};
    schemas[L"script:" + file("b.wsc")] = {};
    schemas[L"script:" + file("c.wsc")] = {{L"maxInterval", Variant(std::int32_t{-600})}};
    const SerializerPtr document = family->configuration().document();
    document->saveCustomSchemas(models(), schemas);
    document->commit();
    // first adds items at 2006, 2007 and 2100 and reports 3; third adds one at 2010 and reports 1.
    first->itemIds = {2006, 2007, 2100};
    first->reported = 3;
    third->itemIds = {2010};
    third->reported = 1;
    controller = std::make_shared<AnalysisConfigurationController>(
        family, models(),
        [this](const ScriptObjectSettings& settings) {
          // Two entries bind, so the first gets `first` and the second (entry c) gets `third`.
          bound.push_back(settings.displayName);
          return ComPtr<Dispatch>(bound.size() == 1 ? first : third);
        },
        [this](const ListFileEditing& list) {
          edited.push_back(list);
          return true;
        });
    // Records each column asked for and always offers 22 and 80.
    controller->setColumnValues([this](const std::wstring& column) {
      columnsAsked.push_back(column);
      return std::vector<std::wstring>{L"22", L"80"};
    });
    controller->BuildCategories(*categories);
  }
  void TearDown() override { fs::remove_all(folder); }

  std::wstring file(const char* name) const { return fromUtf8((folder / name).string()); }
  std::wstring models() const { return fromUtf8(folder.string()); }
  // Reloads the schemas from the family's document and returns the properties of the entry at
  // index, in map order.
  SchemaProperties saved(std::size_t index) {
    CustomSchemaMap schemas;
    family->configuration().document()->loadCustomSchemas(models(), schemas);
    return std::next(schemas.begin(), static_cast<std::ptrdiff_t>(index))->second;
  }
  // First property named name, or an empty Variant.
  static Variant value(const SchemaProperties& properties, const wchar_t* name) {
    for (const auto& [n, v] : properties)
      if (n == name) return v;
    return Variant();
  }
  // The path item with id in the sequence category.
  ComPtr<Dispatch> pathItem(std::int32_t id) {
    return dispatchOf(
        callMethod(*findCategory(*categories, AnalysisConfigurationController::kSequenceCategory), L"findPathProperty",
                   {Variant(id)}));
  }

  ScriptedDialogs dialogs;
  ScopedUserDialogs scope;
  fs::path folder;
  std::shared_ptr<FileSystemModelFamily> family;
  ComPtr<StubSchema> first = makeCom<StubSchema>();
  ComPtr<StubSchema> third = makeCom<StubSchema>();
  std::shared_ptr<AnalysisConfigurationController> controller;
  std::vector<std::wstring> bound;
  std::vector<ListFileEditing> edited;
  std::vector<std::wstring> columnsAsked;
};

TEST_F(Configuration, TheSchemasItemsMustCarryTheExpectedIds) {
  EXPECT_EQ(bound.size(), 2u) << "entries 1 and 3 are bound";
  callMethod(*control, L"RefreshNow");
  grid()->resize(500, 300);
  grid()->grab().save("/tmp/orvane-analysis-configuration.png");
  // The controller's item ids are fixed numbers, checked here one by one.
  EXPECT_EQ(controller->knownPortsId(), 2003);
  EXPECT_EQ(controller->publicPortsId(), 2005);
  EXPECT_EQ(controller->firstScriptId(), 2006);
  EXPECT_EQ(controller->scanCategoryId(), 2009);
  ASSERT_EQ(dialogs.messageTexts().size(), 1u);
  EXPECT_NE(dialogs.messageTexts()[0].find(L"2008"), std::wstring::npos);

  // 2100 is not one of the expected ids, so the change is refused.
  EXPECT_FALSE(controller->OnPathChanged(pathItem(2100))) << "an item at an unexpected id is not passed on";
  first->puts[L"knownServicePorts"] = Variant(L"/elsewhere/ports.txt");
  EXPECT_TRUE(controller->OnPathChanged(pathItem(2006)));
  EXPECT_EQ(toText(value(saved(0), L"knownServicePorts")), L"/elsewhere/ports.txt");
  EXPECT_EQ(toText(value(saved(1), L"knownServicePorts")), L"/elsewhere/ports.txt") << "the second schema follows";

  // With lastError set, the change still returns true, but it shows the error and saves nothing.
  first->lastError = L"No such file";
  first->puts[L"knownServicePorts"] = Variant(L"/nowhere");
  EXPECT_TRUE(controller->OnPathChanged(pathItem(2006)));
  EXPECT_EQ(dialogs.messageTexts().back(), L"No such file");
  EXPECT_EQ(toText(value(saved(0), L"knownServicePorts")), L"/elsewhere/ports.txt") << "nothing saved";
}

// The family may come from someone else and names its components by path: building the page
// binds only component files, never the family file itself (whose document may be a component's
// too) nor another data file of the folder.
TEST_F(Configuration, APageBindsNoDataFileAFamilyNamesAsItsComponent) {
  // A valid component text, written into whichever file the family names as its component.
  const std::string component = "<component><public><method name=\"train\"/></public></component>";
  // First the family names its own file, then another data file of the folder; both times nothing
  // may be bound.
  for (const char* named : {"Self.xml", "ports.txt"}) {
    SCOPED_TRACE(named);
    std::ofstream(folder / "Self.xml")
        << "<MiningModel typeName=\"Firewall Traffic\"><CustomSchemas><CustomSchema progId=\"" << named
        << "\"/></CustomSchemas></MiningModel>";
    std::ofstream(folder / "ports.txt") << component;
    // A fresh page gives new categories for the new controller.
    newPage();
    bound.clear();
    AnalysisConfigurationController page(
        std::make_shared<FileSystemModelFamily>(file("Self.xml")), models(),
        [this](const ScriptObjectSettings& settings) {
          bound.push_back(settings.displayName);
          return ComPtr<Dispatch>(first);
        },
        [](const ListFileEditing&) { return true; });
    page.BuildCategories(*categories);
    EXPECT_EQ(bound, std::vector<std::wstring>{});
  }
}

TEST_F(Configuration, CheckBoxesStoreTheUseAndTheScanIntervalsSign) {
  const ComPtr<Dispatch> sequence = findCategory(*categories, AnalysisConfigurationController::kSequenceCategory);
  // Checking the sequence category sets impl__isUsed true on the bound schema and in all three
  // saved entries.
  putProperty(*sequence, L"checked", Variant::fromBool(true));
  EXPECT_TRUE(controller->OnCategoryChanged(sequence));
  EXPECT_TRUE(changeType(first->puts.at(L"impl__isUsed"), VT_BOOL).boolean());
  for (std::size_t entry : {0u, 1u, 2u})
    EXPECT_TRUE(changeType(value(saved(entry), L"impl__isUsed"), VT_BOOL).boolean()) << entry;

  // The scan category's check sets the sign of maxInterval: checked gives 600 from the stored
  // -600, unchecked gives -600 again.
  const ComPtr<Dispatch> scan = findCategory(*categories, controller->scanCategoryId());
  putProperty(*scan, L"checked", Variant::fromBool(true));
  EXPECT_TRUE(controller->OnCategoryChanged(scan));
  EXPECT_EQ(toInt32(value(saved(2), L"maxInterval")), 600);
  putProperty(*scan, L"checked", Variant::fromBool(false));
  EXPECT_TRUE(controller->OnCategoryChanged(scan));
  EXPECT_EQ(toInt32(value(saved(2), L"maxInterval")), -600);
}

TEST_F(Configuration, APortListIsEditedInTheListFileEditor) {
  std::wstring out;
  // The click opens the editor on entry 0's file, as a port list under the item's title. out gets
  // only the file name.
  controller->onClick(out, L"", controller->knownPortsId());
  ASSERT_EQ(edited.size(), 1u);
  EXPECT_EQ(edited[0].path, file("ports.txt"));
  EXPECT_EQ(edited[0].kind, ListKind::Ports);
  EXPECT_EQ(edited[0].title, L"Known Service Ports");
  EXPECT_EQ(out, L"ports.txt") << "the cell names the file, not its folders";
  // No file is named for the public ports, so the cell is emptied.
  controller->onClick(out, L"", controller->publicPortsId());
  EXPECT_EQ(out, L"") << "no file named for the list";
}

// The type's own list files keep the names (and spellings) the type gave them: their cells
// say which list they hold instead, and whether it is still the type's list or, once changed
// (an import, an edit), the family's own.
TEST_F(Configuration, TheTypesOwnListFileShowsAsTheListItHolds) {
  // The built-in types folder has knownSevicePorts.csv under that spelling. It is copied into the
  // family folder and named by entry 0.
  const fs::path typeList = fs::path(toUtf8(getBuiltinModelTypesFolder())) / "knownSevicePorts.csv";
  ASSERT_TRUE(fs::exists(typeList));
  fs::copy_file(typeList, folder / "knownSevicePorts.csv");
  CustomSchemaMap schemas;
  family->configuration().document()->loadCustomSchemas(models(), schemas);
  schemas.begin()->second = {{L"knownServicePorts", Variant(file("knownSevicePorts.csv"))}};
  family->configuration().document()->saveCustomSchemas(models(), schemas);
  family->configuration().document()->commit();
  // The stand-in schema keeps the list it was given, as the real one does.
  first->puts[L"knownServicePorts"] = Variant(file("knownSevicePorts.csv"));
  // Builds a fresh page and returns the text of its known ports popup item, so each case checks
  // the cell both after the click and as a new page shows it.
  const auto cellOfANewPage = [this] {
    newPage();
    bound.clear();
    controller->BuildCategories(*categories);
    const ComPtr<Dispatch> sequence = findCategory(*categories, AnalysisConfigurationController::kSequenceCategory);
    return toText(getProperty(
        *dispatchOf(callMethod(*sequence, L"findPopupEditProperty", {Variant(controller->knownPortsId())})), L"value"));
  };
  // The type's own values, reversed: the same set in another order still counts as the default
  // list.
  std::vector<std::wstring> typeValues = readListFile(fromUtf8(typeList.string()))->values;
  std::reverse(typeValues.begin(), typeValues.end());
  struct Case {
    const char* step;
    std::vector<std::wstring> values;  // what the editor leaves in the file
    const wchar_t* cell;
  };
  // Writes the list as the editor would leave it: a "Port" header, then one CRLF-led line per
  // value.
  const auto writeList = [this](const std::vector<std::wstring>& values) {
    std::ofstream out(folder / "knownSevicePorts.csv", std::ios::binary | std::ios::trunc);
    out << "Port";
    for (const std::wstring& value : values) out << "\r\n" << toUtf8(value);
  };
  const Case cases[] = {
      {"the type's list", {}, L"Known service ports (default list)"},
      {"imported", {L"80", L"443"}, L"Known service ports (this family's own list)"},
      {"reset to the type's values, in another order", typeValues, L"Known service ports (default list)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    // A case with no values leaves the copied file as it is.
    if (!c.values.empty()) writeList(c.values);
    std::wstring out;
    controller->onClick(out, L"", controller->knownPortsId());
    ASSERT_FALSE(edited.empty());
    EXPECT_EQ(edited.back().path, file("knownSevicePorts.csv")) << "the editor is on the file itself";
    EXPECT_EQ(out, c.cell);
    EXPECT_EQ(cellOfANewPage(), c.cell);
  }
  // Ends on the family's own list, with the sequence checked and the popup enabled, and saves a
  // picture of the grid.
  writeList({L"80", L"443"});
  cellOfANewPage();
  const ComPtr<Dispatch> sequence = findCategory(*categories, AnalysisConfigurationController::kSequenceCategory);
  putProperty(*sequence, L"checked", Variant::fromBool(true));
  enablePopupEditProperty(*sequence, controller->knownPortsId(), true);
  callMethod(*control, L"RefreshNow");
  grid()->resize(640, 240);
  QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
  grid()->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/port-list-cells.png"));
}

TEST_F(Configuration, AMissingListFileIsChosenInTheOpenDialogFirst) {
  CustomSchemaMap schemas;
  family->configuration().document()->loadCustomSchemas(models(), schemas);
  // Entry 0 now names a file that does not exist.
  schemas.begin()->second = {{L"knownServicePorts", Variant(file("gone.csv"))}};
  family->configuration().document()->saveCustomSchemas(models(), schemas);
  family->configuration().document()->commit();

  // Filled in beforehand so that emptying it shows.
  std::wstring out = L"before";
  controller->onClick(out, L"", controller->knownPortsId());
  ASSERT_EQ(dialogs.shown.size(), 2u) << "the box about the item at 2008, then the chooser";
  EXPECT_EQ(dialogs.shown[1].kind, ScriptedDialogs::Shown::Kind::OpenFile);
  EXPECT_EQ(dialogs.shown[1].caption, L"Known Service Ports");
  EXPECT_EQ(out, L"") << "cancelled: the item's text is emptied";
  EXPECT_TRUE(edited.empty());

  first->pathNames = {{2006, L"knownServicePorts"}};
  // The scripted open dialog answers with ports.txt.
  dialogs.paths.push_back(file("ports.txt"));
  controller->onClick(out, L"", controller->knownPortsId());
  EXPECT_EQ(toText(value(saved(0), L"knownServicePorts")), file("ports.txt")) << "the schema took the chosen file";
  ASSERT_EQ(edited.size(), 1u);
  EXPECT_EQ(edited[0].path, file("ports.txt"));
  EXPECT_EQ(out, L"ports.txt");
}

TEST_F(Configuration, PortListsOfferTheNamedColumnsValues) {
  CustomSchemaMap schemas;
  family->configuration().document()->loadCustomSchemas(models(), schemas);
  // Entry 0 names LaddrPort as the column to offer values from.
  schemas.begin()->second.push_back({L"publicSevicePorts_column", Variant(L"LaddrPort")});
  family->configuration().document()->saveCustomSchemas(models(), schemas);
  family->configuration().document()->commit();
  std::wstring out;
  controller->onClick(out, L"", controller->knownPortsId());
  ASSERT_EQ(edited.size(), 1u);
  EXPECT_EQ(edited[0].kind, ListKind::Ports) << "offered a column's values, the list still holds ports";
  EXPECT_EQ(edited[0].choices, (std::vector<std::wstring>{L"22", L"80"}));
  // The column callback is asked once, for that column only.
  EXPECT_EQ(columnsAsked, std::vector<std::wstring>{L"LaddrPort"});
}

// Known Service Ports -> Edit before the family's log is chosen: the editor opens, without the
// column's values (there is no log to read them from), and no box says the log cannot be opened.
TEST_F(Configuration, APortListIsEditedBeforeALogIsChosenWithoutAnErrorBox) {
  CustomSchemaMap schemas;
  family->configuration().document()->loadCustomSchemas(models(), schemas);
  schemas.begin()->second.push_back({L"publicSevicePorts_column", Variant(L"LaddrPort")});
  family->configuration().document()->saveCustomSchemas(models(), schemas);
  family->configuration().document()->commit();
  // A source of one variety with no log chosen yet.
  DataSourceDescription noLogYet;
  noLogYet.variety = kSourceCiscoPix;
  family->configuration().saveDataSource(noLogYet, true, false);
  // The page as the console makes it: the column's values read from the family's source.
  const auto page = std::make_shared<AnalysisConfigurationController>(
      family, models(), [this](const ScriptObjectSettings&) { return ComPtr<Dispatch>(first); },
      [this](const ListFileEditing& list) {
        edited.push_back(list);
        return true;
      });
  newPage();
  page->BuildCategories(*categories);
  // Boxes from building the page are counted first, so only those from the click are compared.
  const std::size_t boxes = dialogs.shown.size();
  std::wstring out;
  page->onClick(out, L"", page->knownPortsId());
  ASSERT_EQ(edited.size(), 1u) << "the editor opens";
  EXPECT_TRUE(edited[0].choices.empty());
  ASSERT_EQ(dialogs.shown.size(), boxes) << toUtf8(dialogs.shown.back().caption + L": " + dialogs.shown.back().text);
}

TEST_F(Configuration, AScanItemTheSchemaRefusesShowsItsErrorAndKeepsNothing) {
  // Entry c is bound to `third`, whose only item is at 2010.
  const ComPtr<Dispatch> scan = findCategory(*categories, controller->scanCategoryId());
  const ComPtr<Dispatch> item = dispatchOf(callMethod(*scan, L"findPathProperty", {Variant(std::int32_t{2010})}));
  third->puts[L"knownServicePorts"] = Variant(L"kept");
  third->lastError = L"The longest period must be a whole number of seconds from 10 to 86400";
  // While lastError is set, the change is refused, the error is shown, and nothing the schema
  // holds is saved.
  EXPECT_FALSE(controller->OnStringChanged(item));
  EXPECT_EQ(dialogs.messageTexts().back(), third->lastError);
  EXPECT_TRUE(value(saved(2), L"knownServicePorts").isEmpty()) << "nothing of the schema's was saved";

  third->lastError.clear();
  // Once the error is cleared, the change is accepted and the schema's knownServicePorts is saved
  // into entry 2.
  EXPECT_TRUE(controller->OnStringChanged(item));
  EXPECT_EQ(value(saved(2), L"knownServicePorts"), Variant(L"kept"));
}

}  // namespace
}  // namespace orvane
