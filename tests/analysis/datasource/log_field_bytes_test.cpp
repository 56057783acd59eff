// The firewall readers parse a line's bytes and decode only the texts they hand out. These
// tests hold them to the straightforward reading: every line decoded whole (fromUtf8), split
// as wide text and interpreted from the wide texts (a table holding the decoded fields).
//
// The generated logs mix valid rows with rows whose typed fields hold non-ASCII or malformed
// UTF-8 bytes, pass-through fields with such bytes, CR LF line ends, quoted fields and lines
// far longer than a read block. Which rows the straightforward reading accepts, drops or counts
// as malformed is decided here from the decoded field texts with the wide comparisons, so a
// byte comparison that misses a non-ASCII letter folding to an ASCII one (U+0130) shows.
#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/datasource/checkpoint_log_source.h"
#include "analysis/datasource/format_scanner.h"
#include "analysis/datasource/isa_log_source.h"
#include "analysis/datasource/log_field_bytes.h"
#include "analysis/datasource/netscreen_log_source.h"
#include "analysis/datasource/quoted_field_tokenizer.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"
#include "tests/analysis/datasource/firewall_log_test_support.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using namespace testing;  // ScratchFolder, TableSource, Rows, readRows, makeChecker

// How a field's value ends the reading of a row: read, refused when it is read (malformed),
// or refused only when the row is finished (an impossible date, an unknown month).
enum class Check { Ok, Malformed, MalformedAtFinish };

struct Pick {
  const char* bytes;
  Check check = Check::Ok;
};

enum class Outcome { Accepted, Dropped, Malformed };

// Non-ASCII, broken and cut UTF-8 for pass-through fields.
const std::vector<Pick> kTexts = {{"Allow web"}, {"caf\xC3\xA9"}, {"Z\xC3\xBCrich"}, {"bad\xFF" "byte"},
                                  {"cut\xE2\x82"}, {"\xC3"},        {""}};

class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}
  const Pick& pick(const std::vector<Pick>& picks) { return picks[random_() % picks.size()]; }
  bool chance(unsigned percent) { return random_() % 100 < percent; }
  std::string lineEnd() { return chance(30) ? "\r\n" : "\n"; }
  // Now and then a text far longer than the 64 KiB blocks of the block reader.
  std::string passThrough() {
    std::string text = pick(kTexts).bytes;
    if (chance(1)) text.append(70000, chance(50) ? 'x' : '\xC3');
    return text;
  }

 private:
  std::mt19937 random_;
};

std::wstring wide(const char* bytes) { return fromUtf8(bytes); }

// The straightforward reading of one row: fields in order, the first that is not read ends it.
struct RowModel {
  Outcome outcome = Outcome::Accepted;
  bool finishFails = false;
  // A field read in its turn; false once the row is refused.
  bool read(Check check) {
    if (outcome != Outcome::Accepted) return false;
    if (check == Check::Malformed) outcome = Outcome::Malformed;
    if (check == Check::MalformedAtFinish) finishFails = true;
    return outcome == Outcome::Accepted;
  }
  // An acceptance test: failing it drops the row.
  void require(bool accepted) {
    if (outcome == Outcome::Accepted && !accepted) outcome = Outcome::Dropped;
  }
  Outcome result() const { return outcome == Outcome::Accepted && finishFails ? Outcome::Malformed : outcome; }
};

struct Counts {
  std::size_t accepted = 0;
  std::size_t malformed = 0;
  void add(Outcome outcome) {
    if (outcome == Outcome::Accepted) ++accepted;
    if (outcome == Outcome::Malformed) ++malformed;
  }
};

// Reads the file's lines decoded whole, through the reader the raw source uses.
std::vector<std::wstring> decodedLines(LineReader& reader) {
  std::vector<std::wstring> lines;
  std::wstring line;
  while (reader.readLine(line)) lines.push_back(line);
  return lines;
}

std::vector<std::wstring> columnNames(DataSource& source) {
  FieldDescriptors columns;
  std::vector<std::wstring> names;
  for (const FieldDescriptor& column : source.fieldDescriptors(columns)) names.push_back(column.name);
  return names;
}

