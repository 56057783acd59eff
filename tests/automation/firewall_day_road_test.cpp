// A generated day of ordinary traffic with scans and beacons planted in it, through the three
// firewall components as the console runs them: trained on the day before, classifying the day.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>

#include "tests/automation/firewall_components_fixture.h"

namespace orvane {
namespace {

using testing::DayConnection;
using testing::FirewallDay;

class FirewallDayRoad : public ::testing::Test, public testing::FirewallComponentRig {
 protected:
  // Each component trains on, or classifies, the rows in use; the texts they answer.
  std::vector<std::wstring> runComponents(const char* method) {
    std::vector<std::wstring> notes;
    for (const char* file : {testing::kScan, testing::kAggregate, testing::kPeriodic}) {
      const std::wstring note = toText(callMethod(*bindWithPortLists(file), fromUtf8(method)));
      if (!note.empty()) notes.push_back(note);
    }
    return notes;
  }
};

std::wstring keyOf(const std::string& local, int localPort, const std::string& foreign, int foreignPort) {
  return fromUtf8(local) + L"|" + std::to_wstring(localPort) + L"|" + fromUtf8(foreign) + L"|" +
         std::to_wstring(foreignPort);
}

TEST_F(FirewallDayRoad, EachPlantedItemIsFoundOnceOnEachEventAndNoBackgroundIsFlagged) {
  const testing::DayShape shape = testing::shortDay();
  useRows(testing::connectionsOf(FirewallDay(shape, false).rows()));
  const std::vector<std::wstring> trainingNotes = runComponents("train");
  const FirewallDay day(shape, true);
  useRows(testing::connectionsOf(day.rows()));
  const std::vector<std::wstring> notes = runComponents("classify");

  // The chatty pair cannot be a beacon and is left out, and the run is told so.
  const std::wstring chatty = L"(the busiest: " + fromUtf8(testing::kChattyHost) + L" to " +
                              fromUtf8(testing::kChattyServer) + L" port 8080, 7200 calls, up to ";
  for (const auto* said : {&trainingNotes, &notes}) {
    ASSERT_EQ(said->size(), 1u);
    EXPECT_NE(said->front().find(chatty), std::wstring::npos) << toUtf8(said->front());
  }

  std::map<std::wstring, int> plantedItem;
  std::map<int, int> planted;
  for (const DayConnection& c : day.rows()) {
    if (c.planted == 0) continue;
    plantedItem[keyOf(c.local, c.localPort, c.foreign, c.foreignPort)] = c.planted;
    ++planted[c.planted];
  }
  const auto findings = query(L"select a.orvane_EventID, a.orvane_ClassifiedByAgent, m.LaddrIP, m.LaddrPort, "
                              L"m.FaddrIP, m.FaddrPort from " + aspects() + L" a join [" +
                              target->store().mainTableName() + L"] m on m.orvane_EventID = a.orvane_EventID");
  std::map<int, int> found;
  std::map<int, std::set<std::wstring>> agents;
  std::set<std::wstring> events;
  std::vector<std::wstring> background, repeated;
  for (const std::wstring& row : findings) {
    const std::size_t first = row.find(L'|'), second = row.find(L'|', first + 1);
    const std::wstring event = row.substr(0, first);
    const std::wstring agent = row.substr(first + 1, second - first - 1);
    const auto item = plantedItem.find(row.substr(second + 1));
    if (!events.insert(event).second) repeated.push_back(row);
    if (item == plantedItem.end()) {
      background.push_back(row);
      continue;
    }
    ++found[item->second];
    agents[item->second].insert(agent);
  }
  std::cout << "planted item            found / planted   by\n";
  for (int item = 1; item <= testing::kDayItemCount; ++item) {
    std::cout << "  " << testing::dayItemName(item) << ": " << found[item] << " / " << planted[item] << "  ";
    for (const auto& agent : agents[item]) std::cout << toUtf8(agent) << " ";
    std::cout << "\n";
  }
  std::cout << "background flagged: " << background.size() << " of " << day.rows().size() << " events\n";

  EXPECT_EQ(background, std::vector<std::wstring>{});
  EXPECT_EQ(repeated, std::vector<std::wstring>{}) << "one finding per event";
  for (const auto& [item, agent] : {std::pair{testing::kFastScan, L"Slow scan recognition"},
                                    std::pair{testing::kSlowScan, L"Slow scan recognition"},
                                    std::pair{testing::kSweep, L"Slow scan recognition"},
                                    std::pair{testing::kBeacon, L"Periodic sequences"}}) {
    SCOPED_TRACE(testing::dayItemName(item));
    EXPECT_EQ(found[item], planted[item]);
    EXPECT_EQ(agents[item], std::set<std::wstring>{agent});
  }
  // A call that strays by a second changes the whole-second interval the periodic search
  // groups by: no run of twelve equal intervals remains.
  EXPECT_EQ(found[testing::kJitteredBeacon], 0);
}

}  // namespace
}  // namespace orvane
