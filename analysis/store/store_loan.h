// StoreLoan: how the console lends a results store it holds to an automation object of the
// same process without handing out an address.
//
// While a loan lives, its handle (a positive 32-bit number drawn at random, so that a script
// cannot guess one) names the store in lentStoreOfHandle; the loan ends when the StoreLoan is
// destroyed, and the handle is never issued again. The lender keeps the store alive for as long
// as the loan lives; the borrower never deletes it.
//
// lentStoreOfHandle throws std::invalid_argument for a handle that names no live loan.
// Thread-safe: the table is shared by the process and locked.
#pragma once

#include <cstdint>

namespace orvane {

struct ClassifiedEventsInJetDB;

class StoreLoan {
 public:
  explicit StoreLoan(ClassifiedEventsInJetDB& store);
  ~StoreLoan();
  StoreLoan(const StoreLoan&) = delete;
  StoreLoan& operator=(const StoreLoan&) = delete;

  std::int32_t handle() const noexcept { return handle_; }

 private:
  std::int32_t handle_;
};

ClassifiedEventsInJetDB& lentStoreOfHandle(std::int64_t handle);

}  // namespace orvane
