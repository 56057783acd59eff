// RowCodingPool: what a classification run keeps for coding single rows on several threads.
//
// A compiler given a pool (DataCompiler::codeRowsOn) reads each row's values on its own thread
// and codes them on up to `threads` threads: a discrete value the snapshot's dictionaries hold
// (the trained model's statistics, only read) is coded where it is read, by its index there, and
// a continuous or numeric raw value is converted there; a value the snapshot does not hold, and
// a text of a raw column, is left to the compiler's own thread, which numbers them in the order
// of the rows exactly as a compiler without a pool does and publishes the code of each text and
// of an empty or null value (PublishedTextCodes), so that later cells of the same text, or as
// empty, are coded where they are read.
// Codes, dictionaries and events are therefore the same whatever the number of threads.
//
// The coding threads (a WorkCrew), the ring of rows read and not yet coded and each thread's
// memory of the snapshot's codes stay with the pool from one batch to the next, so a run starts
// and allocates them once; between batches the threads sleep.
//
// Borrowed: the snapshot (when given) outlives the pool and does not change while it lives.
// Thread rule: one compilation at a time; knownIndex is called by the coding thread of that
// worker number only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/engine/exact_value_codes.h"
#include "analysis/engine/published_text_codes.h"
#include "analysis/engine/work_crew.h"
#include "platform/oleaut/variant.h"

namespace orvane {

class CompiledEvent;
class ModelColumns;
class ModelStatistics;

// One row read from the source and waiting to be coded: its cells are the model columns'
// values, then the raw columns', in the order the compiler reads them.
struct ReadRow {
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  std::vector<Variant> cells;
  std::vector<std::uint8_t> pending;  // per cell: numbered on the compiler's thread
  std::vector<std::size_t> hashes;    // per pending text: its hash among published codes
  bool kept = false;                  // the source kept the row: its values are made where coded
  std::size_t read = 0;               // cells read; fewer when reading the next one threw
  std::exception_ptr readFailure;
  std::size_t failedAt = kNone;       // the cell whose coding threw codingFailure
  std::exception_ptr codingFailure;
  CompiledEvent* event = nullptr;
};

class RowCodingPool {
 public:
  // Rows read ahead of the coding at most, and rows a coding thread takes at a time.
  static constexpr std::size_t kWindow = 1024;
  static constexpr std::size_t kBlock = 32;
  // Texts whose codes a cell publishes: at most half of this many a compilation.
  static constexpr std::size_t kPublishedPlaces = 4096;  // 16 bytes each

  // snapshot null: nothing is known beforehand (an untrained model), every discrete value is
  // numbered on the compiler's thread. threads: at least 1.
  RowCodingPool(const ModelColumns& columns, const ModelStatistics* snapshot, unsigned threads);
  ~RowCodingPool();
  RowCodingPool(const RowCodingPool&) = delete;
  RowCodingPool& operator=(const RowCodingPool&) = delete;

  unsigned threads() const noexcept { return threads_; }
  // The threads that code beside the compiler's.
  WorkCrew& crew() noexcept { return crew_; }
  // The slot of row i of a compilation, made to hold `cells` cells, for reading the row into.
  ReadRow& rowToRead(std::size_t i, std::size_t cells);
  // The slot of row i once read.
  ReadRow& row(std::size_t i) noexcept { return ring_[i % ring_.size()]; }

  // The index of a discrete value of model column c in the snapshot, when it holds the value
  // (the value compared as the dictionary compares it); worker: the coding thread's number.
  std::optional<std::int32_t> knownIndex(unsigned worker, std::size_t c, const Variant& value);
  // What knownIndex found for a text of these characters when this worker asked before: the
  // index, or kUnknown when the snapshot does not hold it (every text, without a snapshot);
  // none when it was not asked.
  std::optional<std::int32_t> rememberedIndex(unsigned worker, std::size_t c, const std::wstring& text) const;
  static constexpr std::int32_t kUnknown = -1;
  // The coding thread's own buffer for the texts it looks up.
  std::wstring& textBuffer(unsigned worker) noexcept { return texts_[worker]; }

  // The last text a coding thread coded in a cell of this compilation, and its code: most
  // columns of a log repeat their text from row to row (a message code, an interface, a
  // direction), and comparing it with the last one costs less than hashing it and looking it up.
  struct LastText {
    std::wstring text;
    std::int32_t code = 0;
    bool known = false;
  };
  LastText& lastText(unsigned worker, std::size_t cell) noexcept { return lastTexts_[worker][cell]; }

  // Before each compilation, on its thread: an empty table of published codes for each cell
  // that numbered[cell] says is numbered in row order, none for the others; no last texts.
  void beginCompilation(const std::vector<bool>& numbered);
  // The codes published for a cell in this compilation; null when it has none.
  PublishedTextCodes* published(std::size_t cell) const noexcept {
    return cell < published_.size() ? published_[cell].get() : nullptr;
  }

 private:
  // Values the snapshot does not hold are remembered as such up to this many per column and
  // thread, then forgotten all at once: the memory stays bounded however many a day brings.
  static constexpr std::size_t kUnknownKept = 4096;

  struct ColumnCodes {
    ExactValueCodes codes;
    std::size_t unknown = 0;
  };

  const ModelStatistics* snapshot_;  // null: nothing known beforehand
  unsigned threads_;
  std::vector<std::vector<ColumnCodes>> workers_;  // by worker number, then model column
  std::vector<std::wstring> texts_;                // by worker number
  std::vector<std::vector<LastText>> lastTexts_;   // by worker number, then cell
  std::vector<ReadRow> ring_;
  std::vector<std::unique_ptr<PublishedTextCodes>> published_;  // by cell
  WorkCrew crew_;  // last: its threads stop before what they use goes
};

}  // namespace orvane
