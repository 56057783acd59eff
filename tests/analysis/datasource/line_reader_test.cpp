#include "analysis/datasource/line_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/file_ops.h"
#include "platform/win32/text_line_bound.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::ScratchFolder;
using Lines = std::vector<std::wstring>;

enum class Kind { Fgets, ReadFile };

std::unique_ptr<LineReader> openReader(Kind kind, const std::filesystem::path& file) {
  if (kind == Kind::Fgets) {
    return std::make_unique<FgetsLineReader>(std::fopen(file.c_str(), "r"), true);
  }
  return std::make_unique<ReadFileLineReader>(openFileForReading(fromUtf8(file.string())), true);
}

using ByteLines = std::vector<std::string>;

// Every line to the end through read (decoded or as bytes); the line is left empty at the end.
template <class Stored, class Line>
std::vector<Stored> collectLines(LineReader& reader, bool (LineReader::*read)(Line&)) {
  std::vector<Stored> lines;
  Line line;
  while ((reader.*read)(line)) lines.emplace_back(line);
  EXPECT_TRUE(line.empty());
  return lines;
}
Lines readAll(LineReader& reader) { return collectLines<std::wstring>(reader, &LineReader::readLine); }
ByteLines readAllBytes(LineReader& reader) {
  return collectLines<std::string>(reader, &LineReader::readLineBytes);
}


class LineReaders : public ::testing::TestWithParam<Kind> {
 protected:
  Lines linesOf(const std::string& bytes) {
    const auto file = dir_.write("input.log", bytes);
    auto reader = openReader(GetParam(), file);
    return readAll(*reader);
  }
  std::unique_ptr<LineReader> readerOf(const std::string& bytes) {
    return openReader(GetParam(), dir_.write("input.log", bytes));
  }
  ScratchFolder dir_;
};

TEST_P(LineReaders, LineEndsAreStrippedAndEmptyLinesSkipped) {
  struct Case {
    const char* bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"a\r\n\r\nb", {L"a", L"b"}},
      {"a\n", {L"a"}},
      {"only", {L"only"}},
      {"", {}},
      {"\n\r\n\n", {}},
      {"one\r\ntwo\nthree\r\n\nfour", {L"one", L"two", L"three", L"four"}},
      {"x\ry\n", {L"x\ry"}},
  };
  for (const auto& c : cases) EXPECT_EQ(linesOf(c.bytes), c.lines) << c.bytes;
}

// Files exported on Windows often start with a UTF-8 byte-order mark: it is not part of the
// first line (which every reader then found malformed), but the same bytes elsewhere are text.
TEST_P(LineReaders, ByteOrderMarkAtTheStartOfTheFileIsSkipped) {
  struct Case {
    const char* bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF#Fields: a b\r\nx", {L"#Fields: a b", L"x"}},
      {"\xEF\xBB\xBF\"Date\" \"Time\"\n", {L"\"Date\" \"Time\""}},
      {"\xEF\xBB\xBF", {}},
      {"\xEF\xBB\xBF\r\n\nfirst", {L"first"}},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" "a", {L"\uFEFF" L"a"}},
      {"a\n\xEF\xBB\xBF" "b", {L"a", L"\uFEFF" L"b"}},
      {"\xEF\xBB", {L"\uFFFD\uFFFD"}},
  };
  for (const auto& c : cases) EXPECT_EQ(linesOf(c.bytes), c.lines) << c.bytes;

  // Coming back to the start skips it again.
  auto reader = readerOf("\xEF\xBB\xBFheader\nrow\n");
  const LineBookmark start = reader->getBookmark();
  for (int pass = 0; pass < 2; ++pass) {
    reader->gotoBookmark(start);
    EXPECT_EQ(readAll(*reader), (Lines{L"header", L"row"}));
  }
}

TEST_P(LineReaders, LinesLongerThanABlockComeOutWhole) {
  const std::string longLine(10000, 'q');
  const std::string longer(3 * 4096 + 17, 'r');
  EXPECT_EQ(linesOf(longLine + "\r\nshort\n" + longer),
            (Lines{std::wstring(10000, L'q'), L"short", std::wstring(longer.size(), L'r')}));
}

