/*
 * Tests that write a ValueDictionary and a TimePeriod to XML and read them back, checking values,
 * counts, order and the exceptions raised. Most documents are built only in memory, and the round
 * trip alone saves one to a scratch folder. A dictionary is a Dictionary element holding
 * DictionaryEntry children, each with vt, key and count attributes. The tests show that
 * readValueDictionary leaves its target as it was whenever it throws.
 */
#include "analysis/store/dictionary_xml.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/locale.h"
#include "platform/xml/xml_element.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

// The dictionary holds a double, a string, EMPTY, a tiny double and two dates. It is written under
// a German locale, whose decimal separator is a comma, so a write or read that followed the user
// locale would change the key text; the checks need each value, count and position back as added.
TEST(DictionaryXml, EntriesKeepTypeIndexOrderAndCountThroughAFileUnderAGermanLocale) {
  testing::ScratchFolder folder;
  setUserLocale(kLocaleGerman);
  ValueDictionary d;
  d.setCount(Variant(1.5), 3);
  d.setCount(Variant(L"tcp"), 7);
  d.setCount(Variant(), 1);
  d.setCount(Variant(1e-7), 2);
  // The date is a count of days, so adding 0.001 / 86400.0 moves it by one millisecond; both dates
  // must stay separate keys and come back exact.
  d.setCount(Variant::fromDate(43831.75), 4);
  d.setCount(Variant::fromDate(43831.75 + 0.001 / 86400.0), 5);  // a millisecond later: another key
  {
    // Scoped so the written document is saved and closed before the same file is opened again for
    // reading.
    XmlDocument document(folder.wide("d.xml"), true, false, L"Root");
    writeValueDictionary(document.documentElement(), L"Dictionary", d);
    const XmlNode first = childElement(document.documentElement(), L"Dictionary").first_child();
    // The first child is the first entry added: vt 5 is what a double is written with, and the key
    // is 1.5 with a dot despite the German locale.
    EXPECT_STREQ(first.attribute("vt").value(), "5");
    EXPECT_STREQ(first.attribute("key").value(), "1.5");
    EXPECT_STREQ(first.attribute("count").value(), "3");
    EXPECT_FALSE(first.next_sibling().next_sibling().attribute("key"));  // EMPTY has none
    document.save();
  }
  XmlDocument loaded(folder.wide("d.xml"), false, false, L"");
  ValueDictionary back;
  // A stale entry is placed first; the size of 6 below shows that reading replaces the contents
  // instead of adding to them.
  back.add(Variant(L"stale"));
  readValueDictionary(loaded.documentElement(), L"Dictionary", back);
  // The locale is put back before any ASSERT can return early, so a failure does not leave German
  // set for later tests.
  setUserLocale(kLocaleEnglishUS);
  ASSERT_EQ(back.size(), 6);
  // Exact == on these doubles means the written text must round-trip each one bit for bit.
  EXPECT_EQ(back.valueAt(5).date(), 43831.75 + 0.001 / 86400.0);
  EXPECT_EQ(back.valueAt(0).r8(), 1.5);
  EXPECT_EQ(back.entryAt(1).count, 7);
  EXPECT_TRUE(back.valueAt(2).isNull());  // EMPTY comes back as NULL
  EXPECT_EQ(back.valueAt(3).r8(), 1e-7);
  EXPECT_EQ(back.valueAt(4).date(), 43831.75);
}