// Every raw row must hold the reference fields, and the interpreted source over the file must
// give exactly what it gives over a table of the reference fields.
void expectAgreement(const std::shared_ptr<RawLogSource>& raw, const std::vector<std::vector<std::wstring>>& reference,
                     const std::function<std::unique_ptr<InterpretedLogSource>(std::shared_ptr<DataSource>)>& interpret,
                     const Counts& expected) {
  const std::vector<std::wstring> rawNames = columnNames(*raw);
  std::vector<std::vector<Variant>> tableRows;
  std::size_t row = 0;
  for (; !raw->atEof(); raw->moveNext(false), ++row) {
    ASSERT_LT(row, reference.size());
    ASSERT_EQ(reference[row].size(), rawNames.size());
    std::vector<Variant> cells;
    for (std::size_t c = 0; c < rawNames.size(); ++c) {
      ASSERT_EQ(raw->getValueAt(static_cast<std::int32_t>(c)).bstr(), reference[row][c]) << "row " << row << " column " << c;
      cells.emplace_back(reference[row][c]);
    }
    tableRows.push_back(std::move(cells));
  }
  EXPECT_EQ(row, reference.size());
  EXPECT_EQ(raw->skippedLineCount(), 0u);

  raw->moveNext(true);
  auto fromFile = interpret(raw);
  auto fromTable = interpret(std::make_shared<TableSource>(rawNames, tableRows));
  const std::vector<std::wstring> names = columnNames(*fromFile);
  ASSERT_EQ(names, columnNames(*fromTable));
  const Rows fileRows = readRows(*fromFile, names);
  EXPECT_EQ(fileRows, readRows(*fromTable, names));
  EXPECT_EQ(fileRows.size(), expected.accepted);
  EXPECT_EQ(fromFile->badRowCount(), expected.malformed);
  EXPECT_EQ(fromTable->badRowCount(), expected.malformed);
}

TEST(LogFieldBytes, IsaRowsReadAsTheDecodedLines) {
  const std::vector<Pick> dates = {{"2009-12-29"}, {"12/29/2009"}, {"2009-12-\xFF" "29", Check::Malformed},
                                   {"2009-02-30", Check::MalformedAtFinish}, {"2009\xC3\xA9-12-29", Check::Malformed}};
  const std::vector<Pick> times = {{"10:05:00"}, {"10:0\xC3\xA9" "5:00", Check::Malformed}, {" 9:5:1"}};
  const std::vector<Pick> protocols = {{"tcp"}, {"UDP"}, {"icmp"}, {"t\xC3\xA7p"}, {"tc\xFF"}};
  const std::vector<Pick> addresses = {{"10.0.0.5:1034"}, {"10.0.0.\xC3\xA9:80"}, {"192.0.2.7:8\xFF"},
                                       {"h\xC3\xB6st", Check::Malformed}, {"10.9.9.9:53"}};
  const std::vector<Pick> networks = {{"Internal"}, {"External"}, {"Local Host"}, {"\xC4\xB0NTERNAL"}, {"Intern\xFF"}};
  const std::vector<Pick> actions = {{"Terminate"}, {"TERM\xC4\xB0NATE"}, {"Establish"}, {"Term\xFFinate"}};
  const std::vector<Pick> numbers = {{"120"}, {"12\xC3\xA9"}, {"\xFF"}, {"-7"}};

  Generator gen(23);
  std::string log = "#Software: ISA\n#Fields: date\ttime\tIP protocol\tsource\tdestination\tsource network\t"
                    "destination network\taction\tbytes sent\tbytes received\tconnection time\trule\n";
  Counts expected;
  for (int i = 0; i < 3000; ++i) {
    const Pick* fields[] = {&gen.pick(dates), &gen.pick(times), &gen.pick(protocols), &gen.pick(addresses),
                            &gen.pick(addresses), &gen.pick(networks), &gen.pick(networks), &gen.pick(actions),
                            &gen.pick(numbers), &gen.pick(numbers), &gen.pick(numbers)};
    RowModel model;
    model.read(fields[0]->check) && model.read(fields[1]->check);
    const std::wstring protocol = wide(fields[2]->bytes);
    model.require(equalNoCase(protocol, L"tcp") || equalNoCase(protocol, L"udp"));
    model.read(fields[3]->check) && model.read(fields[4]->check);
    model.require(equalNoCase(wide(fields[7]->bytes), L"Terminate"));
    expected.add(model.result());
    for (const Pick* field : fields) log += std::string(gen.chance(10) ? " " : "") + field->bytes + "\t";
    const std::string rule = "r" + gen.passThrough();
    log += gen.chance(10) ? "\"" + rule + "\tquoted\"" : rule;
    log += gen.lineEnd();
  }
  ScratchFolder folder;
  folder.write("isa.log", log);

  FgetsLineReader lines(std::fopen(folder.path().string().append("/isa.log").c_str(), "r"), true);
  std::vector<std::vector<std::wstring>> reference;
  for (const std::wstring& line : decodedLines(lines)) {
    if (line[0] == L'#') continue;
    std::vector<std::wstring> fields;
    QuotedFieldTokenizer tokens(line, L'\t');
    while (!tokens.atEnd()) {
      std::wstring_view field = tokens.next();
      if (!field.empty() && field.front() == L' ') field.remove_prefix(1);
      fields.emplace_back(field);
    }
    reference.push_back(std::move(fields));
  }
  expectAgreement(std::make_shared<IsaDataSourceRaw>(folder.wide("isa.log")), reference,
                  [](std::shared_ptr<DataSource> input) {
                    return std::make_unique<IsaDataSource>(std::move(input), makeChecker({L"h\xF6st"}),
                                                           ColumnMappingData{}, nullptr);
                  },
                  expected);
}

