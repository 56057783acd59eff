// Marking events: the user's verdict written into the results rows and the model's precedents.
#include "analysis/runs/cluster_results_object.h"

#include "analysis/runs/marks_since_listing.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/serializer.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/locale.h"
#include "platform/oleaut/ole_date.h"
#include "platform/win32/system_time.h"

namespace orvane {

namespace rc = resultColumns;

namespace {

std::wstring bracketed(const std::wstring& name) { return L"[" + name + L"]"; }

double utcNow() {
  double now = 0.0;
  systemTimeToVariantTime(utcTime(), now);
  return now;
}

// Rolls the database back unless committed: every way out of a marking but success.
class Transaction {
 public:
  explicit Transaction(ado::Connection& connection) : connection_(connection) {
    connection_.execute(L"BEGIN TRANSACTION");
  }
  ~Transaction() {
    if (open_) {
      try {
        connection_.execute(L"ROLLBACK");
      } catch (const ComError&) {
        // A failed rollback leaves the database to its journal, which discards the changes.
      }
    }
  }
  void commit() {
    connection_.execute(L"COMMIT");
    open_ = false;
  }

 private:
  ado::Connection& connection_;
  bool open_ = true;
};

}  // namespace

std::vector<Variant> ClusterClassificationResults::impl::literalValuesOfCurrent(std::int32_t& rowCount) {
  const ModelColumns& columns = owner_.columns();
  std::vector<Variant> values;
  auto append = [&](const ado::Recordset& row) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::int32_t at = row.fields().indexOf(columns[c].name);
      values.push_back(at < 0 ? Variant::null() : row.value(at));
    }
    ++rowCount;
  };
  rowCount = 0;
  append(*current_);
  if (!owner_.singleEvent()) {
    const std::wstring sql = L"select * from " + bracketed(owner_.mainTable() + rc::kSeqSuffix) + L" where " +
                             rc::kEventId + L"=? order by " + rc::kIndexInSequence;
    for (ComPtr<ado::Recordset> rows = connection_->execute(sql, {field(rc::kEventId)}, nullptr); rows && !rows->eof();
         rows->moveNext())
      append(*rows);
  }
  return values;
}

Precedent ClusterClassificationResults::impl::precedentOfCurrent(ModelStatistics& statistics, float membershipValue,
                                                                 bool retrain, bool& grew) {
  const ModelColumns& columns = owner_.columns();
  const auto width = static_cast<std::int32_t>(columns.size());
  std::int32_t rowCount = 0;
  std::vector<Variant> literals = literalValuesOfCurrent(rowCount);
  Precedent precedent(width, membershipValue, retrain, utcNow());
  for (std::int32_t r = 0; r < rowCount; ++r) {
    EventRow row(width, 0);
    for (std::int32_t c = 0; c < width; ++c) {
      const Variant& value = literals[static_cast<std::size_t>(r * width + c)];
      if (!columns[static_cast<std::size_t>(c)].isDiscrete() && !value.isEmptyOrNull())
        row.values[static_cast<std::size_t>(c)] = numericModelValue(value);
    }
    precedent.appendRow(row, nullptr);
  }
  precedent.literalValues = std::move(literals);
  // The discrete values become dictionary indices the way every precedent's do when the
  // dictionaries change, unseen ones added with the count 0.
  PrecedentSet alone;
  alone.insert(std::move(precedent));
  grew = alone.recompile(statistics) || grew;
  return *alone.begin();
}

void ClusterClassificationResults::impl::markEvents(const std::vector<std::int32_t>& rows, float membershipValue,
                                                    bool retrain, bool neverLessSevere) {
  std::vector<std::int32_t> marked;
  for (const std::int32_t row : rows)
    if (row >= 0 && static_cast<std::size_t>(row) < ids_.size()) marked.push_back(row);
  if (marked.empty()) return;

  ModelStatistics statistics(owner_.columns());
  if (trained_) serializer_.loadModelStatistics(owner_.columns(), statistics, false);
  // The model's precedents are mapped onto these dictionaries first: an untrained cluster's
  // start empty at every mark, and without the precedents' values in them two different events
  // would take the same indices and become one precedent.
  PrecedentSet precedents = precedents_;
  bool grew = precedents.recompile(statistics);
  const std::int32_t shownRow = currentRow_;
  // Where the list shows each marked event until it reads its rows again (marks_since_listing.h).
  std::vector<ListedPlace> listed;
  {
    const ResultsDatabaseUse marking = use();
    Transaction transaction(*connection_);
    const std::wstring update = L"update " + bracketed(owner_.mainTable()) + L" set " + rc::kMembership + L"=?, " +
                                rc::kTopmostVariety + L"=? where " + rc::kEventId + L"=?";
    // The model's own result among the agents' (an empty agent name) takes the mark's own
    // membership, as every later run the mark decides gives it: "Event Properties" shows it
    // first, and the list's Mark column shows the same value (analyst_marks.h), also where the
    // list keeps a finding's lower membership.
    const std::wstring updateOwnResult = L"update " + bracketed(owner_.mainTable() + rc::kAspectsSuffix) + L" set " +
                                         rc::kMembership + L"=? where " + rc::kEventId + L"=? and (" +
                                         rc::kClassifiedByAgent + L"='' or " + rc::kClassifiedByAgent + L" is null)";
    for (const std::int32_t row : marked) {
      if (!moveTo(row) || !current_) continue;
      const Variant listedMembership = field(rc::kMembership);
      listed.push_back({ids_[static_cast<std::size_t>(row)],
                        listedMembership.isEmptyOrNull()
                            ? std::nullopt
                            : std::optional<double>(toDouble(listedMembership, kLocaleEnglishUS))});
      Precedent precedent = precedentOfCurrent(statistics, membershipValue, retrain, grew);
      const auto equal = precedents.find(precedent);
      if (equal != precedents.end()) {
        Precedent updated = *equal;
        updated.membership = precedent.membership;
        updated.includeInTraining = precedent.includeInTraining;
        updated.creationTime = precedent.creationTime;
        precedents.erase(equal);
        precedent = std::move(updated);
      }
      precedents.insert(std::move(precedent));
      // The stored value itself, not its float, is kept: the analyses rank their findings by
      // memberships closer together than a float tells apart.
      Variant shown(membershipValue);
      if (neverLessSevere) {
        const std::optional<float> own = membership();
        if (own && *own >= 0.0f && *own < membershipValue) shown = field(rc::kMembership);
      }
      const Variant id(ids_[static_cast<std::size_t>(row)]);
      connection_->execute(update, {shown, Variant(names.reclassifiedEvent), id}, nullptr);
      connection_->execute(updateOwnResult, {Variant(membershipValue), id}, nullptr);
    }
    try {
      if (grew && trained_) serializer_.saveModelStatistics(statistics);
      serializer_.savePrecedents(precedents);
      serializer_.commit();
    } catch (...) {
      // The document in memory would otherwise carry these precedents into the next commit;
      // statistics grown by unseen values with no count change no verdict.
      try {
        serializer_.savePrecedents(precedents_);
      } catch (...) {
        // The commit's own error is rethrown below; this one would only hide it.
      }
      throw;
    }
    transaction.commit();
  }
  for (const ListedPlace& place : listed) noteMarkedSinceListing(this, owner_.databasePath(), *opened_, place);
  precedents_ = std::move(precedents);
  if (grew && trained_) statistics_ = std::move(statistics);
  current_ = nullptr;
  moveTo(shownRow);
}

}  // namespace orvane