// Three failing reads against a dictionary that already holds one entry: no Dictionary child, a
// key whose text does not suit its vt, and an entry without count.
TEST(DictionaryXml, DamagedEntriesAreErrorsThatKeepTheOldDictionary) {
  // This path is never saved to, so the document lives only in memory.
  XmlDocument document(L"/nonexistent/d.xml", true, false, L"Root");
  XmlNode root = document.documentElement();
  ValueDictionary d;
  d.add(Variant(L"kept"));
  EXPECT_THROW(readValueDictionary(root, L"Dictionary", d), ComError);  // no such child
  XmlNode dictionary = appendChildElement(root, L"Dictionary");
  XmlNode entry = dictionary.append_child("DictionaryEntry");
  entry.append_attribute("vt") = "3";
  entry.append_attribute("key") = "eighty";
  entry.append_attribute("count") = "1";
  // Under vt 3 the key 80 is read later without complaint, so eighty fails only for its text, and
  // the failure surfaces as ComError.
  EXPECT_THROW(readValueDictionary(root, L"Dictionary", d), ComError);
  // Repairing the key and dropping count makes the third read fail only for the missing attribute.
  entry.attribute("key") = "80";
  entry.remove_attribute("count");
  EXPECT_THROW(readValueDictionary(root, L"Dictionary", d), attribute_missing);
  EXPECT_EQ(d.size(), 1);
  EXPECT_EQ(d.valueAt(0).bstr(), L"kept");
}

// An entry's attributes are found wherever they stand among others (the first of a name, as
// a lookup by name finds); one that is missing is named in the error, and a NULL or EMPTY
// entry needs no key.
TEST(DictionaryXml, EntryAttributesAreFoundInAnyOrderAndAMissingOneIsNamed) {
  // One hand-built entry per case: its attributes in the order given, then either the name the
  // error must report or the value and count expected.
  struct Case {
    std::vector<std::pair<const char*, const char*>> attributes;
    const char* missing;  // nullptr: read, giving value and count
    Variant value;
    std::int32_t count;
  };
  // The third case repeats key and count, and the expected a and 5 show that the first attribute
  // of a name is used. The sixth shows that a vt 3 entry needs a key where vt 1 does not.
  const Case cases[] = {
      {{{"count", "4"}, {"note", "x"}, {"key", "tcp"}, {"vt", "8"}}, nullptr, Variant(L"tcp"), 4},
      {{{"vt", "1"}, {"count", "2"}}, nullptr, Variant::null(), 2},
      {{{"vt", "8"}, {"key", "a"}, {"count", "5"}, {"key", "b"}, {"count", "6"}}, nullptr, Variant(L"a"), 5},
      {{{"key", "tcp"}, {"count", "4"}}, "vt", {}, 0},
      {{{"vt", "8"}, {"count", "4"}, {"keys", "tcp"}}, "key", {}, 0},
      {{{"vt", "3"}, {"count", "4"}}, "key", {}, 0},
      {{{"vt", "8"}, {"key", "tcp"}, {"counts", "4"}}, "count", {}, 0},
  };
  for (const Case& c : cases) {
    // A new document per case, so no entry from an earlier case is read.
    XmlDocument document(L"/nonexistent/d.xml", true, false, L"Root");
    XmlNode entry = appendChildElement(document.documentElement(), L"Dictionary").append_child("DictionaryEntry");
    for (const auto& [name, text] : c.attributes) entry.append_attribute(name) = text;
    ValueDictionary d;
    try {
      readValueDictionary(document.documentElement(), L"Dictionary", d);
      ASSERT_EQ(c.missing, nullptr) << "no error";
      ASSERT_EQ(d.size(), 1);
      EXPECT_EQ(d.valueAt(0), c.value);
      EXPECT_EQ(d.entryAt(0).count, c.count);
    } catch (const attribute_missing& e) {
      ASSERT_NE(c.missing, nullptr) << e.what();
      // The message is the fixed prefix plus the name, for example Missing attribute; name=vt for
      // the fourth case.
      EXPECT_EQ(std::string(e.what()), std::string("Missing attribute; name=") + c.missing);
    }
  }
}

