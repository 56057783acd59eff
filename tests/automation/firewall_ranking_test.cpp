// The firewall components' ranking of findings: a script of steps over tables of the run, each
// finding numbered once, which must rank exactly as the single statement it replaced. That
// statement is kept here as the reading of the ranking's rules; both run on copies of the same
// small results and every event's membership is compared.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ado/catalog.h"
#include "platform/ado/connection.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/statement_progress.h"
#include "tests/automation/firewall_components_fixture.h"
#include "tests/automation/query_rows.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane::firewall_ranking {
namespace {

namespace fs = std::filesystem;

// The three component scripts whose shared ranking and findings code is compared, in the order the
// classification runs call them.
const char* const kComponents[] = {testing::kScan, testing::kAggregate, testing::kPeriodic};

// Reads the whole script from the source tree as bytes; a file that cannot be opened gives "",
// which the callers' empty checks then report.
std::string componentText(const char* file) {
  std::ifstream in(fs::path(ORVANE_SOURCE_DIR) / "resources" / "BuiltinModelTypes" / "Scripts" / file,
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A resource's text, "" when the component has none of that id.
std::string resourceOf(const std::string& component, const std::string& id) {
  // The opening tag includes the id's closing quote, so the id "rank" does not match
  // "rankFindings"; only the first resource of that id is taken.
  const std::string open = "<resource id=\"" + id + "\"><![CDATA[";
  const std::size_t start = component.find(open);
  if (start == std::string::npos) return {};
  // The close is searched from the opening tag on, and the returned text lies between the CDATA
  // markers, neither marker included; an unclosed resource gives "".
  const std::size_t end = component.find("]]></resource>", start);
  return end == std::string::npos ? std::string() : component.substr(start + open.size(), end - start - open.size());
}

// A function of the component's script from its first line to its closing brace at column 0.
std::string functionOf(const std::string& component, const std::string& name) {
  // The name must begin a line after a newline and be followed by "(", so "writeFindings" does not
  // match "writeFindingText" and a function on the script's very first line is not found.
  const std::size_t start = component.find("\nfunction " + name + "(");
  if (start == std::string::npos) return {};
  // The function ends at the first line after its start that is a lone "}"; the returned text
  // starts at "function" and ends with that brace, without the newline after it. For "\nfunction
  // f(){\n}\n", start 0 and end 14 give the 15 characters from index 1 to the brace.
  const std::size_t end = component.find("\n}\n", start);
  return end == std::string::npos ? std::string() : component.substr(start + 1, end + 2 - start - 1);
}

// The ranking as one statement, before it was taken into steps.
const char* const kSingleStatementRanking = R"sql(update [%MAIN%] set membership = ranked.membership from (
  with aspects as (
    select a.orvane_EventID as id, a.orvane_ClassifiedByAgent as agent, a.orvane_TopmostSummary as summary,
           e.FaddrIP as faddr, e.LaddrIP as laddr, e.%TIME% as at, e.orvane_ClassifiedByAgent as decided,
           case when e.orvane_ClassifiedByAgent = 4 then (select min(m.membership) from [%MAIN%_Aspects] m
             where m.orvane_EventID = e.orvane_EventID
               and (m.orvane_ClassifiedByAgent = '' or m.orvane_ClassifiedByAgent is null)) end as marked
    from [%MAIN%_Aspects] a join [%MAIN%] e on e.orvane_EventID = a.orvane_EventID
    where a.orvane_ClassifiedByAgent <> ''),
  flagged as (select * from aspects where decided is null or decided not in (2, 4) or marked <= 0.01),
  analyses as (select id, count(distinct agent) as analyses from flagged group by id),
  pairs as (select FaddrIP as faddr, LaddrIP as laddr, count(*) as events,
                   min(case when membership < 1e-8 and (orvane_ClassifiedByAgent is null
                                 or orvane_ClassifiedByAgent not in (2, 4))
                                 and orvane_EventID not in (select id from flagged) then membership end) as lowest
            from [%MAIN%]
            where (FaddrIP in (select faddr from flagged) and (FaddrIP, LaddrIP) in (select faddr, laddr from flagged))
               or (membership < 1e-8 and (orvane_ClassifiedByAgent is null or orvane_ClassifiedByAgent not in (2, 4))
                   and orvane_EventID not in (select id from flagged))
            group by FaddrIP, LaddrIP),
  findings as (
    select f.agent, f.summary, count(*) as size, max(n.analyses) as analyses, min(f.id) as first,
           min(p.events) as pairEvents
    from flagged f join analyses n on n.id = f.id
      left join pairs p on p.faddr = f.faddr and p.laddr = f.laddr
    group by f.agent, f.summary),
  placed as (
    select f.id, f.at, f.marked, w.analyses, w.size, w.pairEvents, w.first,
           row_number() over (partition by f.agent, f.summary order by f.at, f.id) as position,
           row_number() over (partition by f.id order by w.analyses desc, w.size desc, w.pairEvents, w.first) as choice
    from flagged f join findings w on w.agent = f.agent and w.summary = f.summary),
  lowest as (select max(0, min(coalesce(min(lowest), 1), 1e-8)) as scale from pairs)
  select p.id as id,
         min((select scale from lowest) * (row_number() over (order by p.position > 3, p.analyses desc, p.size desc,
             p.pairEvents, p.first, p.at, p.id) - 1) / count(*) over (), coalesce(p.marked, 1)) as membership
  from placed p where p.choice = 1) as ranked
  where [%MAIN%].orvane_EventID = ranked.id)sql";

// The next search starts after the inserted value, so a value that itself contains the placeholder
// is not replaced again and the loop always ends.
void replaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
}

