// Which controller of the "Baseline Settings" page gets each change, and when the training
// period is refreshed.
#include "console/pages/baseline/data_and_analysis_routing.h"

#include <gtest/gtest.h>

#include "tests/console/runs/schema_stubs.h"

namespace orvane {
namespace {

// Records "<name>.<handler>" for every call; recognises every item.
class SpyController : public PropertyChangeHandler, public BaselineScheduling {
 public:
  SpyController(std::wstring name, std::vector<std::wstring>& log) : name_(std::move(name)), log_(log) {}
  bool OnCategoryChanged(const ComPtr<Dispatch>&) override { return record(L"category"); }
  bool OnChoiceChanged(const ComPtr<Dispatch>&) override { return record(L"choice"); }
  bool OnBoolChanged(const ComPtr<Dispatch>&) override { return record(L"bool"); }
  bool OnPathChanged(const ComPtr<Dispatch>&) override { return record(L"path"); }
  bool OnStringChanged(const ComPtr<Dispatch>&) override { return record(L"string"); }
  Variant OnDropdownRequest(const ComPtr<Dispatch>&) override {
    record(L"dropdown");
    return Variant(name_);
  }
  void RefreshTrainSchedule() override { record(L"refresh"); }
  void SaveBaselineSettings() override { record(L"save"); }

 private:
  // Appends "<name>.<what>" to the shared log and returns true, so every handler claims its item.
  bool record(const wchar_t* what) {
    log_.push_back(name_ + L"." + what);
    return true;
  }
  std::wstring name_;
  std::vector<std::wstring>& log_;
};

// The three spies share one log. The router gets the source spy, a columns callback that logs
// "columns shown", the scheduling spy in both of its roles, and the analysis spy.
struct RoutedPage {
  RoutedPage()
      : dataSource(L"source", log),
        scheduling(L"baseline", log),
        analysis(L"analysis", log),
        router(dataSource, [this] { log.push_back(L"columns shown"); }, scheduling, scheduling, analysis) {}

  ComPtr<Dispatch> item(std::int32_t id) {
    auto stub = makeCom<testing::RecordingObject>(L"item", std::make_shared<std::vector<std::wstring>>());
    stub->answers[L"UniqueID"] = Variant(id);
    return ComPtr<Dispatch>(stub);
  }
  // What a change of kind handler to the item of id reached.
  std::vector<std::wstring> change(const std::wstring& handler, std::int32_t id) {
    // The log is cleared first, so only this change's calls come back.
    log.clear();
    const ComPtr<Dispatch> changed = item(id);
    if (handler == L"category") router.OnCategoryChanged(changed);
    if (handler == L"choice") router.OnChoiceChanged(changed);
    if (handler == L"bool") router.OnBoolChanged(changed);
    if (handler == L"path") router.OnPathChanged(changed);
    if (handler == L"string") router.OnStringChanged(changed);
    if (handler == L"dropdown") router.OnDropdownRequest(changed);
    return log;
  }

  std::vector<std::wstring> log;
  SpyController dataSource, scheduling, analysis;
  DataAndAnalysisRouter router;
};

using Log = std::vector<std::wstring>;

// Ids 10, 64, 2000 and 2001 are probed. Below 64 goes to the source, 64 and 2000 go to the
// baseline, and 2001 goes to analysis. Category changes reach only analysis, at 2001. A path
// change below 2001 is followed by a baseline refresh and save, and a dropdown always goes to the
// source.
TEST(DataAndAnalysisRouting, EachChangeReachesTheControllerOfItsItem) {
  struct Case {
    const wchar_t* handler;
    Log at10, at64, at2000, at2001;
  };
  const Case cases[] = {
      {L"category", {}, {}, {}, {L"analysis.category"}},
      {L"choice", {L"source.choice"}, {L"baseline.choice"}, {L"baseline.choice"}, {L"analysis.choice"}},
      {L"bool", {L"source.bool"}, {L"baseline.bool"}, {L"baseline.bool"}, {L"analysis.bool"}},
      {L"string", {L"source.string"}, {L"baseline.string"}, {L"baseline.string"}, {L"analysis.string"}},
      {L"path",
       {L"source.path", L"baseline.refresh", L"baseline.save"},
       {L"baseline.path", L"baseline.refresh", L"baseline.save"},
       {L"baseline.path", L"baseline.refresh", L"baseline.save"},
       {L"analysis.path"}},
      {L"dropdown", {L"source.dropdown"}, {L"source.dropdown"}, {L"source.dropdown"}, {L"source.dropdown"}},
  };
  RoutedPage page;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handler);
    EXPECT_EQ(page.change(c.handler, 10), c.at10);
    EXPECT_EQ(page.change(c.handler, 64), c.at64);
    EXPECT_EQ(page.change(c.handler, 2000), c.at2000);
    EXPECT_EQ(page.change(c.handler, 2001), c.at2001);
  }
  // Even at 2001 the router returns the source's dropdown answer.
  EXPECT_EQ(page.router.OnDropdownRequest(page.item(2001)), Variant(L"source"));
}

TEST(DataAndAnalysisRouting, ThePeriodRefreshesAfterExactlyTheChangesThatMaySaveASource) {
  RoutedPage page;
  // For ids 0 to 63: choices at 2, 7, 8, 12, 16 and 21 and the bool at 23 add a refresh, strings
  // never do, and paths always add a refresh and a save.
  for (std::int32_t id = 0; id < 64; ++id) {
    SCOPED_TRACE(id);
    const bool choiceRefreshes = id == 2 || id == 7 || id == 8 || id == 12 || id == 16 || id == 21;
    EXPECT_EQ(page.change(L"choice", id).size(), choiceRefreshes ? 2u : 1u);
    EXPECT_EQ(page.change(L"bool", id).size(), id == 23 ? 2u : 1u);
    EXPECT_EQ(page.change(L"string", id).size(), 1u);
    EXPECT_EQ(page.change(L"path", id).size(), 3u);
  }
}

TEST(DataAndAnalysisRouting, TheSourceColumnsComeBackBeforeTheFirstSourceChangeAfterTheResults) {
  RoutedPage page;
  // After resultsShown, a baseline change (70) does not bring the source columns back.
  page.router.resultsShown();
  EXPECT_EQ(page.change(L"choice", 70), Log{L"baseline.choice"});
  EXPECT_FALSE(page.router.sourceColumnsShown());
  // The first source change logs "columns shown" before its handler runs, and only once.
  EXPECT_EQ(page.change(L"bool", 4), (Log{L"columns shown", L"source.bool"}));
  EXPECT_EQ(page.change(L"bool", 4), Log{L"source.bool"});
  page.router.resultsShown();
  // A dropdown request counts as a source change, even for item 2001.
  EXPECT_EQ(page.change(L"dropdown", 2001), (Log{L"columns shown", L"source.dropdown"}));
}

}  // namespace
}  // namespace orvane
