// What learning from a cluster's training events needs in memory, so that a training too large
// for the computer is refused with figures before anything big is allocated (an allocation the
// system grants and cannot back ends the whole process).
//
// The need grows with the square of the events: the kernel matrix keeps a float for every pair
// of them (SymmetricMatrix::blockFloats, 4 bytes each). Beside it the learning keeps per event
// at most (analysis/engine, as of this writing):
//   coordinate optimisation   two doubles and three floats (28 bytes);
//   Fuzzy basis selection     its limits, flags, cover and offsets (about 20 bytes), and the
//                             candidate levels: at most 64 an event from the packed triangle,
//                             each built (24 bytes) and gathered (16 bytes), or, when the bound
//                             prunes too little, up to 64 rows of levels (16 bytes each) a
//                             thread;
//   Principal Events          two floats (8 bytes).
// The kernel matrix's fill keeps a columnar copy of the compiled values, less than the levels
// for any model of up to 300 columns.
//
// How much of that a training may plan on is one rule (learningFit), the same for the page where
// the number of training events is set and for the run that learns: both measure it against the
// computer's physical memory, which does not change while the console runs, so a number the page
// accepts is one the run accepts, and the figure the page advises passes at run time. The run
// also asks what is available at the moment it allocates (other programs may hold memory then);
// that is a second, passing condition, never a different estimate.
//
// Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

// The bytes learning from `events` training events takes on `threads` threads; the largest
// value for a count no address space could hold.
std::uint64_t learningMemoryBytes(std::int64_t events, unsigned threads);

// The most training events whose learning fits in `bytes` on `threads` threads (0 when not even
// one does).
std::int64_t learningEventsFitting(std::uint64_t bytes, unsigned threads);

// The memory learning may plan on in a computer of totalBytes: four fifths of it. The rest is
// kept for the system and the console (a tenth of the memory on an idle analysis computer) and
// for what a run holds beside the learning: its compiled events and the rows it reads.
std::uint64_t learningMemoryBudget(std::uint64_t totalBytes);

struct LearningFit {
  std::uint64_t neededBytes = 0;   // learningMemoryBytes of the events
  std::uint64_t budgetBytes = 0;   // learningMemoryBudget of the computer; 0 when its memory is unknown
  std::int64_t fittingEvents = 0;  // the most events whose learning fits the budget
  bool fits = true;                // always, when the memory is unknown or there are no events
};

// Whether learning from `events` training events on `threads` threads fits the budget of a
// computer with totalBytes of physical memory (0: unknown, which nothing second-guesses).
LearningFit learningFit(std::int64_t events, std::uint64_t totalBytes, unsigned threads);

// "74.5 GB", "512 MB", "900 KB": bytes in binary units with one decimal for GB, for messages.
std::wstring memoryText(std::uint64_t bytes);

}  // namespace orvane
