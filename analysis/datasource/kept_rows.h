// KeptRows: rows of a source kept whole, so that other threads can make their values while the
// source reads on.
//
// A compiler that codes rows on several threads reads the source on one thread. Reading a row's
// values there costs that thread about what coding them costs the others, and the values (texts
// with their own storage) then travel between cores. A source that can keep its current row in a
// place of a ring, as the few fields its reader parsed, and make that row's values from there on
// any thread lets the reading thread hand on each row for the price of that copy.
//
// Thread rule: keep() on the thread that reads the source, while the source stands on a row;
// valueAt() on any thread, any number at once, for places that are not being kept at the same
// time. The source outlives the kept rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/oleaut/variant.h"

namespace orvane {

class KeptRows {
 public:
  virtual ~KeptRows() = default;

  // The number of places, as the source was asked for.
  virtual std::size_t places() const noexcept = 0;
  // The source's current row into place (< places()); the row kept there before is dropped.
  virtual void keep(std::size_t place) = 0;
  // The value the source's getValueAt(index) gave for the row kept in place; a bad index throws
  // as getValueAt does.
  virtual Variant valueAt(std::size_t place, std::int32_t index) const = 0;
  // When that value is a text (not the null text): its characters into out, and true; false for
  // any other value. A coding thread looks most texts up without making a value of them. The
  // base answers false.
  virtual bool textAt(std::size_t place, std::int32_t index, std::wstring& out) const;
  // When that value is a number (a whole number, a real or a date; not NULL): the double its
  // conversion to a real gives (binaryDouble) into out, and true; false for any other value. A
  // coding thread codes most numbers without making a value of them. The base answers false.
  virtual bool numberAt(std::size_t place, std::int32_t index, double& out) const;

 protected:
  KeptRows() = default;
  KeptRows(const KeptRows&) = delete;
  KeptRows& operator=(const KeptRows&) = delete;
};

}  // namespace orvane
