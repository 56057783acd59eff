// The generated firewall day (tests/fixtures/firewall_day.h) through the three components as
// the console's runs call them: trained on the day before, then "Analyze" on the day, the
// analyst's marks on two findings, and "Analyze" twice more. Each Analyze starts from the model's
// verdicts as a classification writes them (FirewallComponentRig::giveVerdicts), the marked
// events decided by their precedents. What is measured: for each planted item the events found
// and where the results list shows them, the background events flagged, and whether the marks
// stood. Shared by the day's road test and its benchmark, which times the stages.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/oleaut/conversion.h"
#include "tests/automation/firewall_components_fixture.h"

namespace orvane::testing {

// The rows the results list shows (the report's "Maximum number of reported events").
inline constexpr std::size_t kListRows = 500;
inline constexpr float kGoodMark = 0.95f;
inline constexpr float kBadMark = 0.01f;

// The analyses rank their findings below every membership the model gives (from 0.05 here):
// under this bound.
inline constexpr float kFindingsBand = 1e-7f;

// A marked event as a later Analyze left it.
struct MarkAfterRun {
  float mark = 0;               // what the analyst gave it
  bool markedAFinding = false;  // the analyses had flagged it when it was marked
  bool decidedByMark = false;   // the results still say a mark decided it ...
  float recordedMark = -1;      // ... and which (the model's own row among the aspects)
  bool finding = false;         // the analyses flag it now
  float membership = -1;        // -1: the event is gone
};

// Whether a mark stood through a later Analyze, as the results promise: the results keep the
// mark as given; a mark milder than Bad decides the membership as marked; a mark as severe as
// Bad or more never rates an event less severe than the analyses do, so a marked finding stays
// among the findings where they rank it, and any other event keeps the mark's membership.
inline bool markStood(const MarkAfterRun& m) {
  if (!m.decidedByMark || m.recordedMark != m.mark) return false;
  if (m.mark <= kBadMark && m.finding) return m.membership >= 0.0f && m.membership < kFindingsBand;
  if (m.mark <= kBadMark && m.markedAFinding) return false;
  return m.membership == m.mark;
}

struct PlantedFigures {
  int planted = 0;
  int found = 0;
  std::size_t firstRow = 0;  // 1-based place of its first event in the list; 0 when not listed
  int inList = 0;            // its events within the list's rows
  std::set<std::wstring> agents;
};

struct DayFigures {
  std::size_t events = 0;
  std::map<int, PlantedFigures> items;  // by DayItem
  std::vector<std::wstring> background;  // flagged events of no planted item: "id|agent|summary"
  std::vector<std::wstring> repeated;    // events with more than one finding
  std::size_t findings = 0;              // what the analyses reported: an agent and its text
  std::vector<std::wstring> trainingNotes, notes;
  double backgroundPercent() const { return events ? 100.0 * static_cast<double>(background.size()) / events : 0.0; }
};

class FirewallDayRun : public FirewallComponentRig {
 public:
  // Runs a stage (named "train fw1-scan.wsc", "classify ..." and so on); the benchmark times it.
  using Stage = std::function<void(const std::string& name, const std::function<void()>& stage)>;

  explicit FirewallDayRun(DayShape shape, Stage stage = {})
      : shape_(shape), stage_(stage ? std::move(stage) : [](const std::string&, const std::function<void()>& run) { run(); }),
        training_(shape, false), day_(shape, true) {
    for (const DayConnection& c : day_.rows())
      if (c.planted != 0) plantedItem_[keyOf(c)] = c.planted;
  }

  const FirewallDay& day() const { return day_; }

  void train() {
    stage_("copy the training day", [&] { useRows(connectionsOf(training_.rows())); });
    figures.trainingNotes = runComponents("train");
  }

  // One "Analyze" of the day: the model's verdicts (the marks kept as precedents), then the
  // components; the figures are taken from what it leaves.
  void analyze() {
    stage_("copy the day", [&] { useRows(connectionsOf(day_.rows())); });
    giveVerdicts(marks);
    figures.notes = runComponents("classify");
    measure();
  }

  // The analyst marks the first listed event of one planted item Good and of another Bad.
  void markFindings(int goodItem, int badItem) {
    const std::vector<std::int32_t> order = listOrder();
    for (const auto& [item, mark] : {std::pair{goodItem, kGoodMark}, std::pair{badItem, kBadMark}})
      for (std::int32_t id : order)
        if (itemOf(id) == item) {
          marks[id] = mark;
          if (isFinding(id)) markedFindings_.insert(id);
          break;
        }
  }

  // Each marked event as the results hold it now.
  std::map<std::int32_t, MarkAfterRun> marksAfterRun() {
    std::map<std::int32_t, MarkAfterRun> now;
    for (const auto& [id, mark] : marks) {
      MarkAfterRun& m = now[id];
      m.mark = mark;
      m.markedAFinding = markedFindings_.count(id) > 0;
      m.finding = isFinding(id);
      const std::wstring event = std::to_wstring(id);
      for (const std::wstring& row : query(L"select membership, orvane_ClassifiedByAgent from " + mainTable() +
                                           L" where orvane_EventID = " + event)) {
        const std::size_t bar = row.find(L'|');
        m.membership = numberIn(row.substr(0, bar));
        m.decidedByMark = row.substr(bar + 1) == L"4";
      }
      for (const std::wstring& row : query(L"select membership from " + aspects() + L" where orvane_EventID = " + event +
                                           L" and (orvane_ClassifiedByAgent = '' or orvane_ClassifiedByAgent is null)"))
        m.recordedMark = numberIn(row);
    }
    return now;
  }
  bool marksStood() {
    for (const auto& [id, after] : marksAfterRun())
      if (!markStood(after)) return false;
    return true;
  }

