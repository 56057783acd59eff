#include "platform/xml/xml_document.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/oleaut/com_error.h"
#include "platform/xml/xml_element.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::ScratchFolder;

TEST(XmlDocument, ANewDocumentSavesTheDeclarationAndTheRootWithItsDatatypeNamespaceOnly) {
  ScratchFolder folder;
  XmlDocument document(folder.wide("m.xml"), true, true, L"MiningModel");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "m.xml"));  // nothing until saved
  document.save();
  EXPECT_EQ(folder.read("m.xml"),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<MiningModel xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" />\n");
  XmlDocument loaded(folder.wide("m.xml"), false, false, L"");
  EXPECT_EQ(elementName(loaded.documentElement()), L"MiningModel");
}

TEST(XmlDocument, CreatingOverAnExistingFileFailsOrLeavesItUntilTheSave) {
  ScratchFolder folder;
  folder.write("m.xml", "<old/>");
  try {
    XmlDocument(folder.wide("m.xml"), true, true, L"MiningModel");
    FAIL() << "no exception";
  } catch (const xml_file_exists& e) {
    EXPECT_EQ(std::string(e.what()), "File already exists: " + (folder.path() / "m.xml").string());
  }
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    try {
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
  EXPECT_EQ(descendantElements(root, L"A"), (std::vector<XmlNode>{a1, a2, a3, a4}));
  EXPECT_EQ(descendantElements(b, L"A"), (std::vector<XmlNode>{a2}));
  EXPECT_TRUE(descendantElements(a2, L"A").empty()) << "the node itself is no descendant";
  EXPECT_TRUE(descendantElements(root, std::wstring(L"A\0B", 3)).empty());
  EXPECT_TRUE(descendantElements(XmlNode(), L"A").empty());
}

TEST(XmlDocument, ChildElementsAreFoundAddedAndRemovedByName) {
  ScratchFolder folder;
  XmlDocument document(folder.wide("m.xml"), true, false, L"Root");
  XmlNode root = document.documentElement();
  const XmlNode a = ensureChildElement(root, L"A");
  EXPECT_EQ(ensureChildElement(root, L"A"), a);  // never a second one
  appendChildElement(appendChildElement(root, L"B"), L"A");
  EXPECT_EQ(descendantElements(root, L"A").size(), 2u);
  EXPECT_EQ(descendantElements(root, L"A")[0], a);  // document order
  removeChildElement(root, L"A");
  EXPECT_FALSE(childElement(root, L"A"));
  EXPECT_EQ(descendantElements(root, L"A").size(), 1u);  // the nested one stays
  removeChildElement(root, L"Nothing");
  try {
    requireChildElement(root, L"A");
    FAIL() << "no exception";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), E_POINTER);
  }
  removeAllChildren(root);
  EXPECT_FALSE(root.first_child());
}

TEST(XmlDocument, TextWithLineBreaksTabsAndControlCharactersSurvivesASaveAndLoad) {
  ScratchFolder folder;
  const std::wstring tricky = L"  a\tb\r\nc\x01 <&\"'> ü€😀  ";
  {
    XmlDocument document(folder.wide("t.xml"), true, false, L"Root");
    XmlElement root(document.documentElement());
    root.ensureAttribute(L"text").setString(tricky);
    XmlValue(appendChildElement(root.node(), L"Value")).setString(tricky);
    XmlValue(appendChildElement(root.node(), L"Blanks")).setString(L"   ");
    document.save();
  }
  XmlDocument loaded(folder.wide("t.xml"), false, false, L"");
  XmlElement root(loaded.documentElement());
  EXPECT_EQ(root.attribute(L"text").getString(), tricky);
  EXPECT_EQ(XmlValue(childElement(root.node(), L"Value")).getString(), tricky);
  EXPECT_EQ(XmlValue(childElement(root.node(), L"Blanks")).getString(), L"   ");
}

TEST(XmlDocument, TextXmlCannotHoldIsRefusedAndNothingIsWritten) {
  XmlDocument document(L"/nonexistent/t.xml", true, false, L"Root");
  XmlElement root(document.documentElement());
  root.ensureAttribute(L"a").setString(L"kept");
  for (const std::wstring& text : {std::wstring(L"a\0b", 3), std::wstring(1, static_cast<wchar_t>(0xD800)),
                                   std::wstring(1, static_cast<wchar_t>(0xFFFE))}) {
    EXPECT_THROW(root.ensureAttribute(L"a").setString(text), std::runtime_error);
    EXPECT_EQ(root.attribute(L"a").getString(), L"kept");
  }
}

}  // namespace
}  // namespace orvane