TEST_P(LineReaders, CharacterSplitAcrossBlocksDecodesWhole) {
  // The euro sign's three bytes sit at offsets 4095..4097, across the first block boundary;
  // the four-byte character straddles the second.
  const std::string first = std::string(4095, 'a') + "\xE2\x82\xAC" + "\n";
  const std::string second = std::string(8190 - first.size() - 1, 'b') + "\xF0\x9F\x98\x80" + "\n";
  EXPECT_EQ(linesOf(first + second),
            (Lines{std::wstring(4095, L'a') + L"\u20AC",
                   std::wstring(second.size() - 5, L'b') + L"\U0001F600"}));
}

TEST_P(LineReaders, InvalidBytesBecomeReplacementCharactersAndNeverEndTheFile) {
  EXPECT_EQ(linesOf("caf\xE9\n\xFF\xFE\nz\n\xE2\x82"),
            (Lines{L"caf\uFFFD", L"\uFFFD\uFFFD", L"z", L"\uFFFD\uFFFD"}));
  // 0x1A ends text files on some systems; here it is a character like any other.
  EXPECT_EQ(linesOf("a\x1A" "b\n"), (Lines{L"a\x1A" L"b"}));
}

TEST_P(LineReaders, BookmarkRestartsAtTheSameLineEveryTime) {
  std::string bytes = "header\r\n";
  for (int i = 0; i < 2000; ++i) bytes += "record " + std::to_string(i) + "\r\n";
  auto reader = readerOf(bytes);
  std::wstring line;
  ASSERT_TRUE(reader->readLine(line));
  EXPECT_EQ(line, L"header");
  const LineBookmark start = reader->getBookmark();
  for (int pass = 0; pass < 2; ++pass) {
    reader->gotoBookmark(start);
    const Lines lines = readAll(*reader);
    ASSERT_EQ(lines.size(), 2000u);
    EXPECT_EQ(lines.front(), L"record 0");
    EXPECT_EQ(lines.back(), L"record 1999");
  }
}

TEST_P(LineReaders, BookmarkInsideTheCurrentBlockAndAfterTheEnd) {
  auto reader = readerOf("a\nb\nc\n");
  std::wstring line;
  reader->readLine(line);
  const LineBookmark atB = reader->getBookmark();
  reader->readLine(line);
  reader->readLine(line);
  const LineBookmark atEnd = reader->getBookmark();
  EXPECT_FALSE(reader->readLine(line));
  reader->gotoBookmark(atB);
  ASSERT_TRUE(reader->readLine(line));
  EXPECT_EQ(line, L"b");
  reader->gotoBookmark(atEnd);
  EXPECT_FALSE(reader->readLine(line));
}

// Positions past 4 GiB: a sparse file whose content starts just below the 4 GiB mark, so a
// line crosses it and a bookmark lies above it. Only a few bytes are ever written or read.
TEST_P(LineReaders, PositionsBeyondFourGibibytes) {
  constexpr std::uint64_t kStart = (std::uint64_t{1} << 32) - 2;
  const auto path = dir_.path() / "huge.log";
  const int out = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(out, 0);
  const std::string content = "abcd\nef\ngh\n";
  const bool sparse = ::pwrite(out, content.data(), content.size(), static_cast<off_t>(kStart)) ==
                      static_cast<ssize_t>(content.size());
  ::close(out);
  if (!sparse) GTEST_SKIP() << "the file system cannot hold a sparse 4 GiB file";

  std::unique_ptr<LineReader> reader;
  if (GetParam() == Kind::Fgets) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_EQ(::fseeko(file, static_cast<off_t>(kStart), SEEK_SET), 0);
    reader = std::make_unique<FgetsLineReader>(file, true);
  } else {
    const int fd = openFileForReading(fromUtf8(path.string()));
    ASSERT_EQ(::lseek(fd, static_cast<off_t>(kStart), SEEK_SET), static_cast<off_t>(kStart));
    reader = std::make_unique<ReadFileLineReader>(fd, true);
  }
  std::wstring line;
  ASSERT_TRUE(reader->readLine(line));
  EXPECT_EQ(line, L"abcd");
  const LineBookmark atEf = reader->getBookmark();
  EXPECT_EQ(atEf, kStart + 5);
  EXPECT_EQ(readAll(*reader), (Lines{L"ef", L"gh"}));
  reader->gotoBookmark(atEf);
  EXPECT_EQ(readAll(*reader), (Lines{L"ef", L"gh"}));
}

