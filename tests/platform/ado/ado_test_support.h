// A temporary folder per test and small helpers for the database tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ado/catalog.h"
#include "platform/ado/connection.h"
#include "platform/ado/backend.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"

namespace orvane::ado::testing {

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvane-ado-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::wstring path(const std::string& name) const { return fromUtf8((dir_ / name).string()); }
  std::wstring folder() const { return fromUtf8(dir_.string()); }
  void write(const std::string& name, const std::string& content) const {
    std::ofstream(dir_ / name, std::ios::binary) << content;
  }
  std::wstring jet(const std::string& name) const {
    return L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path(name);
  }
  // A new database file in the folder, and a connection open on it.
  ComPtr<Connection> newDatabase(const std::string& name) const {
    Catalog::create(jet(name));
    ComPtr<Connection> connection = makeCom<Connection>();
    connection->open(jet(name));
    return connection;
  }

  std::filesystem::path dir_;
};

// The rows of a statement as texts that tell each value's type and every digit of it, so that a
// message shows which value differs.
inline std::vector<std::string> rowTexts(RowCursor& rows) {
  std::vector<std::string> out;
  std::vector<Variant> row;
  while (rows.next(row)) {
    std::string text;
    for (const Variant& v : row) {
      char number[40];
      if (v.vt() == VT_R8 || v.vt() == VT_DATE) {
        std::snprintf(number, sizeof number, "%.17g", v.vt() == VT_R8 ? v.r8() : v.date());
        text += std::to_string(v.vt()) + ":" + number + "|";
      } else {
        text += std::to_string(v.vt()) + ":" + (v.isNull() ? std::string("NULL") : toUtf8(toText(v))) + "|";
      }
    }
    out.push_back(std::move(text));
  }
  return out;
}

}  // namespace orvane::ado::testing
