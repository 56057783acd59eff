/*
 * Checks how XmlElement stores number arrays in attributes. Small arrays are written as
 * space-separated text. Larger ones go to a binary side file beside the document, whose attribute
 * holds only its relative name. Later tests follow side files through saves: a replaced file stays
 * until the following save, and a shared flock on the folder keeps every file. A discarded
 * document removes its own side files, and stored names that leave the folder, follow a link or
 * give the wrong size are refused.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/oleaut/utf8.h"
#include "platform/xml/xml_element.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

// Every entry of the folder not ending in .xml, which here means the side files the document has
// written.
std::vector<fs::path> sideFiles(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() != ".xml") found.push_back(entry.path());
  return found;
}

struct NumberArrays : ::testing::Test {
  // Members are built in declaration order: the folder must exist before the new document (the
  // true argument) is made in it, and the document before its child element "E".
  NumberArrays() : document(folder.wide("model.xml"), true, false, L"MiningModel"),
                   element(appendChildElement(document.documentElement(), L"E")) {}
  // The attribute's text as UTF-8, exactly as the document holds it.
  std::string text(const char* name) { return element.node().attribute(name).value(); }
  ScratchFolder folder;
  XmlDocument document;
  XmlElement element;
};

TEST_F(NumberArrays, SmallArraysAreSpaceSeparatedTextAndReadBackExactly) {
  const float floats[] = {1.5f, -2.0f, 0.25f};
  element.writeFloatArray(L"f", floats, 3);
  // -2.0f prints as "-2", so no trailing zeros are written.
  EXPECT_EQ(text("f"), "1.5 -2 0.25");
  const bool bools[] = {true, false, true};
  element.writeBoolArray(L"b", bools, 3);
  EXPECT_EQ(text("b"), "1 0 1");
  // A count of zero leaves an empty attribute rather than a missing one.
  element.writeFloatArray(L"empty", floats, 0);
  EXPECT_EQ(text("empty"), "");

  // Every float survives "%.10g": the awkward ones too.
  const std::vector<float> awkward = {0.1f, 1.0f / 3.0f, 16777217.0f, 1e-38f, 3.4028235e38f, -0.0f, 1e-45f};
  element.writeFloatArray(L"w", awkward.data(), awkward.size());
  std::vector<float> back(awkward.size());
  element.readFloatArray(L"w", back.data(), back.size());
  for (std::size_t i = 0; i < awkward.size(); ++i) EXPECT_EQ(std::bit_cast<std::uint32_t>(back[i]), std::bit_cast<std::uint32_t>(awkward[i])) << i;
  bool boolsBack[3];
  element.readBoolArray(L"b", boolsBack, 3);
  EXPECT_TRUE(boolsBack[0] && !boolsBack[1] && boolsBack[2]);
}

TEST_F(NumberArrays, ShortLongOrBadInlineArraysAreErrorsNamingTheAttribute) {
  struct {
    const wchar_t* text;
    std::size_t count;
    const char* message;
  } cases[] = {
      {L"1 2", 3, "The attribute 'a' of element 'E' holds 2 of the 3 values expected"},
      {L"1 2 3 4", 3, "The attribute 'a' of element 'E' holds more than the 3 values expected"},
      {L"1 x 3", 3, "The attribute 'a' of element 'E' holds 'x', which is not a value of its kind"},
      {L"1,5 2 3", 3, "The attribute 'a' of element 'E' holds '1,5', which is not a value of its kind"},
      {L"", 1, "The attribute 'a' of element 'E' holds 0 of the 1 values expected"},
  };
  for (const auto& c : cases) {
    element.ensureAttribute(L"a").setString(c.text);
    std::vector<float> out(c.count, 7.0f);
    try {
      // Each case leaves too few, too many or unparsable values, so the read must throw with the
      // exact message.
      element.readFloatArray(L"a", out.data(), c.count);
      FAIL() << "no exception for " << toUtf8(c.text);
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  element.ensureAttribute(L"a").setString(L"1 2");
  bool b[2];
  EXPECT_THROW(element.readBoolArray(L"a", b, 2), std::runtime_error);  // only 0 and 1
  // A missing attribute raises attribute_missing, even for a zero count.
  EXPECT_THROW(element.readFloatArray(L"missing", nullptr, 0), attribute_missing);
}

TEST_F(NumberArrays, LargeArraysGoToASideFileBesideTheDocumentNamedRelatively) {
  // kMaxInlineArray values still fit inline; one more goes to a side file.
  std::vector<float> inlineMax(XmlElement::kMaxInlineArray, 1.0f);
  element.writeFloatArray(L"inline", inlineMax.data(), inlineMax.size());
  EXPECT_TRUE(sideFiles(folder.path()).empty());

  struct {
    const wchar_t* name;
    std::size_t elementSize;
  } kinds[] = {{L"floats", 4}, {L"doubles", 8}, {L"bools", 1}};
  const std::size_t n = XmlElement::kMaxInlineArray + 1;
  std::vector<float> floats(n);
  std::vector<double> doubles(n);
  std::unique_ptr<bool[]> bools(new bool[n]);
  for (std::size_t i = 0; i < n; ++i) {
    floats[i] = static_cast<float>(i) / 7.0f;
    doubles[i] = static_cast<double>(i) / 7.0;
    bools[i] = i % 3 == 0;
  }
  element.writeFloatArray(L"floats", floats.data(), n);
  element.writeDoubleArray(L"doubles", doubles.data(), n);
  element.writeBoolArray(L"bools", bools.get(), n);
  for (const auto& k : kinds) {
    const std::string stored = text(toUtf8(k.name).c_str());
    EXPECT_EQ(stored.find('/'), std::string::npos) << stored;  // relative to the document
    EXPECT_EQ(stored.rfind("model.xml.", 0), 0u) << stored;
    // The stored name is the document's file name, a dot and 36 more characters, with no folder
    // part.
    EXPECT_EQ(stored.size(), std::string("model.xml.").size() + 36);
    // A side file holds the raw values at elementSize bytes each, so n floats take 4n bytes.
    EXPECT_EQ(fs::file_size(folder.path() / stored), n * k.elementSize);
  }
  document.save();

  // The family folder moves: the document finds its side files in the new place.
  const fs::path moved = folder.path() / "moved";
  fs::create_directory(moved);
  // Only regular files move, so the side files travel with model.xml while the new folder itself
  // stays.
  for (const auto& entry : fs::directory_iterator(folder.path()))
    if (entry.is_regular_file()) fs::rename(entry.path(), moved / entry.path().filename());
  // Opened as existing (false), the document resolves stored names against its own new folder.
  XmlDocument loaded(fromUtf8((moved / "model.xml").string()), false, false, L"");
  XmlElement e(childElement(loaded.documentElement(), L"E"));
  std::vector<float> floatsBack(n);
  std::vector<double> doublesBack(n);
  std::unique_ptr<bool[]> boolsBack(new bool[n]);
  e.readFloatArray(L"floats", floatsBack.data(), n);
  e.readDoubleArray(L"doubles", doublesBack.data(), n);
  e.readBoolArray(L"bools", boolsBack.get(), n);
  EXPECT_EQ(floatsBack, floats);
  EXPECT_EQ(doublesBack, doubles);
  EXPECT_TRUE(std::equal(bools.get(), bools.get() + n, boolsBack.get()));
}

TEST_F(NumberArrays, RewritingASideFileNeverChangesTheOneTheSavedDocumentNames) {
  const std::size_t n = XmlElement::kMaxInlineArray + 1;
  std::vector<float> first(n, 1.0f), second(n, 2.0f), back(n);
  element.writeFloatArray(L"a", first.data(), n);
  element.writeFloatArray(L"a", second.data(), n);  // replaces an unsaved side file: it goes at once
  EXPECT_EQ(sideFiles(folder.path()).size(), 1u);
  document.save();
  // Kept so that the deletion of this file can be checked later.
  const std::string saved = text("a");
  element.writeFloatArray(L"a", first.data(), n);
  EXPECT_EQ(sideFiles(folder.path()).size(), 2u);  // the saved document still names the old one whole
  {
    XmlDocument onDisk(folder.wide("model.xml"), false, false, L"");
    // A fresh load from disk still sees the saved values, not the unsaved rewrite.
    XmlElement(childElement(onDisk.documentElement(), L"E")).readFloatArray(L"a", back.data(), n);
    EXPECT_EQ(back, second);
  }
  // The version the save replaces keeps its side file until the next save, for a reader that
  // has just read it.
  XmlDocument readerOfTheReplaced(folder.wide("model.xml"), false, false, L"");
  // This save replaces the version readerOfTheReplaced loaded, yet that version's side file
  // survives it.
  document.save();
  ASSERT_EQ(sideFiles(folder.path()).size(), 2u);
  XmlElement(childElement(readerOfTheReplaced.documentElement(), L"E")).readFloatArray(L"a", back.data(), n);
  EXPECT_EQ(back, second);
  element.writeFloatArray(L"a", second.data(), 3);  // inline again
  // This save removes the file the first save named; the one the second save named stays one save
  // longer.
  document.save();
  EXPECT_FALSE(fs::exists(folder.path() / saved));
  EXPECT_EQ(sideFiles(folder.path()).size(), 1u);
  // Nothing names the remaining side file any more, so this save removes it.
  document.save();
  EXPECT_TRUE(sideFiles(folder.path()).empty());
}

TEST_F(NumberArrays, NoSideFileIsDeletedWhileAReaderHoldsTheFolder) {
  const std::size_t n = XmlElement::kMaxInlineArray + 1;
  std::vector<float> first(n, 1.0f), second(n, 2.0f), back(n);
  element.writeFloatArray(L"a", first.data(), n);
  document.save();
  // A reader elsewhere that has just opened this version and is about to read its side file:
  // it holds the folder shared, as a load does.
  const int reader = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(reader, 0);
  // LOCK_SH is the shared lock a load takes; while it is held, saves delete no side file.
  ASSERT_EQ(::flock(reader, LOCK_SH), 0);
  XmlDocument readersVersion(folder.wide("model.xml"), false, false, L"");
  // Three rewrites, each saved with a new side file, while the reader still holds the lock.
  for (const std::vector<float>* values : {&second, &first, &second}) {
    element.writeFloatArray(L"a", values->data(), n);
    document.save();
  }
  XmlElement(childElement(readersVersion.documentElement(), L"E")).readFloatArray(L"a", back.data(), n);
  // The reader's version reads its own values because its file was kept.
  EXPECT_EQ(back, first);
  ::close(reader);
  // The first save with no reader takes what no version since names.
  document.save();
  // Only the file the current version names remains.
  EXPECT_EQ(sideFiles(folder.path()).size(), 1u);
}

TEST_F(NumberArrays, ADiscardedDocumentLeavesNoSideFileBehind) {
  const std::size_t n = XmlElement::kMaxInlineArray + 1;
  std::vector<float> values(n, 1.0f);
  {
    // Created new and never saved, so its side file goes when the document is destroyed.
    XmlDocument unsaved(folder.wide("other.xml"), true, false, L"MiningModel");
    XmlElement(unsaved.documentElement()).writeFloatArray(L"a", values.data(), n);
    EXPECT_EQ(sideFiles(folder.path()).size(), 1u);
  }
  EXPECT_TRUE(sideFiles(folder.path()).empty());
}

TEST_F(NumberArrays, SideFilesOutsideTheFolderOrOfTheWrongSizeAreRefused) {
  const std::size_t n = XmlElement::kMaxInlineArray + 1;
  std::vector<float> values(n, 1.0f);
  // One byte short of n floats.
  folder.write("short.bin", std::string(n * 4 - 1, '\0'));
  fs::create_directory(folder.path() / "sub");
  folder.write("sub/inner.bin", std::string(n * 4, '\0'));
  fs::create_symlink(folder.path() / "sub" / "inner.bin", folder.path() / "link.bin");
  struct {
    std::wstring stored;
    std::string reason;
  } cases[] = {
      {L"short.bin", "holds 262143 bytes"},
      {L"../" + fs::path(folder.path()).filename().wstring() + L"/nothing.bin", "cannot be opened"},
      {L"/etc/passwd", "cannot be opened"},  // looked for as "passwd" beside the document
      {L"sub/inner.bin", "cannot be opened"},  // only the last component counts
      {L"link.bin", "cannot be opened"},     // links are not followed
      {L"..", "names no side file"},
      {L"C:\\Models\\x\\", "names no side file"},
  };
  // Only a bare file name is looked for, in the document's own folder and without following links;
  // every other stored name must fail with its reason.
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.stored));
    element.ensureAttribute(L"a").setString(c.stored);
    try {
      element.readFloatArray(L"a", values.data(), n);
      FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
  // Writing over a hostile name never touches the named file.
  element.ensureAttribute(L"a").setString(L"../../../../etc/passwd");
  const auto before = fs::last_write_time(folder.path() / "sub" / "inner.bin");
  element.ensureAttribute(L"a").setString(L"sub/inner.bin");
  // Writing must create a fresh side file instead of reusing whatever name the attribute held.
  element.writeFloatArray(L"a", values.data(), n);
  EXPECT_EQ(fs::last_write_time(folder.path() / "sub" / "inner.bin"), before);
  // The new stored name has no folder part.
  EXPECT_EQ(text("a").find('/'), std::string::npos);
}

}  // namespace
}  // namespace orvane
