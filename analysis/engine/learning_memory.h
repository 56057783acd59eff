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

// "74.5 GB", "512 MB", "900 KB": bytes in binary units with one decimal for GB, for messages.
std::wstring memoryText(std::uint64_t bytes);

}  // namespace orvane