  // A digest of what the analyses leave in the results: every finding (its event, agent and
  // text) and every event's membership, in the order of the events. Two runs that found and
  // ranked the same have the same digest.
  std::uint64_t resultsDigest() {
    std::uint64_t hash = 14695981039346656037ull;
    const auto add = [&hash](const std::wstring& text) {
      for (const char c : toUtf8(text + L"\n")) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
      }
    };
    for (const std::wstring& row : query(L"select orvane_EventID, orvane_ClassifiedByAgent, orvane_TopmostSummary from " +
                                         aspects() + L" where orvane_ClassifiedByAgent <> '' order by 1, 2, 3"))
      add(row);
    for (const std::wstring& row : query(L"select orvane_EventID, membership from " + mainTable() + L" order by 1"))
      add(row);
    return hash;
  }

  DayFigures figures;
  std::map<std::int32_t, float> marks;  // event id -> membership

 private:
  static std::wstring keyOf(const DayConnection& c) {
    return fromUtf8(c.local) + L"|" + std::to_wstring(c.localPort) + L"|" + fromUtf8(c.foreign) + L"|" +
           std::to_wstring(c.foreignPort);
  }
  static float numberIn(const std::wstring& text) {
    return static_cast<float>(toDouble(Variant(text), kLocaleEnglishUS));
  }
  bool isFinding(std::int32_t id) {
    return !query(L"select 1 from " + aspects() + L" where orvane_ClassifiedByAgent <> '' and orvane_EventID = " +
                  std::to_wstring(id))
                .empty();
  }
  int itemOf(std::int32_t id) const {
    const auto found = eventItem_.find(id);
    return found == eventItem_.end() ? 0 : found->second;
  }

  std::vector<std::wstring> runComponents(const char* method) {
    std::vector<std::wstring> notes;
    for (const char* file : {kScan, kAggregate, kPeriodic}) {
      stage_(std::string(method) + " " + file, [&] {
        ComPtr<ScriptComponent> schema = bindWithPortLists(file);
        if (std::string(file) == kScan && shape_.scanHistorySeconds > 0)
          putProperty(*schema, L"secondsInHistory", Variant(static_cast<std::int32_t>(shape_.scanHistorySeconds)));
        const std::wstring note = toText(callMethod(*schema, fromUtf8(method)));
        if (!note.empty()) notes.push_back(note);
      });
    }
    return notes;
  }

  void measure() {
    eventItem_.clear();
    for (const std::wstring& row :
         query(L"select orvane_EventID, LaddrIP, LaddrPort, FaddrIP, FaddrPort from " + mainTable())) {
      const std::size_t bar = row.find(L'|');
      const auto item = plantedItem_.find(row.substr(bar + 1));
      if (item != plantedItem_.end()) eventItem_[std::stoi(row.substr(0, bar))] = item->second;
    }
    DayFigures measured;
    measured.trainingNotes = std::move(figures.trainingNotes);
    measured.notes = std::move(figures.notes);
    measured.events = day_.rows().size();
    for (const DayConnection& c : day_.rows())
      if (c.planted != 0) ++measured.items[c.planted].planted;
    std::set<std::int32_t> flagged;
    std::set<std::wstring> findings;
    for (const std::wstring& row : query(L"select orvane_EventID, orvane_ClassifiedByAgent, orvane_TopmostSummary from " +
                                         aspects() + L" where orvane_ClassifiedByAgent <> ''")) {
      const std::int32_t id = std::stoi(row.substr(0, row.find(L'|')));
      const std::wstring agent = row.substr(row.find(L'|') + 1, row.find(L'|', row.find(L'|') + 1) - row.find(L'|') - 1);
      if (!flagged.insert(id).second) measured.repeated.push_back(row);
      findings.insert(row.substr(row.find(L'|') + 1));
      const int item = itemOf(id);
      if (item == 0) {
        measured.background.push_back(row);
        continue;
      }
      PlantedFigures& figures = measured.items[item];
      ++figures.found;
      figures.agents.insert(agent);
    }
    measured.findings = findings.size();
    const std::vector<std::int32_t> order = listOrder();
    for (std::size_t row = 0; row < order.size(); ++row) {
      const int item = itemOf(order[row]);
      if (item == 0 || !flagged.count(order[row])) continue;
      PlantedFigures& figures = measured.items[item];
      if (figures.firstRow == 0) figures.firstRow = row + 1;
      if (row < kListRows) ++figures.inList;
    }
    figures = std::move(measured);
  }

  DayShape shape_;
  Stage stage_;
  FirewallDay training_, day_;
  std::map<std::wstring, int> plantedItem_;  // "local|port|foreign|port" -> DayItem
  std::map<std::int32_t, int> eventItem_;    // event id -> DayItem, of the day in the target
  std::set<std::int32_t> markedFindings_;   // marked events the analyses had flagged then
};

}  // namespace orvane::testing
