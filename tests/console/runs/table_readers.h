// What users' scripts make of an exported file when they read it as a table by its columns'
// names, each with its defaults: Python's csv.DictReader and pandas.read_csv (Debian's python3
// with python3-pandas, which scripts/install-deps installs).
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace orvane::testing {

struct TableAsRead {
  std::vector<std::string> names;  // the columns' names the reader took
  std::vector<std::string> hosts;  // the "host" column of every record it read, in order
};
struct TableReadings {
  TableAsRead dictReader, pandas;
  std::string failure;  // what Python said when it could not read the file
};

namespace table_readers_detail {

constexpr const char* kScript = R"(
import csv, sys, pandas
path = sys.argv[1]
with open(path, newline='', encoding='utf-8') as f:
    reader = csv.DictReader(f)
    records = list(reader)
    print('\t'.join(reader.fieldnames or []))
    print('\t'.join(r.get('host') or '' for r in records))
frame = pandas.read_csv(path)
print('\t'.join(str(c) for c in frame.columns))
print('\t'.join(str(v) for v in frame['host']) if 'host' in frame.columns else '')
)";

inline std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) out.push_back(field);
  if (!line.empty() && line.back() == '\t') out.emplace_back();
  return out;
}

}  // namespace table_readers_detail

// Both readers of file; failure says why when Python could not run them.
inline TableReadings readAsTable(const std::filesystem::path& file) {
  TableReadings read;
  const std::filesystem::path script = file.string() + ".read.py";
  {
    FILE* out = ::fopen(script.c_str(), "w");
    if (!out) {
      read.failure = "cannot write the reading script";
      return read;
    }
    ::fputs(table_readers_detail::kScript, out);
    ::fclose(out);
  }
  // The distribution's interpreter, whose packages hold pandas, whatever python3 is first in PATH.
  const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + file.string() + "' 2>&1";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = ::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = ::pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) read.failure = output;
  } else {
    read.failure = "cannot start python3";
  }
  std::filesystem::remove(script);
  if (!read.failure.empty()) return read;
  std::istringstream lines(output);
  std::string line[4];
  for (std::string& l : line) std::getline(lines, l);
  read.dictReader = {table_readers_detail::fields(line[0]), table_readers_detail::fields(line[1])};
  read.pandas = {table_readers_detail::fields(line[2]), table_readers_detail::fields(line[3])};
  return read;
}

// Both readers take names for the file's columns and read hosts.size() records of those hosts.
inline void expectReadAsTable(const std::filesystem::path& file, const std::vector<std::string>& names,
                              const std::vector<std::string>& hosts) {
  const TableReadings read = readAsTable(file);
  ASSERT_EQ(read.failure, "");
  EXPECT_EQ(read.dictReader.names, names) << "csv.DictReader";
  EXPECT_EQ(read.pandas.names, names) << "pandas.read_csv";
  EXPECT_EQ(read.dictReader.hosts, hosts) << "csv.DictReader";
  EXPECT_EQ(read.pandas.hosts, hosts) << "pandas.read_csv";
}

}  // namespace orvane::testing
