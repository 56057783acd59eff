// The documentation stays whole: every relative link of the project's Markdown files (README.md,
// docs/, and the READMEs beside the benchmarks, fuzz targets and tests) leads to a file of the
// source tree, and a link to a #section to a heading that file has. A file moved or a heading
// renamed fails here instead of leaving a reader at a dead end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/docs/whole_file.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;
using docs_testing::readWhole;

struct MarkdownLink {
  std::string target;  // as written: path, optionally #anchor
  int line = 0;
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool opensOrClosesFence(const std::string& line) {
  const auto first = line.find_first_not_of(' ');
  return first != std::string::npos && (line.compare(first, 3, "```") == 0 || line.compare(first, 3, "~~~") == 0);
}

// A line without its code spans: a link or heading word inside backticks is an example, not a link.
std::string withoutCodeSpans(const std::string& line, bool keepContent) {
  std::string out;
  bool inCode = false;
  for (char c : line) {
    if (c == '`') {
      inCode = !inCode;
      continue;
    }
    if (!inCode || keepContent) out += c;
  }
  return out;
}

// The links [text](target) outside fenced blocks and code spans; absolute addresses are left out.
std::vector<MarkdownLink> relativeLinks(const std::string& text) {
  std::vector<MarkdownLink> links;
  bool inFence = false;
  int number = 0;
  for (const std::string& raw : linesOf(text)) {
    ++number;
    if (opensOrClosesFence(raw)) {
      inFence = !inFence;
      continue;
    }
    if (inFence) continue;
    const std::string line = withoutCodeSpans(raw, false);
    for (std::size_t at = line.find("]("); at != std::string::npos; at = line.find("](", at + 2)) {
      const std::size_t end = line.find(')', at + 2);
      if (end == std::string::npos) break;
      std::string target = line.substr(at + 2, end - at - 2);
      if (const auto blank = target.find(' '); blank != std::string::npos) target.resize(blank);  // a "title"
      if (target.empty() || target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) continue;
      links.push_back({target, number});
    }
  }
  return links;
}

// The anchor a heading is reached by, as the usual Markdown renderers make it: lower case,
// punctuation dropped, blanks turned into hyphens.
std::string anchorOf(const std::string& heading) {
  std::string anchor;
  for (unsigned char c : withoutCodeSpans(heading, true)) {
    if (std::isalnum(c) || c == '-' || c == '_' || c >= 0x80)
      anchor += static_cast<char>(c < 0x80 ? std::tolower(c) : c);
    else if (c == ' ')
      anchor += '-';
  }
  return anchor;
}

std::set<std::string> headingAnchors(const std::string& text) {
  std::set<std::string> anchors;
  bool inFence = false;
  for (const std::string& line : linesOf(text)) {
    if (opensOrClosesFence(line)) {
      inFence = !inFence;
      continue;
    }
    if (inFence || line.empty() || line[0] != '#') continue;
    const auto title = line.find_first_not_of('#');
    if (title == std::string::npos || line[title] != ' ') continue;
    anchors.insert(anchorOf(line.substr(title + 1)));
  }
  return anchors;
}

const fs::path& sourceDir() {
  static const fs::path dir = fs::path(ORVANE_SOURCE_DIR);
  return dir;
}

// The Markdown files a reader follows links through.
std::vector<fs::path> documentationFiles() {
  std::vector<fs::path> files{sourceDir() / "README.md"};
  for (const char* folder : {"docs", "bench", "fuzz", "tests"}) {
    if (!fs::is_directory(sourceDir() / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(sourceDir() / folder))
      if (entry.is_regular_file() && entry.path().extension() == ".md") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// What is wrong with each link of one file: a missing file, or an anchor no heading gives.
std::vector<std::string> brokenLinks(const fs::path& file) {
  std::vector<std::string> broken;
  const std::string text = readWhole(file);
  const std::string shownName = fs::relative(file, sourceDir()).string();
  for (const MarkdownLink& link : relativeLinks(text)) {
    const auto hash = link.target.find('#');
    const std::string path = link.target.substr(0, hash);
    const std::string anchor = hash == std::string::npos ? std::string() : link.target.substr(hash + 1);
    const fs::path target = path.empty() ? file : (file.parent_path() / path).lexically_normal();
    const std::string where = shownName + ":" + std::to_string(link.line) + ": " + link.target;
    if (!fs::exists(target)) {
      broken.push_back(where + " (no such file)");
      continue;
    }
    if (anchor.empty()) continue;
    if (fs::is_directory(target) || !headingAnchors(readWhole(target)).count(anchor))
      broken.push_back(where + " (no such heading)");
  }
  return broken;
}

TEST(DocumentationLinks, TheReaderTakesRelativeLinksOutsideCodeAndAnchorsOfHeadings) {
  const std::string text =
      "# Data sources and text tables\n"
      "See [the models folder](models-folder.md) and [a part](scripts.md#values-from-the-events).\n"
      "Not `[code](nowhere.md)`, not [the web](https://example.org/x.md), [self](#data-sources-and-text-tables).\n"
      "```\n[fenced](nowhere.md)\n## Not a heading\n```\n"
      "## CSV and W3C tables, `Schema.ini` and the index\n";
  std::vector<std::string> targets;
  for (const MarkdownLink& link : relativeLinks(text)) targets.push_back(link.target);
  EXPECT_EQ(targets, (std::vector<std::string>{"models-folder.md", "scripts.md#values-from-the-events",
                                               "#data-sources-and-text-tables"}));
  EXPECT_EQ(headingAnchors(text),
            (std::set<std::string>{"data-sources-and-text-tables", "csv-and-w3c-tables-schemaini-and-the-index"}));
}

TEST(DocumentationLinks, EveryRelativeLinkLeadsToAFileAndItsHeading) {
  std::vector<std::string> broken;
  for (const fs::path& file : documentationFiles()) {
    const auto found = brokenLinks(file);
    broken.insert(broken.end(), found.begin(), found.end());
  }
  EXPECT_THAT(broken, IsEmpty());
}

TEST(DocumentationLinks, TheReadmeLinksEveryPageOfTheDocsFolder) {
  std::set<fs::path> linked;
  for (const MarkdownLink& link : relativeLinks(readWhole(sourceDir() / "README.md")))
    linked.insert((sourceDir() / link.target.substr(0, link.target.find('#'))).lexically_normal());
  std::vector<std::string> unlinked;
  for (const auto& entry : fs::directory_iterator(sourceDir() / "docs"))
    if (entry.path().extension() == ".md" && !linked.count(entry.path().lexically_normal()))
      unlinked.push_back(entry.path().filename().string());
  EXPECT_THAT(unlinked, IsEmpty());
}

}  // namespace
}  // namespace orvane
