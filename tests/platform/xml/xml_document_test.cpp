#include "platform/xml/xml_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/oleaut/com_error.h"
#include "platform/xml/xml_element.h"
#include "platform/xml/xml_value.h"
#include "tests/platform/win32/scratch_folder.h"
#include "tests/support/hostile_values.h"
#include "tests/support/xml_well_formed.h"

namespace orvane {
namespace {

using testing::ScratchFolder;

TEST(XmlDocument, ANewDocumentSavesTheDeclarationAndTheRootWithItsDatatypeNamespaceOnly) {
  ScratchFolder folder;
  // The file name is not present yet, so the constructor builds the root in memory only.
  XmlDocument document(folder.wide("m.xml"), true, true, L"MiningModel");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "m.xml"));  // nothing until saved
  document.save();
  // The expected bytes are the UTF-8 declaration and a self-closing root whose only attribute is
  // the datatype namespace declaration.
  EXPECT_EQ(folder.read("m.xml"),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<MiningModel xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" />\n");
  // Loading the file again proves that the saved bytes parse and keep the root's name.
  XmlDocument loaded(folder.wide("m.xml"), false, false, L"");
  EXPECT_EQ(elementName(loaded.documentElement()), L"MiningModel");
}

TEST(XmlDocument, CreatingOverAnExistingFileFailsOrLeavesItUntilTheSave) {
  ScratchFolder folder;
  folder.write("m.xml", "<old/>");
  try {
    // With both flags true, the constructor refuses an existing file, and the message ends with
    // the full path.
    XmlDocument(folder.wide("m.xml"), true, true, L"MiningModel");
    FAIL() << "no exception";
  } catch (const xml_file_exists& e) {
    EXPECT_EQ(std::string(e.what()), "File already exists: " + (folder.path() / "m.xml").string());
  }
  // With the last flag false, the existing file is accepted but is only overwritten by save.
  XmlDocument replacing(folder.wide("m.xml"), true, false, L"MiningModel");
  EXPECT_EQ(folder.read("m.xml"), "<old/>");  // a failure before the save would lose nothing
  replacing.save();
  EXPECT_NE(folder.read("m.xml").find("MiningModel"), std::string::npos);
}

TEST(XmlDocument, LoadErrorsNameTheFileTheLineAndTheReason) {
  ScratchFolder folder;
  folder.write("bad.xml", "<?xml version=\"1.0\"?>\n<a>\n  <b>\n</a>\n");
  folder.write("empty.xml", "");
  const std::string bad = (folder.path() / "bad.xml").string();
  struct Case {
    std::string file;
    std::string expectedStart;
    std::string expectedLine;
    std::string reason;
    long line;
  } cases[] = {
      {"bad.xml", "Loading XML from [" + bad + "] produced the error Start-end tags mismatch at the line 4\n",
       ". </a>\n", "Start-end tags mismatch", 4},
      {"empty.xml", "Loading XML from [" + (folder.path() / "empty.xml").string() + "] produced the error ", "",
       "No document element found", 1},
      {"missing.xml", "Loading XML from [" + (folder.path() / "missing.xml").string() + "] produced the error ", "",
       "The system cannot find the file specified.", 0},
  };
  // An empty expectedLine is found at position 0, so the excerpt check passes trivially for the
  // empty and missing files.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    try {
      // The temporary exists only for its exception, since loading happens in the constructor.
      XmlDocument(folder.wide(c.file), false, false, L"");
      FAIL() << "no exception";
    } catch (const xml_load_error& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.substr(0, c.expectedStart.size()), c.expectedStart) << message;
      EXPECT_NE(message.find(c.expectedLine), std::string::npos) << message;
      // The parts a user is shown, without the file's own bytes.
      EXPECT_EQ(e.path(), folder.wide(c.file));
      EXPECT_EQ(e.reason(), c.reason);
      EXPECT_EQ(e.line(), c.line);
    }
  }
}