TEST(LogFieldBytes, NetScreenMessagesReadAsTheDecodedLines) {
  const std::vector<Pick> times = {{"2009-12-29 10:05:00"}, {"2009-12-29\xC3\xA9 10:05:00", Check::Malformed},
                                   {"2009-02-30 10:05:00", Check::Malformed}, {"2009-12-29 10:0\xFF", Check::Malformed}};
  const std::vector<Pick> protocols = {{"6"}, {"17"}, {"1"}, {"1\xC3\xA9"}};
  const std::vector<Pick> zones = {{"Trust"}, {"Untrust"}, {"TRUST"}, {"Tr\xC3\xBCst"}, {"Tru\xFFst"}};
  const std::vector<Pick> actions = {{"Permit"}, {"PERM\xC4\xB0T"}, {"Deny"}, {"Perm\xFFt"}};
  const std::vector<Pick> addresses = {{"10.0.0.5"}, {"10.9.9.9"}, {"192.0.2.\xC3\xA9"}, {"h\xC3\xB6st"}};
  const std::vector<Pick> services = {{"DNS"}, {"NETBIOS (NS)"}, {"caf\xC3\xA9 x"}, {"\xFF"}};

  Generator gen(57);
  std::string log;
  Counts expected;
  for (int i = 0; i < 3000; ++i) {
    if (i > 0 && gen.chance(5)) {
      log += "Dec 29 10:05:01 ns: [Root]system-notification-00001: other message caf\xC3\xA9" + gen.lineEnd();
      continue;
    }
    const Pick& time = i == 0 ? times[0] : gen.pick(times);
    const Pick& protocol = i == 0 ? protocols[0] : gen.pick(protocols);
    const Pick& action = i == 0 ? actions[0] : gen.pick(actions);
    RowModel model;
    // start_time comes first; an impossible date is refused as it is read.
    model.read(time.check);
    const std::int32_t proto = leadingDecimal(wide(protocol.bytes));
    model.require(proto == 6 || proto == 17);
    model.require(equalNoCase(wide(action.bytes), L"Permit"));
    expected.add(model.result());
    log += std::string("Dec 29 10:05:01 ns: NetScreen [Root]system-notification-00257(traffic): start_time=\"") +
           time.bytes + "\" duration=5 note=\"n" + gen.passThrough() + "\" service=" + gen.pick(services).bytes +
           " proto=" + protocol.bytes + " src zone=" + gen.pick(zones).bytes + " dst zone=" + gen.pick(zones).bytes +
           " action=" + action.bytes + " sent=" + gen.pick(protocols).bytes + " rcvd=12 src=" +
           gen.pick(addresses).bytes + " dst=" + gen.pick(addresses).bytes + " src_port=1034 dst_port=5\xC3\xA9" +
           gen.lineEnd();
  }
  ScratchFolder folder;
  folder.write("ns.log", log);

  FgetsLineReader lines(std::fopen(folder.path().string().append("/ns.log").c_str(), "r"), true);
  std::vector<std::vector<std::wstring>> reference;
  for (const std::wstring& line : decodedLines(lines)) reference.push_back({line});
  expectAgreement(std::make_shared<NetScreenDataSourceRaw>(folder.wide("ns.log")), reference,
                  [](std::shared_ptr<DataSource> input) {
                    return std::make_unique<NetScreenDataSource>(std::move(input), makeChecker({L"Trust", L"Tr\xFCst"}),
                                                                 ColumnMappingData{}, nullptr);
                  },
                  expected);
}

