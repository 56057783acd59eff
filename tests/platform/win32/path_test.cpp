/*
 * Checks the wide-string path helpers. joinPath must leave exactly one slash between a folder and
 * a name. parentFolder, fileName and fileNameWithoutExtension must split a path at its last slash,
 * and a name at its last dot.
 */
#include "platform/win32/path.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct JoinCase {
  const wchar_t* folder;
  const wchar_t* name;
  const wchar_t* expected;
};

TEST(Path, JoinPutsExactlyOneSeparatorBetweenParts) {
  // A slash on either side is dropped as needed, so "/a/b/" + "/c.txt" gives "/a/b/c.txt". An
  // empty part adds no separator, and "/" + "x" keeps the single root slash.
  const JoinCase cases[] = {
      {L"/a/b", L"c.txt", L"/a/b/c.txt"},  {L"/a/b/", L"c.txt", L"/a/b/c.txt"},
      {L"/a/b", L"/c.txt", L"/a/b/c.txt"}, {L"/a/b/", L"/c.txt", L"/a/b/c.txt"},
      {L"", L"c.txt", L"c.txt"},           {L"/a", L"", L"/a"},
      {L"", L"", L""},                     {L"/", L"x", L"/x"},
      {L"a", L"b/c", L"a/b/c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(joinPath(c.folder, c.name), c.expected) << c.folder << " + " << c.name;
  }
}

TEST(Path, ParentFolderAndFileNameSplitAtTheLastSlash) {
  struct Case {
    const wchar_t* path;
    const wchar_t* parent;
    const wchar_t* name;
    const wchar_t* stem;
  };
  // A leading dot never starts an extension, so ".profile" keeps its stem whole and ".cfg.ini"
  // loses only ".ini". A dot in a folder such as "v1.2" is ignored, and a trailing slash leaves an
  // empty name.
  const Case cases[] = {
      {L"/var/log/report.tar.gz", L"/var/log", L"report.tar.gz", L"report.tar"},
      {L"/report.txt", L"/", L"report.txt", L"report"},
      {L"report", L"", L"report", L"report"},
      {L"/opt/v1.2/orvane", L"/opt/v1.2", L"orvane", L"orvane"},
      {L"/home/u/.profile", L"/home/u", L".profile", L".profile"},
      {L"/home/u/.cfg.ini", L"/home/u", L".cfg.ini", L".cfg"},
      {L"/a/b/", L"/a/b", L"", L""},
      {L"", L"", L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parentFolder(c.path), c.parent) << c.path;
    EXPECT_EQ(fileName(c.path), c.name) << c.path;
    EXPECT_EQ(fileNameWithoutExtension(c.path), c.stem) << c.path;
  }
}

}  // namespace
}  // namespace orvane
