// ParseError: a value read from input cannot be what it claims to be (an impossible date, an
// address that is not one). Readers count the row that holds it as malformed and read on; any
// other error of reading (a file that fails, a broken invariant) is not a row's fault and ends
// the read. A std::runtime_error, so code that reports errors alike needs no change.
//
// A plain exception type; thread-safe.
#pragma once

#include <stdexcept>

namespace orvane {

class ParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace orvane