TEST(LogFieldBytes, CheckPointRecordsReadAsTheDecodedLines) {
  const std::vector<Pick> dates = {{"29Dec2009"}, {"29dec2009"}, {"29D\xC3\xA9" "c2009", Check::MalformedAtFinish},
                                   {"\xFF" "29Dec2009", Check::Malformed}, {"31Feb2009", Check::MalformedAtFinish}};
  const std::vector<Pick> times = {{"10:05:00"}, {"10:\xC3\xA9", Check::Malformed}};
  const std::vector<Pick> interfaces = {{"eth0"}, {"eth1"}, {"ETH0"}, {"\xC3\xA9th0"}, {"eth\xFF"}};
  const std::vector<Pick> protocols = {{"tcp"}, {"UDP"}, {"icmp"}, {"tc\xC3\xA9"}};
  const std::vector<Pick> types = {{"Log"}, {"LOG"}, {"L\xC3\xB6g"}, {"Alert"}};
  const std::vector<Pick> actions = {{"Accept"}, {"ACCEPT"}, {"Acc\xC3\xA9pt"}, {"Drop"}};
  const std::vector<Pick> addresses = {{"10.0.0.5"}, {"10.9.9.9"}, {"192.0.2.\xC3\xA9"}, {"h\xC3\xB6st"}};
  const std::vector<Pick> ports = {{"1034"}, {""}, {"10\xC3\xA9"}, {"\xFF"}};

  Generator gen(91);
  std::string log = "\"Date\" \"Time\" \"Interface\" \"Service\" \"Source\" \"Destination\" \"Protocol\" "
                    "\"Source Port\" \"Type\" \"Action\" \"R\xC3\xA9gle\"\n";
  Counts expected;
  for (int i = 0; i < 3000; ++i) {
    const Pick* fields[] = {&gen.pick(dates), &gen.pick(times), &gen.pick(interfaces), &gen.pick(kTexts),
                            &gen.pick(addresses), &gen.pick(addresses), &gen.pick(protocols), &gen.pick(ports),
                            &gen.pick(types), &gen.pick(actions)};
    RowModel model;
    model.read(fields[0]->check) && model.read(fields[1]->check);
    const std::wstring protocol = wide(fields[6]->bytes);
    model.require(equalNoCase(protocol, L"tcp") || equalNoCase(protocol, L"udp"));
    model.require(equalNoCase(wide(fields[8]->bytes), L"Log"));
    model.require(equalNoCase(wide(fields[9]->bytes), L"Accept"));
    expected.add(model.result());
    for (const Pick* field : fields) log += std::string("\"") + field->bytes + "\" ";
    log += "\"" + gen.passThrough() + "\"" + gen.lineEnd();
  }
  ScratchFolder folder;
  folder.write("cp.log", log);

  ReadFileLineReader lines(::open(folder.path().string().append("/cp.log").c_str(), O_RDONLY), true);
  std::vector<std::vector<std::wstring>> reference;
  const std::vector<std::wstring> decoded = decodedLines(lines);
  for (std::size_t i = 1; i < decoded.size(); ++i) {
    std::vector<std::wstring> fields;
    std::wstring_view token;
    for (std::size_t position = 0; (position = readQuotedToken(decoded[i], position, token)) != std::wstring_view::npos;)
      fields.emplace_back(token);
    reference.push_back(std::move(fields));
  }
  expectAgreement(std::make_shared<CheckPointDataSourceRaw>(folder.wide("cp.log")), reference,
                  [](std::shared_ptr<DataSource> input) {
                    return std::make_unique<CheckPointDataSource>(std::move(input), makeChecker({L"eth0", L"\xE9th0"}),
                                                                  ColumnMappingData{}, nullptr);
                  },
                  expected);
}