// The ranking's text with its places filled as the component's preprocessSql fills them.
std::wstring rankingFor(std::string text, const std::string& mainTable) {
  // Filled before %RANK%, whose value holds the table name but no placeholder; "[%MAIN%_Aspects]"
  // becomes "[Steps_Aspects]" for the table "Steps".
  replaceAll(text, "%MAIN%", mainTable);
  replaceAll(text, "%RANK%", "orvane_ranking_" + mainTable);
  // The time column is the evtDateTimeUTC column that RankedResults::fill creates.
  replaceAll(text, "%TIME%", "[evtDateTimeUTC]");
  return fromUtf8(text);
}

// A foreign and a local address; nullptr for NULL.
struct HostPair {
  // Turned into an SQL literal by literal(), so nullptr is stored as NULL.
  const char* faddr;
  const char* laddr;
};

// An event of the results. Memberships and verdicts are SQL literals ("NULL" for none); at is
// minutes into the day.
struct RankedEvent {
  // The event id, also its row key and the id of its own aspect.
  int id;
  // Written into the SQL as it stands, so "NULL", "0" and "2e-10" are all valid.
  const char* membership;
  HostPair pair;
  // Stored as the timestamp 46000 + at / 1440, a day number plus the fraction of the day; 720
  // minutes gives 46000.5.
  double at;
  // The ranking sets apart verdicts 2 and 4, and for 4 takes the lowest membership of the event's
  // aspects whose agent is empty or NULL as the cap on its rank.
  const char* decided = "NULL";
};

// A row of the aspects beside each event's own (agent '', the event's membership): a finding's
// (agent and summary, membership 0) or another of the model's or an analyst's.
struct RankedAspect {
  int id;
  // A finding's agent; nullptr stores NULL and "" an aspect of no analysis, which the ranking does
  // not count as a finding.
  const char* agent;
  const char* summary;
  // Findings' aspects default to 0; marks of analysts give their membership here.
  const char* membership = "0";
};

struct RankingCase {
  const char* name;
  std::vector<RankedEvent> events;
  std::vector<RankedAspect> aspects;
  // Checked against the untouched copy of the results, so a case where nothing is flagged must
  // leave every membership as given.
  bool changes = true;  // whether the ranking changes any membership
};

// Single quotes inside are doubled, so "O'Neil" becomes 'O''Neil'; nullptr becomes NULL without
// quotes.
std::string literal(const char* text) {
  if (!text) return "NULL";
  std::string quoted = "'";
  for (const char* c = text; *c; ++c) quoted += *c == '\'' ? std::string("''") : std::string(1, *c);
  return quoted + "'";
}

