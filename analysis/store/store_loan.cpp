/*
 * Lends stores by random handle through one process-wide table under its mutex: the constructor
 * maps a fresh handle to the store, lentStoreOfHandle looks it up, and the destructor unmaps it.
 */
#include "analysis/store/store_loan.h"

#include <mutex>
#include <random>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace orvane {
namespace {

struct LoanTable {
  std::mutex mutex;
  std::mt19937 random{std::random_device{}()};
  std::unordered_map<std::int32_t, ClassifiedEventsInJetDB*> stores;
  // Every handle ever drawn is kept here after its loan ends, so the loop in the constructor
  // redraws a repeat instead of issuing it again.
  std::unordered_set<std::int32_t> issued;
};

LoanTable& loans() {
  static LoanTable table;
  return table;
}

}  // namespace

StoreLoan::StoreLoan(ClassifiedEventsInJetDB& store) {
  LoanTable& table = loans();
  std::lock_guard lock(table.mutex);
  std::uniform_int_distribution<std::int32_t> draw(1, INT32_MAX);
  do handle_ = draw(table.random);
  while (!table.issued.insert(handle_).second);
  table.stores.emplace(handle_, &store);
}

StoreLoan::~StoreLoan() {
  LoanTable& table = loans();
  std::lock_guard lock(table.mutex);
  table.stores.erase(handle_);
}

ClassifiedEventsInJetDB& lentStoreOfHandle(std::int64_t handle) {
  LoanTable& table = loans();
  std::lock_guard lock(table.mutex);
  // Checked before narrowing: 0, negatives and values above INT32_MAX name no loan, instead of
  // being cut down to some 32-bit handle.
  const auto found = handle > 0 && handle <= INT32_MAX ? table.stores.find(static_cast<std::int32_t>(handle))
                                                        : table.stores.end();
  if (found == table.stores.end()) throw std::invalid_argument("The handle names no store lent in this process");
  return *found->second;
}

}  // namespace orvane