// Damaged quoted lines split as the decoded line splits by readQuotedToken: a record when
// the line gives at least as many values as there are columns, skipped otherwise.
TEST(LogFieldBytes, DamagedCheckPointLinesSplitAsTheDecodedLines) {
  const std::string wideValue(100, 'w');  // values across the 64-byte words of the quote search
  const std::vector<std::string> lines = {
      "\"a\" \"b\" \"c\"",           "\"a\"  \"b\"   \"c\" \"extra\"", "\"a\" x\"b\" \"c\"",
      "\"a\" \"b\" \"c",              "\"a\"\"b\"\"c\"",                " \"a\" \"b\"",
      "\"a\" \"b\" \"c\" x \"d",    "\"\xC3\xA9\" \"\xFF\" \"\"",       "\"a\tb\"\t\"b\" \"c\"",
      "\"" + wideValue + "\" \"" + wideValue + "\" \"" + wideValue + "\"",
      "\"" + wideValue + "\" \"" + wideValue + "\" \"" + wideValue,
      "\"a\" \"b\"\r",                  "\""};
  std::string log = "\"A\" \"B\" \"C\"\n";
  for (const std::string& line : lines) log += line + "\n";
  ScratchFolder folder;
  folder.write("cp.log", log);

  std::vector<std::vector<std::wstring>> records;
  std::uint64_t skipped = 0;
  for (const std::string& line : lines) {
    const std::wstring decoded = fromUtf8(line.back() == '\r' ? line.substr(0, line.size() - 1) : line);
    std::vector<std::wstring> fields;
    std::wstring_view token;
    for (std::size_t position = 0;
         fields.size() < 3 && (position = readQuotedToken(decoded, position, token)) != std::wstring_view::npos;)
      fields.emplace_back(token);
    if (fields.size() == 3) {
      records.push_back(std::move(fields));
    } else {
      ++skipped;
    }
  }
  CheckPointDataSourceRaw raw(folder.wide("cp.log"));
  std::size_t row = 0;
  for (; !raw.atEof(); raw.moveNext(false), ++row) {
    ASSERT_LT(row, records.size());
    for (std::int32_t c = 0; c < 3; ++c)
      EXPECT_EQ(raw.getValueAt(c).bstr(), records[row][static_cast<std::size_t>(c)]) << "row " << row;
  }
  EXPECT_EQ(row, records.size());
  EXPECT_EQ(raw.skippedLineCount(), skipped);
}

// A byte above 0x7F is found wherever it stands: in the words read eight bytes at a time, in the
// overlapping last word and in texts shorter than a word.
TEST(LogFieldBytes, NonAsciiBytesAreFoundAnywhere) {
  for (std::size_t length = 0; length <= 20; ++length) {
    const std::string ascii(length, 'a');
    EXPECT_FALSE(hasNonAsciiByte(ascii)) << length;
    for (std::size_t at = 0; at < length; ++at) {
      for (const char high : {'\x80', '\xC3', '\xFF'}) {
        std::string text = ascii;
        text[at] = high;
        EXPECT_TRUE(hasNonAsciiByte(text)) << length << " at " << at;
      }
    }
  }
}

// The positions found sixteen bytes at a time must be those of a plain search from every
// start, whatever the line's length (chunk and word boundaries, a tail shorter than a chunk)
// and whatever bytes surround them (bytes above 0x7F, which compare as negative).
TEST(LogFieldBytes, SeparatorPositionsAreThoseOfAPlainSearch) {
  const char alphabet[] = {'=', ' ', '"', 'a', '\xC3', '\xFF', '\x80'};
  std::mt19937 random(5);
  BytePositions<'=', ' ', '"'> positions;
  for (const std::size_t length : {0, 1, 15, 16, 17, 63, 64, 65, 127, 128, 200, 1000}) {
    std::string text(length, 'a');
    for (char& c : text) c = alphabet[random() % sizeof alphabet];
    positions.scan(text);
    SCOPED_TRACE(length);
    for (std::size_t from = 0; from <= length + 1; ++from) {
      const auto plain = [&](char c) { return std::min(text.find(c, from), length); };
      EXPECT_EQ(positions.next<0>(from), plain('=')) << from;
      EXPECT_EQ(positions.next<1>(from), plain(' ')) << from;
      EXPECT_EQ(positions.next<2>(from), plain('"')) << from;
    }
    BytePositions<'=', ' ', '"'>::Cursor<2> quotes(positions);
    for (std::size_t from = 0;; ++from) {
      const std::size_t expected = std::min(text.find('"', from), length);
      ASSERT_EQ(quotes.next(), expected);
      if (expected == length) break;
      from = expected;
    }
    EXPECT_EQ(quotes.next(), length);  // and stays at the end
  }
  positions.scan("a=b");  // a shorter line after longer ones leaves nothing of them behind
  EXPECT_EQ(positions.next<0>(0), 1u);
  EXPECT_EQ(positions.next<1>(0), 3u);
  EXPECT_EQ(positions.next<2>(2), 3u);
}

}  // namespace
}  // namespace orvane