// Entries are read before they are numbered; the error reported is still the first damaged
// entry's, whether that is a value entered twice or an entry that cannot be read.
TEST(DictionaryXml, TheFirstDamagedEntryDecidesTheError) {
  // Attribute texts of one entry; vt and key are always written, count only when it is not null.
  struct Entry {
    const char* vt;
    const char* key;
    const char* count;  // nullptr: missing
  };
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    const char* message;  // nullptr: attribute_missing
  };
  // In the first case tcp and " TCP" (leading blank, upper case) count as one value, and the
  // message quotes the later key as written. In the third, 80 under vt 3 and under vt 5 also
  // repeat, but the b/B pair comes first in document order, so its message is reported.
  const Case cases[] = {
      {"a repeat before a missing count",
       {{"8", "tcp", "1"}, {"8", " TCP", "2"}, {"8", "udp", nullptr}},
       "The dictionary 'Dictionary' holds the value ' TCP' twice"},
      {"a missing count before a repeat", {{"8", "tcp", "1"}, {"8", "udp", nullptr}, {"8", "TCP", "2"}}, nullptr},
      {"the earlier of two repeats",
       {{"3", "80", "1"}, {"8", "b", "1"}, {"8", "B", "1"}, {"5", "80", "1"}},
       "The dictionary 'Dictionary' holds the value 'B' twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XmlDocument document(L"/nonexistent/d.xml", true, false, L"Root");
    XmlNode dictionary = appendChildElement(document.documentElement(), L"Dictionary");
    for (const Entry& e : c.entries) {
      XmlNode entry = dictionary.append_child("DictionaryEntry");
      entry.append_attribute("vt") = e.vt;
      entry.append_attribute("key") = e.key;
      if (e.count) entry.append_attribute("count") = e.count;
    }
    ValueDictionary d;
    d.add(Variant(L"kept"));
    try {
      readValueDictionary(document.documentElement(), L"Dictionary", d);
      ADD_FAILURE() << "no error";
    } catch (const attribute_missing&) {
      EXPECT_EQ(c.message, nullptr);
    } catch (const std::runtime_error& e) {
      ASSERT_NE(c.message, nullptr) << e.what();
      EXPECT_STREQ(e.what(), c.message);
    }
    // Checked after either handler: a failed read leaves only the kept entry.
    ASSERT_EQ(d.size(), 1);
    EXPECT_EQ(d.valueAt(0).bstr(), L"kept");
  }
}

// One Period element is written with each variety in turn, and each read must take that variety's
// own attributes from it.
TEST(TimePeriodXml, EachVarietyWritesAndReadsItsOwnAttributes) {
  XmlDocument document(L"/nonexistent/p.xml", true, false, L"Root");
  XmlNode e = appendChildElement(document.documentElement(), L"Period");
  TimePeriod fixed;
  fixed.setDates(DateTime(43831.0), DateTime(43862.5));
  writeTimePeriod(e, fixed);
  EXPECT_STREQ(e.attribute("startDate").value(), "1/1/2020");
  TimePeriod back;
  readTimePeriod(e, back);
  EXPECT_EQ(back.variety(), TimePeriod::kFixedDates);
  EXPECT_EQ(back.storedStartDate().value(), 43831.0);
  // Dates are day counts; the finish keeps its half day through the text form.
  EXPECT_EQ(back.storedFinishDate().value(), 43862.5);

  TimePeriod last;
  last.setLastDays(30);
  writeTimePeriod(e, last);
  readTimePeriod(e, back);
  EXPECT_EQ(back.variety(), TimePeriod::kLastDays);
  EXPECT_EQ(back.nDays(), 30);

  XmlNode all = appendChildElement(document.documentElement(), L"All");
  writeTimePeriod(all, TimePeriod());
  // A default period writes exactly one attribute, so reading it has only the variety to go on.
  EXPECT_EQ(std::distance(all.attributes_begin(), all.attributes_end()), 1);
  readTimePeriod(all, back);  // variety 0 leaves the period as it was
  EXPECT_EQ(back.nDays(), 30);

  // Without nDays a last-days period cannot be read, so the read throws instead of keeping the old
  // value.
  e.remove_attribute("nDays");
  EXPECT_THROW(readTimePeriod(e, back), attribute_missing);
}

}  // namespace
}  // namespace orvane
