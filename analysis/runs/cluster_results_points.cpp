// The charts' points of a cluster's listed results, read in one pass over the table.
#include <algorithm>
#include <unordered_map>

#include "analysis/runs/cluster_results_object.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "platform/ado/connection_string.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/locale.h"
#include "platform/win32/interruption.h"

namespace orvane {

namespace rc = resultColumns;

namespace {

// How many rows are read between two questions to goOn.
constexpr long kRowsBetweenQuestions = 4096;

double numberOf(const Variant& value) { return value.isEmptyOrNull() ? 0.0 : toDouble(value, kLocaleEnglishUS); }

}  // namespace

void ClusterClassificationResults::impl::listedPoints(long rows, std::vector<ListedEventPoint>& points,
                                                      const std::function<bool(long read)>& goOn) {
  points.clear();
  const auto wanted = static_cast<std::size_t>(std::clamp<long>(rows, 0, static_cast<long>(ids_.size())));
  if (wanted == 0) return;
  std::unordered_map<std::int32_t, std::size_t> positions;
  positions.reserve(wanted);
  for (std::size_t i = 0; i < wanted; ++i) positions.emplace(ids_[i], i);

  // A column the table lacks reads as 0, as field() gives it to chartPoint.
  const auto column = [this](const wchar_t* name) {
    for (const std::wstring& field : tableFields_)
      if (ado::equalsAsciiNoCase(field, name)) return L"[" + field + L"]";
    return std::wstring(L"null");
  };
  std::wstring sql = L"select " + std::wstring(rc::kEventId);
  for (const wchar_t* name : {rc::kChartX, rc::kChartY, rc::kChartZ, rc::kPolarX, rc::kPolarY, rc::kPolarZ,
                              rc::kMembership})
    sql += L", " + column(name);
  // In the list's order, so that whatever a stop leaves is the list's first rows.
  sql += L" from [" + owner_.mainTable() + L"] order by " + orderBy_ + L", " + rc::kEventId;

  std::vector<ListedEventPoint> read(wanted);
  std::vector<bool> filled(wanted, false);
  std::size_t prefix = 0;  // rows 0..prefix-1 are read
  bool stopped = false;
  try {
    const ResultsDatabaseUse reading = use();
    const std::unique_ptr<ado::RowCursor> cursor = connection_->backend().execute(sql, {}, nullptr);
    std::vector<Variant> row;
    for (long seen = 1; prefix < wanted && cursor && cursor->next(row); ++seen) {
      const auto at = positions.find(toInt32(row.at(0)));
      if (at != positions.end() && !filled[at->second]) {
        ListedEventPoint& point = read[at->second];
        for (int k = 0; k < 3; ++k) {
          point.chart[k] = numberOf(row.at(static_cast<std::size_t>(1 + k)));
          point.polar[k] = numberOf(row.at(static_cast<std::size_t>(4 + k)));
        }
        const Variant& membership = row.at(7);
        point.level = membership.isEmptyOrNull()
                          ? 0
                          : severityLevel(static_cast<float>(toDouble(membership, kLocaleEnglishUS)), thresholds());
        filled[at->second] = true;
        while (prefix < wanted && filled[prefix]) ++prefix;
      }
      if (goOn && seen % kRowsBetweenQuestions == 0 && !goOn(static_cast<long>(prefix))) {
        stopped = true;
        break;
      }
    }
  } catch (...) {
    if (!isInterruption(std::current_exception())) throw;
    stopped = true;
  }
  // Rows the table no longer holds read as a row that is gone does (no current row): 0, Critical.
  if (!stopped) prefix = wanted;
  read.resize(prefix);
  points = std::move(read);
}

}  // namespace orvane