// A number as SQL reads it, whatever the locale's decimal sign.
std::string number(double value) {
  // std::to_chars writes the shortest text that reads back to the same double, always with a dot,
  // so the value in the SQL is the one given; 40 characters hold any double.
  char text[40];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Results shaped as a classification leaves them, in a database file of their own.
class RankedResults {
 public:
  // The connection string names a database file in the scratch folder; the file is created first
  // and then opened.
  RankedResults() {
    const std::wstring jet = L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder_.wide("results.mdb");
    ado::Catalog::create(jet);
    connection->open(jet);
  }

  // A copy of the case's results under the main table's name.
  void fill(const std::string& table, const RankingCase& c) {
    // Paired with the commit at the end of fill; every statement between them belongs to one
    // transaction.
    run("begin");  // one write of the file instead of one per row
    // NOCASE on the addresses makes host pairs spelled in other letter case, such as the IPv6
    // case's, group and join as one.
    run("create table [" + table + "] (orvane_EventID INTEGER PRIMARY KEY, membership float, "
        "FaddrIP text COLLATE NOCASE, LaddrIP text COLLATE NOCASE, evtDateTimeUTC timestamp, "
        "orvane_ClassifiedByAgent int)");
    // No key on the aspects, so an event may hold the same aspect twice, and an aspect may name an
    // event that does not exist, as the second case needs.
    run("create table [" + table + "_Aspects] (orvane_EventID int, membership float, "
        "orvane_ClassifiedByAgent varchar(250) COLLATE NOCASE, orvane_TopmostSummary text COLLATE NOCASE)");
    run("create index [idx_" + table + "_Aspects] on [" + table + "_Aspects] (orvane_EventID)");
    for (const RankedEvent& e : c.events) {
      // Each event gets its own aspect too, with agent '' and the event's membership, as a
      // classification leaves them.
      run("insert into [" + table + "] values (" + std::to_string(e.id) + ", " + e.membership + ", " +
          literal(e.pair.faddr) + ", " + literal(e.pair.laddr) + ", " + number(46000 + e.at / 1440) + ", " + e.decided + ")");
      run("insert into [" + table + "_Aspects] values (" + std::to_string(e.id) + ", " + e.membership +
          ", '', 'Impossible to estimate')");
    }
    // The case's aspects follow the events' own, in the case's order, so a case can write a later
    // finding's text first.
    for (const RankedAspect& a : c.aspects)
      run("insert into [" + table + "_Aspects] values (" + std::to_string(a.id) + ", " + a.membership + ", " +
          literal(a.agent) + ", " + literal(a.summary) + ")");
    run("commit");
  }

  // Every event's membership, "id|value" with every digit, in the order of the events.
  std::vector<std::wstring> memberships(const std::string& table) {
    // Each value is shown with its storage type and 17 significant digits, so two memberships that
    // differ only in their last bits or in type do not compare equal.
    return testing::queryRows(*connection, fromUtf8("select orvane_EventID, case when membership is null then 'NULL' "
                                                    "else typeof(membership) || ':' || printf('%.17g', membership) "
                                                    "end from [" + table + "] order by orvane_EventID"));
  }
  // The events whose memberships differ in the two tables, compared as `is` compares them.
  std::vector<std::wstring> differing(const std::string& one, const std::string& other) {
    // `is` treats two NULLs as equal and NULL against a value as unequal, where `=` would drop
    // both pairs.
    return testing::queryRows(*connection, fromUtf8("select a.orvane_EventID from [" + one + "] a join [" + other +
                                                    "] b on b.orvane_EventID = a.orvane_EventID "
                                                    "where not (a.membership is b.membership) order by 1"));
  }

  void run(const std::string& sql) { connection->execute(fromUtf8(sql)); }

  // Public so the tests run the ranking statements on it directly.
  ComPtr<ado::Connection> connection = makeCom<ado::Connection>();

 private:
  // Holds the database file the connection opens.
  testing::ScratchFolder folder_;
};

// The agents are the text of ClassifiedByAgent in the aspects; a finding is an agent with a
// summary.
const char* const kScanAgent = "Slow scan recognition";
const char* const kBeaconAgent = "Periodic sequence recognition";
const char* const kSweepAgent = "Port sweep recognition";

// Host pairs as FaddrIP and LaddrIP, shared by several events so the ranking's count of events per
// pair differs between findings.
constexpr HostPair kPairA{"203.0.113.8", "10.0.0.5"};
constexpr HostPair kPairB{"198.51.100.9", "10.0.0.7"};
constexpr HostPair kPairC{"192.0.2.44", "10.0.0.9"};

const std::vector<RankingCase>& rankingCases() {
  // Read through the single statement, the first case flags events 1 to 12 and has no unflagged
  // event below 1e-8, so the scale is min(1, 1e-8) = 1e-8 and each flagged event gets 1e-8 * (r -
  // 1) / 12 for its rank r. The first three events of every finding rank first: the scan's six (2,
  // 4, 6), the beacon's four (7, 9, 8), then the sweeps, 12 before 11 since its pair has one event
  // and 11's two; then the scan's 3, 1, 5 and the beacon's 10, rank 12. Events 13 to 16 keep their
  // memberships.
  static const std::vector<RankingCase> cases = {
      {"findings of several sizes, the first more than three events long",
       {{1, "0.4", kPairA, 50}, {2, "0.2", kPairA, 10}, {3, "0.6", kPairA, 40}, {4, "0.3", kPairA, 20},
        {5, "0.5", kPairA, 60}, {6, "0.1", kPairA, 30}, {7, "0.35", kPairB, 5}, {8, "0.45", kPairB, 25},
        {9, "0.55", kPairB, 15}, {10, "0.65", kPairB, 35}, {11, "0.15", kPairC, 1},
        {12, "0.25", {"192.0.2.45", "10.0.0.9"}, 2}, {13, "0.3", kPairA, 70}, {14, "0.7", {"192.0.2.1", "10.0.0.1"}, 3},
        {15, "0.05", kPairC, 4}, {16, "0.9", kPairB, 80}},
       {{1, kScanAgent, "203.0.113.8 scanned 10.0.0.5"}, {2, kScanAgent, "203.0.113.8 scanned 10.0.0.5"},
        {3, kScanAgent, "203.0.113.8 scanned 10.0.0.5"}, {4, kScanAgent, "203.0.113.8 scanned 10.0.0.5"},
        {5, kScanAgent, "203.0.113.8 scanned 10.0.0.5"}, {6, kScanAgent, "203.0.113.8 scanned 10.0.0.5"},
        {7, kBeaconAgent, "10.0.0.7 called 198.51.100.9 port 443 periodically"},
        {8, kBeaconAgent, "10.0.0.7 called 198.51.100.9 port 443 periodically"},
        {9, kBeaconAgent, "10.0.0.7 called 198.51.100.9 port 443 periodically"},
        {10, kBeaconAgent, "10.0.0.7 called 198.51.100.9 port 443 periodically"},
        {11, kSweepAgent, "192.0.2.44 swept port 22"}, {12, kSweepAgent, "192.0.2.45 swept port 22"}}},
      {"events two findings flag, an aspect twice and one of no event",
       {{1, "0.4", kPairA, 10}, {2, "0.2", kPairA, 20}, {3, "0.6", kPairA, 30}, {4, "0.3", kPairB, 40},
        {5, "0.5", kPairB, 50}, {6, "0.1", kPairC, 100}, {7, "0.35", kPairC, 5}, {8, "0.45", kPairC, 6},
        {9, "0.55", kPairC, 7}, {10, "0.65", kPairC, 8}, {11, "0.15", kPairC, 9}, {12, "0.25", kPairC, 11},
        {50, "0.3", kPairB, 12}, {51, "0.3", kPairB, 13}, {52, "0.3", kPairB, 14}, {53, "0.3", kPairB, 15}},
       {{1, kScanAgent, "s1"}, {2, kScanAgent, "s1"}, {3, kScanAgent, "s1"}, {4, kScanAgent, "s1"},
        {4, kBeaconAgent, "s2"}, {5, kBeaconAgent, "s2"}, {5, kBeaconAgent, "s2"},
        {6, kScanAgent, "s3"}, {7, kScanAgent, "s3"}, {8, kScanAgent, "s3"},
        {6, kScanAgent, "s4"}, {9, kScanAgent, "s4"}, {10, kScanAgent, "s4"}, {11, kScanAgent, "s4"},
        {12, kScanAgent, "s4"}, {99, kScanAgent, "s4"},
        {50, kScanAgent, "k"}, {51, kScanAgent, "k"}, {51, kBeaconAgent, nullptr}, {51, kSweepAgent, nullptr},
        {50, kBeaconAgent, "l"}, {52, kBeaconAgent, "l"}, {53, kBeaconAgent, "l"}}},
      {"findings alike but for their host pairs or first events",
       {{40, "0.4", kPairC, 1}, {41, "0.2", kPairA, 2}, {42, "0.6", kPairB, 3}, {43, "0.3", kPairA, 4},
        {45, "0.5", kPairC, 5}, {46, "0.1", kPairC, 6}, {47, "0.7", kPairC, 7}, {48, "0.8", kPairC, 8},
        {60, "0.5", {"192.0.2.7", "10.0.0.3"}, 50}, {61, "0.5", {"192.0.2.7", "10.0.0.3"}, 60},
        {62, "0.5", {"192.0.2.7", "10.0.0.3"}, 10}, {63, "0.5", {"192.0.2.7", "10.0.0.3"}, 20}},
       {{40, kScanAgent, "i"}, {41, kScanAgent, "i"}, {40, kScanAgent, "j"}, {42, kScanAgent, "j"},
        {60, kSweepAgent, "m"}, {61, kSweepAgent, "m"}, {62, kSweepAgent, "n"}, {63, kSweepAgent, "n"}}},
      {"an event two findings alike in all but its place in them flag",
       {{20, "0.4", kPairA, 90}, {21, "0.2", kPairA, 10}, {22, "0.6", kPairA, 20}, {23, "0.3", kPairA, 30},
        {24, "0.5", kPairA, 95}, {25, "0.1", kPairA, 96}, {26, "0.7", kPairA, 97}},
       {{20, kScanAgent, "e"}, {21, kScanAgent, "e"}, {22, kScanAgent, "e"}, {23, kScanAgent, "e"},
        {20, kScanAgent, "f"}, {24, kScanAgent, "f"}, {25, kScanAgent, "f"}, {26, kScanAgent, "f"}}},
      {"an event two findings alike in all but their first event and its place in them flag",
       {{27, "0.4", kPairA, 1}, {28, "0.2", kPairA, 2}, {29, "0.6", kPairA, 3}, {30, "0.3", kPairA, 50},
        {31, "0.5", kPairA, 60}, {32, "0.1", kPairA, 70}, {33, "0.7", kPairA, 80}},
       {{27, kScanAgent, "g"}, {28, kScanAgent, "g"}, {29, kScanAgent, "g"}, {30, kScanAgent, "g"},
        {30, kScanAgent, "h"}, {31, kScanAgent, "h"}, {32, kScanAgent, "h"}, {33, kScanAgent, "h"}}},
      {"an event two findings alike in all but its place in them flag, the later text's written first",
       {{20, "0.4", kPairA, 90}, {21, "0.2", kPairA, 10}, {22, "0.6", kPairA, 20}, {23, "0.3", kPairA, 30},
        {24, "0.5", kPairA, 95}, {25, "0.1", kPairA, 96}, {26, "0.7", kPairA, 97}},
       {{20, kScanAgent, "f"}, {24, kScanAgent, "f"}, {25, kScanAgent, "f"}, {26, kScanAgent, "f"},
        {20, kScanAgent, "e"}, {21, kScanAgent, "e"}, {22, kScanAgent, "e"}, {23, kScanAgent, "e"}}},
      {"an event a finding holds twice at its third and fourth places",
       {{1, "0.4", kPairA, 10}, {2, "0.2", kPairA, 20}, {3, "0.6", kPairA, 30}, {4, "0.3", kPairA, 40},
        {5, "0.5", kPairA, 50}, {6, "0.1", kPairB, 5}, {7, "0.7", kPairB, 6}, {8, "0.8", kPairB, 7}, {9, "0.9", kPairB, 8}},
       {{1, kScanAgent, "g"}, {2, kScanAgent, "g"}, {3, kScanAgent, "g"}, {3, kScanAgent, "g"}, {4, kScanAgent, "g"},
        {5, kScanAgent, "g"}, {6, kBeaconAgent, "h"}, {7, kBeaconAgent, "h"}, {8, kBeaconAgent, "h"},
        {9, kBeaconAgent, "h"}}},
      {"summaries and agents that differ only in letter case",
       {{1, "0.4", kPairA, 10}, {2, "0.2", kPairA, 20}, {3, "0.6", kPairA, 30}, {4, "0.3", kPairA, 40},
        {5, "0.5", kPairB, 1}, {6, "0.1", kPairB, 2}, {7, "0.35", kPairB, 3}, {8, "0.45", kPairC, 4},
        {10, "0.55", kPairC, 5}, {11, "0.65", kPairB, 6}, {12, "0.15", kPairB, 7}, {13, "0.25", kPairB, 8},
        {14, "0.75", kPairA, 9}, {15, "0.85", kPairA, 11}, {16, "0.95", kPairA, 12}},
       {{1, kScanAgent, "Host 10.0.0.5 scanned by 203.0.113.8"},
        {2, kScanAgent, "Host 10.0.0.5 scanned by 203.0.113.8"},
        {3, kScanAgent, "HOST 10.0.0.5 SCANNED BY 203.0.113.8"},
        {4, "slow scan RECOGNITION", "host 10.0.0.5 scanned by 203.0.113.8"},
        {5, kBeaconAgent, "b"}, {6, kBeaconAgent, "b"}, {7, kBeaconAgent, "b"},
        {8, "slow scan recognition", "x"}, {8, "SLOW SCAN RECOGNITION", "y"}, {10, kScanAgent, "Y"},
        {11, kSweepAgent, "k"}, {12, kSweepAgent, "k"}, {13, kSweepAgent, "k"},
        // Letters beyond A to Z are not alike in their other case: two findings.
        {14, kScanAgent, "Zugriff von MÜLLER"}, {15, kScanAgent, "zugriff von müller"},
        {16, kScanAgent, "ZUGRIFF VON MüLLER"}}},
      {"findings without a summary",
       {{1, "0.4", kPairA, 10}, {2, "0.2", kPairA, 20}, {3, "0.6", kPairA, 30}, {4, "0.3", kPairB, 40},
        {5, "0.5", kPairB, 50}, {6, "0.1", kPairC, 60}, {7, "0.7", kPairC, 70}},
       {{1, kScanAgent, "s"}, {2, kScanAgent, "s"}, {3, kScanAgent, "s"}, {4, kBeaconAgent, "b"}, {5, kBeaconAgent, "b"},
        {4, kSweepAgent, nullptr}, {6, kSweepAgent, nullptr}, {7, kSweepAgent, nullptr}}},
      {"a rule's verdict and analysts' marks",
       {{1, "0.4", kPairA, 10}, {2, "0.2", kPairA, 20, "2"}, {3, "0.005", kPairA, 30, "4"}, {4, "0", kPairA, 40, "4"},
        {5, "0.02", kPairA, 50, "4"}, {6, "0.3", kPairA, 60, "4"}, {7, "0.6", kPairB, 70}, {8, "0.8", kPairB, 80, "4"}},
       {{1, kScanAgent, "s"}, {2, kScanAgent, "s"}, {3, kScanAgent, "s"}, {4, kScanAgent, "s"}, {5, kScanAgent, "s"},
        {6, kScanAgent, "s"}, {7, kBeaconAgent, "b"}, {8, kBeaconAgent, "b"},
        {3, "", "Reclassified Event", "0.5"}, {4, "", "Reclassified Event", "0.4"}, {5, "", "Reclassified Event", "0.5"},
        {6, nullptr, "Reclassified Event", "0.001"}, {8, "", "Reclassified Event", "0.01"}}},
      {"unflagged events below the ceiling set the scale",
       {{1, "0.4", kPairA, 10}, {2, "0.2", kPairA, 20}, {3, "2e-10", kPairA, 30}, {4, "0.3", kPairB, 40},
        {5, "1e-9", {nullptr, "10.0.0.3"}, 50}, {6, "3e-10", kPairA, 60, "2"}, {7, "NULL", kPairC, 70},
        {8, "4e-10", kPairB, 80, "4"}, {9, "5e-10", kPairA, 90}, {10, "7e-10", {"192.0.2.1", "10.0.0.1"}, 95},
        {11, "0.5", kPairB, 99}},
       {{1, kScanAgent, "s"}, {2, kScanAgent, "s"}, {3, kScanAgent, "s"}, {4, kBeaconAgent, "b"}, {11, kBeaconAgent, "b"}}},
      {"events without a foreign or a local address",
       {{1, "0.4", {nullptr, "10.0.0.5"}, 10}, {2, "0.2", {nullptr, "10.0.0.5"}, 20},
        {3, "0.6", {"203.0.113.8", nullptr}, 30}, {4, "0.3", {"203.0.113.8", nullptr}, 40},
        {5, "0.5", kPairC, 50}, {6, "0.1", kPairC, 60}, {7, "0.7", kPairC, 70},
        {8, "0.8", {nullptr, nullptr}, 80}, {9, "0.9", {nullptr, nullptr}, 90}},
       {{1, kScanAgent, "s"}, {2, kScanAgent, "s"}, {3, kBeaconAgent, "b"}, {4, kBeaconAgent, "b"},
        {5, kSweepAgent, "w"}, {6, kSweepAgent, "w"}, {8, kSweepAgent, "n"}, {9, kSweepAgent, "n"}}},
      {"IPv6 addresses of one host pair spelled in other letter case",
       {{1, "0.4", {"2001:DB8::1", "FE80::A"}, 10}, {2, "0.2", {"2001:db8::1", "fe80::a"}, 20},
        {3, "0.6", {"2001:Db8::1", "fe80::A"}, 30}, {4, "0.3", {"2001:DB8::1", "fe80::a"}, 40},
        {5, "0.5", {"2001:db8::2", "fe80::b"}, 5}, {6, "0.1", {"2001:db8::2", "fe80::b"}, 15},
        {7, "0.7", {"2001:db8::2", "fe80::b"}, 25}},
       {{1, kScanAgent, "s"}, {2, kScanAgent, "s"}, {5, kBeaconAgent, "b"}, {6, kBeaconAgent, "b"}}},
      {"no event flagged: none found, one a rule decided, one an analyst marked above Bad",
       {{1, "1e-9", kPairA, 10}, {2, "NULL", kPairA, 20}, {3, "0.3", kPairB, 30, "4"},
        {4, "0.5", {nullptr, nullptr}, 40}, {5, "0.6", kPairB, 50, "2"}, {6, "0.7", kPairB, 60, "4"}},
       {{3, "", "Reclassified Event", "0.001"}, {4, nullptr, "Impossible to estimate", "0.2"},
        {5, kScanAgent, "s"}, {6, kScanAgent, "s"}},
       false},
  };
  // Built once and shared by the tests, so a case's events and aspects are the same in every test.
  return cases;
}

// The shared code must be identical in every component, so running the ranking of one of them
// stands for all three.
TEST(FirewallRanking, EveryComponentHoldsTheSameRankingAndFindingsCode) {
  const std::string first = componentText(kComponents[0]);
  for (const char* resource : {"rankFindings", "findingsTable", "writeFindingText", "writeFindings", "moveFindings"}) {
    const std::string expected = resourceOf(first, resource);
    // Without this, a resource absent from every component would compare "" with "" and pass.
    EXPECT_FALSE(expected.empty()) << resource;
    for (const char* component : kComponents)
      EXPECT_EQ(resourceOf(componentText(component), resource), expected) << component << " " << resource;
  }
  for (const char* function :
       {"runStatement", "withFindings", "writeFindings", "rankFindings", "dropRunTables", "runTableName"}) {
    const std::string expected = functionOf(first, function);
    EXPECT_FALSE(expected.empty()) << function;
    for (const char* component : kComponents)
      EXPECT_EQ(functionOf(componentText(component), function), expected) << component << " " << function;
  }
}

// Three copies of each case's results: Given left as it is, Steps ranked by the component's script
// and Single by the single statement.
TEST(FirewallRanking, StepsRankEveryCaseAsTheSingleStatement) {
  // Taken from the periodic component; the test above holds the other components to the same text.
  const std::string steps = resourceOf(componentText(testing::kPeriodic), "rankFindings");
  ASSERT_FALSE(steps.empty());
  for (const RankingCase& c : rankingCases()) {
    SCOPED_TRACE(c.name);
    RankedResults results;
    results.fill("Given", c);
    results.fill("Steps", c);
    results.fill("Single", c);
    results.connection->execute(rankingFor(steps, "Steps"));
    results.connection->execute(rankingFor(kSingleStatementRanking, "Single"));
    // Same type and every digit for every event, including events neither ranking touches.
    EXPECT_EQ(results.memberships("Steps"), results.memberships("Single"));
    // The same comparison as `is` makes it, so an event NULL in one table and set in the other is
    // listed.
    EXPECT_EQ(results.differing("Steps", "Single"), std::vector<std::wstring>{});
    // Whether the ranking changed anything is judged against the untouched copy, so each case's
    // changes flag is checked as well.
    EXPECT_EQ(!results.differing("Single", "Given").empty(), c.changes);
  }
}

// What a statement told the progress listener of its thread when it ended.
class StatementEnd final : public StatementProgressListener {
 public:
  // Takes the thread's listener place and keeps the one it replaced, giving it back on
  // destruction; copies are deleted because each copy would give it back again.
  StatementEnd() : before_(listenToStatements(this)) {}
  ~StatementEnd() override { listenToStatements(before_); }
  StatementEnd(const StatementEnd&) = delete;
  StatementEnd& operator=(const StatementEnd&) = delete;

  // Progress while a statement runs is ignored; only the count at its end is kept.
  void statementRows(std::int64_t, std::chrono::steady_clock::time_point) noexcept override {}
  // Each statement that ends while this listens overwrites the count, so the count is that of the
  // last statement run in its scope.
  void statementEnded(std::int64_t rows, std::chrono::steady_clock::time_point) noexcept override { rowsRead = rows; }

  // -1 until a statement ends.
  std::int64_t rowsRead = -1;

 private:
  // The listener restored when this one is destroyed.
  StatementProgressListener* before_;
};

// Writing the ranks into the results is the longest statement of a day of beacons (nearly every
// event's row rewritten): it reads the ranks and finds each event's row from its rank, so that
// the progress window counts the ranks written. Driven by lookups of the ranks it told nothing
// for over a minute.
TEST(FirewallRanking, WritingTheRanksTellsTheRanksItHasRead) {
  // The script is run in three pieces, the update that writes the ranks alone under the listener.
  const std::string steps = resourceOf(componentText(testing::kPeriodic), "rankFindings");
  const std::size_t update = steps.find("update [%MAIN%] set membership");
  ASSERT_NE(update, std::string::npos);
  // The update ends at the first ";" ending a line after it; end + 2 skips that terminator, so the
  // pieces together are the whole script.
  const std::size_t end = steps.find(";\n", update);
  ASSERT_NE(end, std::string::npos);
  RankedResults results;
  results.fill("Steps", rankingCases().front());
  // The steps before the update leave the ranks in a temporary table, counted next.
  results.connection->execute(rankingFor(steps.substr(0, update), "Steps"));
  const std::vector<std::wstring> ranked =
      testing::queryRows(*results.connection, L"select count(*) from temp.[orvane_ranking_Steps_ranked]");
  ASSERT_EQ(ranked.size(), 1u);
  const std::int64_t ranks = std::stoll(ranked[0]);
  // More than three ranks, so a count at the update's end cannot reach them by chance.
  ASSERT_GT(ranks, 3);
  {
    StatementEnd told;
    // Only the update runs inside the listener's scope, so rowsRead is its count alone: at least
    // one row read for each rank.
    results.connection->execute(rankingFor(steps.substr(update, end - update), "Steps"));
    EXPECT_GE(told.rowsRead, ranks);
  }
  // The rest of the script runs too, so Steps ends ranked as the full script ranks it, and the
  // split is shown to change no membership against the single statement.
  results.connection->execute(rankingFor(steps.substr(end + 2), "Steps"));
  results.fill("Single", rankingCases().front());
  results.connection->execute(rankingFor(kSingleStatementRanking, "Single"));
  EXPECT_EQ(results.differing("Steps", "Single"), std::vector<std::wstring>{});
}

}  // namespace
}  // namespace orvane::firewall_ranking
