/*
 * Checks ProfileDocument, which parses ini text into lines it can serialize again and answers
 * lookups and edits on sections and keys. The tests fix how values are read and that unedited text
 * round-trips byte for byte. They also cover where edits put new lines, what edits leave alone,
 * and how integers and bad names are handled. After random edits, the document must answer as its
 * own serialized text parsed anew. Long work must stop with E_ABORT when an InterruptionScope
 * asks.
 */
#include "platform/profile/profile_document.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/interruption.h"

namespace orvane {
namespace {

using Names = std::vector<std::wstring>;

// A Schema.ini-like file with comments, blanks, odd spacing, a repeated key and section, CR LF.
const char kSchema[] =
    "; written by hand\r\n"
    "orphan=before any section\r\n"
    "[events.csv]\r\n"
    "ColNameHeader = True \r\n"
    "Format=Delimited(;)\r\n"
    "  col1=Time DateTime\r\n"
    "Col1=shadowed\r\n"
    "\r\n"
    "# next section follows\r\n"
    "[ Other.TXT ]\r\n"
    "quoted=\"  padded  \"\r\n"
    "single='x'\r\n"
    "half=\"open\r\n"
    "bare line\r\n"
    "=no key\r\n"
    "[EVENTS.CSV]\r\n"
    "late=from the second occurrence\r\n"
    "col1=also shadowed\r\n";

// The table fixes these reading rules. Names are trimmed and matched without case. The first
// occurrence of a key wins, and repeated sections merge. Values are trimmed and lose one matching
// pair of quotes. A line without '=' is a key with an empty value. Lines before any section, or
// starting with ';', belong to no key.
TEST(ProfileDocument, ReadsWithWin32Rules) {
  const ProfileDocument doc = ProfileDocument::parse(kSchema);
  struct Case {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;  // null: missing
  };
  const Case cases[] = {
      {L"events.csv", L"colnameheader", L"True"},
      {L"EVENTS.csv", L"Format", L"Delimited(;)"},
      {L"events.csv", L"COL1", L"Time DateTime"},
      {L"events.csv", L"late", L"from the second occurrence"},
      {L" other.txt ", L"quoted", L"  padded  "},
      {L"other.txt", L"single", L"x"},
      {L"other.txt", L"half", L"\"open"},
      {L"other.txt", L"bare line", L""},
      {L"other.txt", L"orphan", nullptr},
      {L"events.csv", L"orphan", nullptr},
      {L"events.csv", L"; written by hand", nullptr},
      {L"missing", L"x", nullptr},
      {L"events.csv", L"missing", nullptr},
  };
  for (const auto& c : cases) {
    const auto value = doc.find(c.section, c.key);
    if (c.value == nullptr) {
      EXPECT_FALSE(value.has_value()) << c.section << "/" << c.key;
    } else {
      EXPECT_EQ(value.value_or(L"<missing>"), c.value) << c.section << "/" << c.key;
    }
  }
  EXPECT_EQ(doc.getString(L"events.csv", L"nothing", L"dflt"), L"dflt");
  // Section and key names are listed once each, trimmed, in the spelling and order of their first
  // occurrence. The line "=no key" gives no name.
  EXPECT_EQ(doc.sectionNames(), (Names{L"events.csv", L"Other.TXT"}));
  EXPECT_EQ(doc.keyNames(L"Events.csv"), (Names{L"ColNameHeader", L"Format", L"col1", L"late"}));
  EXPECT_EQ(doc.keyNames(L"other.txt"), (Names{L"quoted", L"single", L"half", L"bare line"}));
  EXPECT_TRUE(doc.keyNames(L"missing").empty());
}

TEST(ProfileDocument, UneditedDocumentRoundTripsByteForByte) {
  const std::string odd = "\xEF\xBB\xBF[s]\nk=v\r\nbad=\xFF\xFE\n\n;c\nlast=no newline";
  for (const std::string& bytes : {std::string(kSchema), odd, std::string(), std::string("\n")}) {
    // Unedited output is the input bytes exactly. This includes a byte order mark, mixed line
    // ends, invalid UTF-8, a missing final newline and empty text.
    EXPECT_EQ(ProfileDocument::parse(bytes).serialize(), bytes);
  }
  // The byte order mark is not taken as part of the first header, so section s is found.
  EXPECT_EQ(ProfileDocument::parse(odd).getString(L"S", L"K", L""), L"v");
}

TEST(ProfileDocument, WritingAKeyKeepsEveryOtherLine) {
  ProfileDocument doc = ProfileDocument::parse(kSchema);
  // Only the first col1 line, the one lookups answer from, is rewritten. It keeps the file's
  // spelling col1 but loses its leading spaces. The 20 characters replaced are exactly "
  // col1=Time DateTime".
  doc.setString(L"EVENTS.CSV", L"COL1", L"Time Text");
  std::string expected = kSchema;
  expected.replace(expected.find("  col1=Time DateTime"), 20, "col1=Time Text");
  EXPECT_EQ(doc.serialize(), expected);
  EXPECT_EQ(doc.getString(L"events.csv", L"col1", L""), L"Time Text");
}

TEST(ProfileDocument, NewKeyGoesAfterTheSectionsLastKey) {
  ProfileDocument doc = ProfileDocument::parse("[a]\nx=1\n\n; about b\n[b]\ny=2\n");
  doc.setString(L"A", L"new", L"3");
  // The new key goes right after x=1, before the blank line and comment that lead into [b]. In the
  // last section, the new key lands at the end.
  EXPECT_EQ(doc.serialize(), "[a]\nx=1\nnew=3\n\n; about b\n[b]\ny=2\n");
  doc.setString(L"b", L"z", L"4");
  EXPECT_EQ(doc.serialize(), "[a]\nx=1\nnew=3\n\n; about b\n[b]\ny=2\nz=4\n");
}

TEST(ProfileDocument, NewSectionIsAppendedInTheFilesLineEnds) {
  ProfileDocument crlf = ProfileDocument::parse("[a]\r\nx=1");
  crlf.setString(L"b", L"y", L"2");
  // The new section follows the file's CR LF line ends: the unterminated last line gets its line
  // end, and a blank line separates the sections. An empty document uses LF, and names are trimmed
  // when written.
  EXPECT_EQ(crlf.serialize(), "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n");
  ProfileDocument empty;
  empty.setString(L"  mail ", L" server ", L"smtp.example.org");
  EXPECT_EQ(empty.serialize(), "[mail]\nserver=smtp.example.org\n");
  empty.setString(L"mail", L"port", L"25");
  EXPECT_EQ(empty.getInt(L"MAIL", L"Port", 0), 25);
}

TEST(ProfileDocument, ALastLineEndingInABareCrGainsNoSecondCrWhenKeysAreAdded) {
  // Both texts end in a bare CR. Whatever is appended, parsing the result must still find the old
  // key and both new ones.
  for (const char* text : {"[a]\r\nx=1\r", "[a]\nx=1\r"}) {
    ProfileDocument doc = ProfileDocument::parse(text);
    doc.setString(L"a", L"y", L"2");
    doc.setString(L"b", L"z", L"3");
    const ProfileDocument back = ProfileDocument::parse(doc.serialize());
    // PrintToString shows the control characters of the serialized text when a check fails.
    EXPECT_EQ(back.find(L"a", L"x"), L"1") << ::testing::PrintToString(doc.serialize());
    EXPECT_EQ(back.find(L"a", L"y"), L"2");
    EXPECT_EQ(back.find(L"b", L"z"), L"3");
  }
}

TEST(ProfileDocument, DeletingKeysAndSections) {
  ProfileDocument doc = ProfileDocument::parse(kSchema);
  EXPECT_TRUE(doc.deleteKey(L"events.csv", L"col1"));
  EXPECT_FALSE(doc.find(L"events.csv", L"col1").has_value());  // every occurrence went
  EXPECT_FALSE(doc.deleteKey(L"events.csv", L"col1"));
  // The section is matched without case, and every occurrence goes, together with the blank line
  // and the comment inside the first one. The orphan line and the leading comment stay.
  EXPECT_TRUE(doc.deleteSection(L"Events.Csv"));
  EXPECT_FALSE(doc.deleteSection(L"events.csv"));
  EXPECT_EQ(doc.sectionNames(), (Names{L"Other.TXT"}));
  EXPECT_EQ(doc.serialize(),
            "; written by hand\r\norphan=before any section\r\n[ Other.TXT ]\r\nquoted=\"  padded  \"\r\n"
            "single='x'\r\nhalf=\"open\r\nbare line\r\n=no key\r\n");
}

// Surrounding spaces are skipped and leading digits are read, so 12abc gives 12. No digits, or an
// empty value, give 0 rather than the default. Out-of-range numbers clamp to the int limits.
TEST(ProfileDocument, IntegersReadLikeWin32) {
  const ProfileDocument doc = ProfileDocument::parse(
      "[n]\na=42\nb= -7 \nc=12abc\nd=abc\ne=99999999999\nf=-99999999999\ng=\n");
  struct Case {
    const wchar_t* key;
    int value;
  };
  const Case cases[] = {{L"a", 42},         {L"b", -7}, {L"c", 12},          {L"d", 0},
                        {L"e", 2147483647}, {L"g", 0},  {L"missing", 5}, {L"f", -2147483647 - 1}};
  for (const auto& c : cases) EXPECT_EQ(doc.getInt(L"n", c.key, 5), c.value) << c.key;
}

// Refused inputs are empty names, a ']' in a section, a key starting with '[' or ';' or holding
// '=', and any line break in a name or value. Each must throw and leave the text as it was.
TEST(ProfileDocument, BadNamesAndValuesAreRefusedWithoutChange) {
  ProfileDocument doc = ProfileDocument::parse("[s]\nk=v\n");
  const std::string before = doc.serialize();
  struct Case {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
  };
  const Case cases[] = {
      {L"", L"k", L"v"},        {L"a]b", L"k", L"v"},  {L"s", L"", L"v"},
      {L"s", L"a=b", L"v"},     {L"s", L"[x", L"v"},   {L"s", L";x", L"v"},
      {L"s", L"k", L"two\nlines"}, {L"s\n[t", L"k", L"v"}, {L"s", L"k\r", L"v"},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(doc.setString(c.section, c.key, c.value), std::invalid_argument) << c.section << c.key;
  }
  EXPECT_EQ(doc.serialize(), before);
}

// Every answer of a document, edited or not, is the answer of its text read anew: the index that
// lookups and edits keep up says what the file says. Edits in a random order (fixed seed) on a
// file with repeated sections and keys, comments and odd spacing.
std::vector<std::wstring> everyAnswer(const ProfileDocument& doc) {
  std::vector<std::wstring> answers;
  for (const std::wstring& section : doc.sectionNames()) {
    answers.push_back(L"[" + section + L"]");
    for (const std::wstring& key : doc.keyNames(section))
      answers.push_back(key + L"=" + doc.find(section, key).value_or(L"<missing>"));
  }
  return answers;
}

// The sections mix case and trailing spaces, and the keys include absent ones. This makes the
// edits exercise the merging, folding and trimming that the index must track.
TEST(ProfileDocument, AnEditedDocumentAnswersAsItsTextReadAnew) {
  ProfileDocument doc = ProfileDocument::parse(kSchema);
  std::uint32_t seed = 12345;
  const auto random = [&](std::uint32_t below) {
    // A linear congruential step from a fixed seed, so every run makes the same 400 edits. The
    // upper bits of the state give the choice.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  const wchar_t* const sections[] = {L"events.csv", L"OTHER.txt", L"new.csv", L"Events.CSV "};
  const wchar_t* const keys[] = {L"col1", L"Col2", L"late", L"quoted", L"ColNameHeader", L"fresh"};
  for (int step = 0; step < 400; ++step) {
    const std::wstring section = sections[random(4)];
    const std::wstring key = keys[random(6)];
    // Of eight outcomes, one deletes the section, two delete the key, and five set the key to a
    // value named after the step.
    switch (random(8)) {
      case 0: doc.deleteSection(section); break;
      case 1:
      case 2: doc.deleteKey(section, key); break;
      default: doc.setString(section, key, L"v" + std::to_wstring(step)); break;
    }
    // The serialized text parsed afresh is the reference. Every listed section and key, and every
    // key of this step's section, must answer alike in both documents.
    const ProfileDocument reread = ProfileDocument::parse(doc.serialize());
    ASSERT_EQ(everyAnswer(doc), everyAnswer(reread)) << "step " << step << ": " << doc.serialize();
    for (const wchar_t* name : keys) ASSERT_EQ(doc.find(section, name), reread.find(section, name)) << step;
  }
}

// A Schema.ini may be as large as a profile file may be: parsing it, indexing a long section and
// listing its sections hear a run's Stop; a stopped lookup leaves the document as it was.
struct StopAtFirstQuestion {
  // Reports a stop at the first question asked, so any work that polls the check is stopped at
  // once.
  static bool check(const void*) noexcept { return true; }
};

TEST(ProfileDocument, LongWorkOnADocumentHearsTheStop) {
  std::string text = "[big]\n";
  // 20000 keys in one section, plus 20000 more sections, give each piece of work a long run during
  // which it polls the check.
  for (int i = 0; i < 20000; ++i) text += "Col" + std::to_string(i) + "=c" + std::to_string(i) + " Text\n";
  for (int i = 0; i < 20000; ++i) text += "[s" + std::to_string(i) + "]\nk=v\n";
  const ProfileDocument doc = ProfileDocument::parse(text);
  const struct {
    const char* work;
    std::function<void()> run;
  } works[] = {
      {"parse", [&] { ProfileDocument::parse(text); }},
      {"find", [&] { ProfileDocument(doc).find(L"big", L"Col1"); }},
      {"keyNames", [&] { ProfileDocument(doc).keyNames(L"big"); }},
      {"sectionNames", [&] { doc.sectionNames(); }},
  };
  for (const auto& work : works) {
    SCOPED_TRACE(work.work);
    try {
      const InterruptionScope scope(&StopAtFirstQuestion::check, nullptr);
      work.run();
      // Reaching this line means the work ran to its end without being stopped. A stop arrives as
      // a ComError carrying E_ABORT.
      ADD_FAILURE() << "not stopped";
    } catch (const ComError& e) {
      EXPECT_EQ(e.hr(), E_ABORT);
    }
  }
  // A lookup stopped partway through a copy must leave that copy whole. All 20000 keys stay
  // listed, a key can still be deleted by a name in another case, and a neighbouring key still
  // reads.
  ProfileDocument stopped = doc;
  EXPECT_THROW(
      {
        const InterruptionScope scope(&StopAtFirstQuestion::check, nullptr);
        stopped.find(L"big", L"Col1");
      },
      ComError);
  EXPECT_EQ(stopped.keyNames(L"big").size(), 20000u);
  EXPECT_TRUE(stopped.deleteKey(L"big", L"col19999"));
  EXPECT_EQ(stopped.find(L"big", L"Col19999"), std::nullopt);
  EXPECT_EQ(stopped.getString(L"BIG", L"col19998", L""), L"c19998 Text");
}

}  // namespace
}  // namespace orvane