TEST(XmlDocument, DescendantsAreFoundAtEveryDepthInDocumentOrder) {
  XmlDocument document(L"/nonexistent/d.xml", true, false, L"Root");
  XmlNode root = document.documentElement();
  // Root > A1 > (B > (A2, text), comment) ; C > (D > (E > A3)) ; A4 ; F > text
  XmlNode a1 = root.append_child("A");
  XmlNode b = a1.append_child("B");
  XmlNode a2 = b.append_child("A");
  b.append_child(pugi::node_pcdata).set_value("A");
  a1.append_child(pugi::node_comment).set_value("A");
  XmlNode a3 = root.append_child("C").append_child("D").append_child("E").append_child("A");
  XmlNode a4 = root.append_child("A");
  root.append_child("F").append_child(pugi::node_pcdata).set_value("x");
  // The expected result is a preorder walk: a1, then a2 inside it, then a3 deep under C, then a4.
  EXPECT_EQ(descendantElements(root, L"A"), (std::vector<XmlNode>{a1, a2, a3, a4}));
  EXPECT_EQ(descendantElements(b, L"A"), (std::vector<XmlNode>{a2}));
  EXPECT_TRUE(descendantElements(a2, L"A").empty()) << "the node itself is no descendant";
  // A name with an embedded NUL is kept whole, so it matches nothing even though its prefix is A.
  EXPECT_TRUE(descendantElements(root, std::wstring(L"A\0B", 3)).empty());
  // A null node gives an empty list, not an error.
  EXPECT_TRUE(descendantElements(XmlNode(), L"A").empty());
}

TEST(XmlDocument, ChildElementsAreFoundAddedAndRemovedByName) {
  ScratchFolder folder;
  XmlDocument document(folder.wide("m.xml"), true, false, L"Root");
  XmlNode root = document.documentElement();
  // ensureChildElement creates A only when it is absent and otherwise returns the existing child.
  const XmlNode a = ensureChildElement(root, L"A");
  EXPECT_EQ(ensureChildElement(root, L"A"), a);  // never a second one
  appendChildElement(appendChildElement(root, L"B"), L"A");
  EXPECT_EQ(descendantElements(root, L"A").size(), 2u);
  EXPECT_EQ(descendantElements(root, L"A")[0], a);  // document order
  // removeChildElement removes only the direct child, and removing an absent name, as below, is no
  // error.
  removeChildElement(root, L"A");
  EXPECT_FALSE(childElement(root, L"A"));
  EXPECT_EQ(descendantElements(root, L"A").size(), 1u);  // the nested one stays
  removeChildElement(root, L"Nothing");
  try {
    // requireChildElement reports an absent child as a ComError carrying E_POINTER.
    requireChildElement(root, L"A");
    FAIL() << "no exception";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), E_POINTER);
  }
  // removeAllChildren clears every child, so first_child becomes null.
  removeAllChildren(root);
  EXPECT_FALSE(root.first_child());
}

TEST(XmlDocument, TextWithLineBreaksTabsAndControlCharactersSurvivesASaveAndLoad) {
  ScratchFolder folder;
  // The text has edge blanks, a tab, CR LF, a control character, markup characters, and non-ASCII
  // characters including one beyond the BMP, all of which normalising writers or readers could
  // alter.
  const std::wstring tricky = L"  a\tb\r\nc\x01 <&\"'> ü€😀  ";
  {
    XmlDocument document(folder.wide("t.xml"), true, false, L"Root");
    XmlElement root(document.documentElement());
    root.ensureAttribute(L"text").setString(tricky);
    XmlValue(appendChildElement(root.node(), L"Value")).setString(tricky);
    // An element holding only blanks checks that whitespace-only text is not dropped on load.
    XmlValue(appendChildElement(root.node(), L"Blanks")).setString(L"   ");
    document.save();
  }
  XmlDocument loaded(folder.wide("t.xml"), false, false, L"");
  XmlElement root(loaded.documentElement());
  EXPECT_EQ(root.attribute(L"text").getString(), tricky);
  EXPECT_EQ(XmlValue(childElement(root.node(), L"Value")).getString(), tricky);
  EXPECT_EQ(XmlValue(childElement(root.node(), L"Blanks")).getString(), L"   ");
}

