// TimePeriod: the time window of a model's training or of a classification: all data, two
// fixed dates (either may be open), or the last N days up to now.
//
// The family configuration stores it under the keys "variety", "startDate", "finishDate" and
// "nDays". Value type; safe on any thread (a relative period reads the clock when asked).
#pragma once

#include <cstdint>

#include "analysis/base/date_time.h"

namespace orvane {

class TimePeriod {
 public:
  static constexpr std::int32_t kAllData = 0;
  static constexpr std::int32_t kFixedDates = 1;
  static constexpr std::int32_t kLastDays = 2;

  // All data (variety 0), null dates, a day count of 0.
  TimePeriod() = default;

  // Variety 1 with the two dates; a null date leaves that end open.
  void setDates(const DateTime& start, const DateTime& finish);
  // Variety 2: the last n days up to the moment the period is read.
  void setLastDays(std::int32_t n);
  // Sets the fields as stored, for the configuration reader; no check is made here, isEmpty
  // says whether the result limits anything.
  void setStored(std::int32_t variety, const DateTime& start, const DateTime& finish,
                 std::int32_t nDays);

  std::int32_t variety() const noexcept { return variety_; }
  std::int32_t nDays() const noexcept { return nDays_; }
  // The stored dates, whatever the variety (for saving the period as it is).
  const DateTime& storedStartDate() const noexcept { return startDate_; }
  const DateTime& storedFinishDate() const noexcept { return finishDate_; }

  // Variety 1: the stored start; variety 2: now (local time) minus nDays days; else null.
  DateTime startDate() const;
  // Variety 1: the stored finish; variety 2: now (local time); else null.
  DateTime finishDate() const;

  // True when the period limits nothing or admits nothing: variety 0; variety 2 with 0 days;
  // otherwise both dates null, or both set with the start not earlier than the finish.
  bool isEmpty() const;

 private:
  std::int32_t variety_ = kAllData;
  DateTime startDate_;
  DateTime finishDate_;
  std::int32_t nDays_ = 0;
};

}  // namespace orvane