// The undecoded form: the same lines as bytes, invalid UTF-8 kept as it is, a byte-order mark
// at the start of the file and the line ends left out, a line across blocks whole.
TEST_P(LineReaders, LinesAsBytesAreUndecoded) {
  const std::string longLine(ReadFileLineReader::kBlockSize + 7, 'x');
  auto reader = readerOf("\xEF\xBB\xBF" "caf\xC3\xA9\r\n\n\xFF\xFE raw\n" + longLine + "\nlast");
  EXPECT_EQ(readAllBytes(*reader), (ByteLines{"caf\xC3\xA9", "\xFF\xFE raw", longLine, "last"}));
}

// A line up to the bound is read whole, also with a CR LF end and across many blocks; one byte
// more is an error naming the line (its number counted over the empty lines before it too), and
// a file without any line end fails so instead of being gathered whole.
TEST_P(LineReaders, ALineLongerThanTheBoundIsAnErrorNamingItsNumber) {
  const std::string longest(kLongestTextLine, 'x');
  const std::unique_ptr<LineReader> fits = readerOf("a\n" + longest + "\r\nb\n");
  EXPECT_EQ(readAllBytes(*fits), (ByteLines{"a", longest, "b"}));
  for (const std::string& text : {"a\n\n\n" + longest + "x\nb\n", "\n\n\n" + longest + longest}) {
    const std::unique_ptr<LineReader> reader = openReader(GetParam(), dir_.write("input.log", text));
    std::string error;
    try {
      readAllBytes(*reader);
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    EXPECT_EQ(error.rfind("Line 4 of '", 0), 0u) << error;
  }
}

INSTANTIATE_TEST_SUITE_P(Both, LineReaders, ::testing::Values(Kind::Fgets, Kind::ReadFile),
                         [](const auto& info) {
                           return info.param == Kind::Fgets ? std::string("Fgets") : "ReadFile";
                         });

// The two readers differ on CRs that are not part of a line end.
TEST(LineReaderCarriageReturns, ReadFileKeepsALoneCrFgetsStripsTrailingOnes) {
  ScratchFolder dir;
  const auto file = dir.write("cr.log", "a\r\r\nb\r");
  auto readFile = openReader(Kind::ReadFile, file);
  EXPECT_EQ(readAll(*readFile), (Lines{L"a\r", L"b\r"}));
  auto fgets = openReader(Kind::Fgets, file);
  EXPECT_EQ(readAll(*fgets), (Lines{L"a", L"b"}));
}

// A generated file of mixed lines three blocks long must read as the plain byte-by-byte rule
// gives it: split on LF, then the CR before the LF dropped (ReadFile: one; Fgets: every one),
// empty lines skipped.
void expectMixedFileReadAsByteByByte(Kind kind, const ScratchFolder& dir, std::size_t block) {
  std::mt19937 rng(3);
  const char* const pieces[] = {"abc", " 10.0.0.1:80 ", "\r", "\n", "\r\n", "\xC3\xA9", "\xE2\x82", "\xFF", "\n\n"};
  std::string bytes;
  while (bytes.size() < 3 * block) bytes += pieces[rng() % std::size(pieces)];
  Lines expected;
  ByteLines expectedBytes;
  std::size_t start = 0;
  for (;;) {
    const std::size_t lf = bytes.find('\n', start);
    std::string piece = bytes.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
    if (kind == Kind::Fgets) {
      while (!piece.empty() && piece.back() == '\r') piece.pop_back();
    } else if (lf != std::string::npos && !piece.empty() && piece.back() == '\r') {
      piece.pop_back();
    }
    if (!piece.empty()) {
      expected.push_back(fromUtf8(piece));
      expectedBytes.push_back(piece);
    }
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  const auto mixed = dir.write("mixed.log", bytes);
  EXPECT_EQ(readAll(*openReader(kind, mixed)), expected);
  EXPECT_EQ(readAllBytes(*openReader(kind, mixed)), expectedBytes);
}

// Spans are taken up to each LF a block at a time: a CR LF, a character and a line split by a
// block boundary, and a generated file of mixed lines read against the plain byte-by-byte
// rule (split on LF, one CR before it dropped, empty lines skipped).
TEST(ReadFileLineReader, BlockBoundariesAndAGeneratedFileReadAsByteByByte) {
  constexpr std::size_t kBlock = ReadFileLineReader::kBlockSize;
  ScratchFolder dir;
  const std::string crAtEnd = std::string(kBlock - 1, 'c') + "\r\nnext\n";
  const std::string euro = std::string(kBlock - 1, 'e') + "\xE2\x82\xAC\n";
  const std::string lone = std::string(kBlock - 1, 'l') + "\rX\n";
  const std::string longLine = std::string(2 * kBlock + 5, 'g') + "\r\n";
  auto readFile = openReader(Kind::ReadFile, dir.write("edges.log", crAtEnd + euro + lone + longLine));
  EXPECT_EQ(readAll(*readFile),
            (Lines{std::wstring(kBlock - 1, L'c'), L"next", std::wstring(kBlock - 1, L'e') + L"\u20AC",
                   std::wstring(kBlock - 1, L'l') + L"\rX", std::wstring(2 * kBlock + 5, L'g')}));

  expectMixedFileReadAsByteByByte(Kind::ReadFile, dir, kBlock);
}

// The stream reader reads ahead a block at a time too: the same edges, with its own rule
// (every CR before the LF dropped, also one the block boundary separates from it).
TEST(FgetsLineReader, BlockBoundariesAndAGeneratedFileReadAsByteByByte) {
  constexpr std::size_t kBlock = FgetsLineReader::kBlockSize;
  ScratchFolder dir;
  const std::string crAtEnd = std::string(kBlock - 1, 'c') + "\r\nnext\n";
  const std::string crs = std::string(kBlock - 2, 'r') + "\r\r\n";
  const std::string lone = std::string(kBlock - 1, 'l') + "\rX\n";
  const std::string lfFirst = std::string(kBlock - 1, 'f') + "\n";
  const std::string longLine = std::string(2 * kBlock + 5, 'g') + "\r\n";
  auto fgets = openReader(Kind::Fgets, dir.write("edges.log", crAtEnd + crs + lone + lfFirst + longLine + "last\r"));
  EXPECT_EQ(readAll(*fgets), (Lines{std::wstring(kBlock - 1, L'c'), L"next", std::wstring(kBlock - 2, L'r'),
                                    std::wstring(kBlock - 1, L'l') + L"\rX", std::wstring(kBlock - 1, L'f'),
                                    std::wstring(2 * kBlock + 5, L'g'), L"last"}));
  expectMixedFileReadAsByteByByte(Kind::Fgets, dir, kBlock);
}

TEST(ReadFileLineReader, UnknownBookmarkIsRefusedAndReadingGoesOn) {
  ScratchFolder dir;
  auto reader = openReader(Kind::ReadFile, dir.write("x.log", "one\ntwo\nthree\n"));
  std::wstring line;
  reader->readLine(line);
  reader->getBookmark();
  try {
    reader->gotoBookmark(1);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid argument value for FileBuffer::gotoBookmark(bmk)");
  }
  ASSERT_TRUE(reader->readLine(line));
  EXPECT_EQ(line, L"two");
}

TEST(ReadFileLineReader, ReadFailureRaisesTheSystemText) {
  ScratchFolder dir;
  std::filesystem::create_directory(dir.path() / "folder");
  // A folder opens for reading but fails to read (EISDIR).
  const int fd = ::open((dir.path() / "folder").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ReadFileLineReader reader(fd, true);
  std::wstring line;
  try {
    reader.readLine(line);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Is a directory");
  }
}

TEST(ReadFileLineReader, BorrowedDescriptorStaysOpen) {
  ScratchFolder dir;
  const int fd = openFileForReading(fromUtf8(dir.write("x.log", "a\n").string()));
  {
    ReadFileLineReader reader(fd, false);
    std::wstring line;
    EXPECT_TRUE(reader.readLine(line));
  }
  EXPECT_EQ(::close(fd), 0);
}

}  // namespace
}  // namespace orvane