// Data text holds whatever a log held: every value is kept exactly, in attributes and element
// text alike, and the file stays well-formed XML 1.0 (no NUL, no reference to a control
// character, no noncharacter or lone surrogate), which other XML readers accept.
TEST(XmlDocument, AnyTextIsKeptExactlyAndTheFileStaysWellFormed) {
  ScratchFolder folder;
  const std::vector<testing::HostileValue> values = testing::hostileValues();
  {
    XmlDocument document(folder.wide("t.xml"), true, false, L"Root");
    for (const testing::HostileValue& value : values) {
      // Each hostile text goes into both the key attribute and a Text child, so attribute and
      // element escaping are both exercised.
      XmlElement entry(appendChildElement(document.documentElement(), L"Entry"));
      entry.ensureAttribute(L"key").setString(value.text);
      // count is a plain number beside the hostile key, and it must still read back as 3.
      entry.ensureAttribute(L"count").setLong(3);
      XmlValue(appendChildElement(entry.node(), L"Text")).setString(value.text);
    }
    document.save();
  }
  const std::string bytes = folder.read("t.xml");
  // An empty result means that no well-formedness problem was found in the saved bytes.
  EXPECT_EQ(testing::xmlWellFormedProblem(bytes), "");
  XmlDocument loaded(folder.wide("t.xml"), false, false, L"");
  // Entries come back in document order, so entries[i] pairs with values[i].
  const std::vector<XmlNode> entries = descendantElements(loaded.documentElement(), L"Entry");
  ASSERT_EQ(entries.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(values[i].name);
    const XmlElement entry(entries[i]);
    EXPECT_TRUE(entry.attribute(L"key").getString() == values[i].text);
    EXPECT_TRUE(XmlValue(childElement(entries[i], L"Text")).getString() == values[i].text);
    EXPECT_EQ(entry.attribute(L"count").getLong(), 3);
  }
}

// What the format was before values XML cannot hold had an escape: such files read exactly as
// they did (control characters as references included), a text XML can hold is written as it
// always was, and the escaped form is used only while it belongs to the text beside it.
TEST(XmlDocument, FilesWithoutEscapedTextsReadAsBeforeAndTheEscapeIsUsedOnlyWhereNeeded) {
  ScratchFolder folder;
  // old.xml uses character references to control characters, and a literal backslash-u sequence
  // with no escaped companion.
  folder.write("old.xml",
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<Root a=\"x&#01;y\" b=\"\\u0000\"><V>z&#31;</V></Root>\n");
  {
    XmlDocument old(folder.wide("old.xml"), false, false, L"");
    XmlElement root(old.documentElement());
    EXPECT_EQ(root.attribute(L"a").getString(), L"x\x01y");
    // Without b.escaped, the backslash sequence is plain text and is not decoded.
    EXPECT_EQ(root.attribute(L"b").getString(), L"\\u0000");
    EXPECT_EQ(XmlValue(childElement(root.node(), L"V")).getString(), L"z\x1F");
  }

  XmlDocument document(folder.wide("new.xml"), true, false, L"Root");
  XmlElement root(document.documentElement());
  // plain needs no escape: markup characters become entity references, while the backslash and ]]>
  // are written unchanged and no plain.escaped is added.
  root.ensureAttribute(L"plain").setString(L"<&\"'> \\u0000 ]]>");
  root.ensureAttribute(L"k").setString(std::wstring(L"a\0b", 3));
  XmlValue element(appendChildElement(root.node(), L"V"));
  // For element text, the escape goes into an attribute named escaped on the element itself.
  element.setString(L"a\x01");
  document.save();
  const std::string bytes = folder.read("new.xml");
  EXPECT_NE(bytes.find("plain=\"&lt;&amp;&quot;'> \\u0000 ]]>\""), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find("plain.escaped"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("k=\"a\xEF\xBF\xBD" "b\" k.escaped=\"a\\u0000b\""), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("<V escaped=\"a\\u0001\">a\xEF\xBF\xBD</V>"), std::string::npos) << bytes;

  // Written again as a text XML can hold, the escaped form goes.
  root.ensureAttribute(L"k").setString(L"ab");
  // setLong writes a value XML can hold, so it also drops the element's escaped attribute.
  element.setLong(7);
  EXPECT_TRUE(root.isAttributeMissing(L"k.escaped"));
  EXPECT_FALSE(root.node().child("V").attribute("escaped"));

  // A stand-in another program changed, or an escape that is none, leaves the text beside it.
  root.ensureAttribute(L"k").setString(std::wstring(L"a\0b", 3));
  // Changing only the plain text breaks the pairing, so the read returns edited and ignores
  // k.escaped.
  root.node().attribute("k").set_value("edited");
  EXPECT_EQ(root.attribute(L"k").getString(), L"edited");
  root.node().attribute("k").set_value("a\xEF\xBF\xBD" "b");
  root.node().attribute("k.escaped").set_value("a\\q");
  EXPECT_EQ(root.attribute(L"k").getString(), L"a\xFFFD" L"b");
  // Removing the attribute takes its escaped form along.
  root.removeAttribute(L"k");
  EXPECT_TRUE(root.isAttributeMissing(L"k"));
  EXPECT_TRUE(root.isAttributeMissing(L"k.escaped"));
}

}  // namespace
}  // namespace orvane
