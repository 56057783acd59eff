// The pair levels of Fuzzy's basis search, in the widest vector form the processor has: the
// vector code of Fuzzy, in a file of its own so that only it is built without contracting
// multiply-adds, as AVX-512 code must be (CMakeLists.txt).
#pragma once

#include <cstdint>

namespace orvane {

// For the pairs of an event a (own kernel kaa, level limit limitA) with events b = 0 .. count
// - 1 (own kernels kbb[b], limits limitB[b], kernels with a values[b]), s = the similarity of
// the pair: toB[b] = min(s, limitB[b]) is the level of b for candidate a, toA[b] = min(s,
// limitA) the level of a for candidate b (skipped when Both is false). A level that cannot
// reach threshold may be written as NaN instead. Returns whether any level written reaches
// threshold. The vector forms make the same operations (so the same
// bits) several lanes at a time; the compiler keeps the scalar form's square root, which
// must be able to set errno, out of vector registers.
using PairLevels = bool (*)(const float* values, const float* kbb, float kaa, const float* limitB,
                            float limitA, float threshold, std::int64_t count, float* toB, float* toA);

// The fastest form of PairLevels this processor runs (Both: whether toB is written too); the
// choice is made anew at every call, so that a WideVectorsOff alive at the time counts.
template <bool Both>
PairLevels choosePairLevels();

extern template PairLevels choosePairLevels<true>();
extern template PairLevels choosePairLevels<false>();

}  // namespace orvane
