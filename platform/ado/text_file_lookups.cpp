#include "platform/ado/text_file_lookups.h"

namespace orvane::ado {

void TextFileLookups::checkFile() {
  const std::optional<TextFileStamp> now = file_.stampNow();
  if (now && stamp_ && *now == *stamp_) return;
  // The first check of the file, or it changed since the last (or its status cannot be read):
  // what statements learnt of it no longer holds. The plan takes the most records its size may
  // hold until a reading counts them again.
  stamp_ = now;
  if (now) bytes_ = now->bytes;
  counted_ = -1;
  columns_.clear();
  ++changes_;
}

double TextFileLookups::plannedRecords() const noexcept {
  if (counted_ >= 0) return static_cast<double>(counted_);
  return static_cast<double>(bytes_ / 2 + 1);
}

void TextFileLookups::counted(std::int64_t records, std::uint64_t since) noexcept {
  if (since == changes_) counted_ = records;
}

}  // namespace orvane::ado
