#include "analysis/datasource/lines_left_out.h"

namespace orvane {

void LinesLeftOut::add(const LinesLeftOut& other) {
  otherMessages += other.otherMessages;
  otherDevices += other.otherDevices;
  closingsWithoutOpening += other.closingsWithoutOpening;
  if (other.count == 0) return;
  // Two readers of one input read it together, so the first of each is in the same file; a line
  // whose number is not known cannot be put before another.
  const bool otherEarlier = count == 0 || (other.first.file == first.file && other.first.line != 0 &&
                                           (first.line == 0 || other.first.line < first.line));
  if (otherEarlier) first = other.first;
  count += other.count;
}

}  // namespace orvane
