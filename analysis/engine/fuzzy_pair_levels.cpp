#include "analysis/engine/fuzzy_pair_levels.h"

#include <cfloat>
#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "analysis/engine/wide_vectors.h"

namespace orvane {
namespace {

// Fuzzy's similarity() of two distinct events in the form of the vector routines below (the
// same operations, so the same bits, with selects in place of branches).
inline float similarityOfDistinct(float kab, float kaa, float kbb) noexcept {
  const float product = kaa * kbb;
  const bool usable = product > 0.0f && product <= FLT_MAX;
  const float s = kab / std::sqrt(usable ? product : 1.0f);
  return usable && s >= -FLT_MAX && s <= FLT_MAX ? s : 0.0f;
}

template <bool Both>
bool pairLevelsTail(const float* values, const float* kbb, float kaa, const float* limitB, float limitA,
                    float threshold, std::int64_t k, std::int64_t count, float* toB, float* toA) {
  bool any = false;
  for (; k < count; ++k) {
    const float s = similarityOfDistinct(values[k], kaa, kbb[k]);
    toA[k] = s < limitA ? s : limitA;
    any = any || toA[k] >= threshold;
    if constexpr (Both) {
      toB[k] = s < limitB[k] ? s : limitB[k];
      any = any || toB[k] >= threshold;
    }
  }
  return any;
}

#if defined(__SSE2__)
// The vector forms skip the exact similarity of pairs whose estimate (from the approximate
// reciprocal square root, relative error at most 2^-11 on x86) is below threshold x kLooseFloor:
// their exact similarity is below threshold too, and their levels are written as NaN, which
// reaches no threshold. Only a positive threshold prunes (a pair without a usable similarity
// has level 0 or less, which a threshold of 0 can keep).
constexpr float kLooseFloor = 0.99f;

template <bool Both>
bool pairLevels4(const float* values, const float* kbb, float kaa, const float* limitB, float limitA,
                 float threshold, std::int64_t count, float* toB, float* toA) {
  const __m128 zero = _mm_setzero_ps(), largest = _mm_set1_ps(FLT_MAX), lowest = _mm_set1_ps(-FLT_MAX),
               one = _mm_set1_ps(1.0f), own = _mm_set1_ps(kaa), capA = _mm_set1_ps(limitA),
               floor = _mm_set1_ps(threshold);
  __m128 reached = zero;
  const bool prune = threshold > 0.0f;
  const __m128 loose = _mm_set1_ps(threshold * kLooseFloor), missing = _mm_set1_ps(std::nanf(""));
  std::int64_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const __m128 product = _mm_mul_ps(own, _mm_loadu_ps(kbb + k));
    if (prune) {
      // No level of these pairs can reach the threshold when the estimated similarity (or
      // both limits) falls clearly below it: then no square root or division is needed.
      __m128 limitReached = _mm_cmpge_ps(capA, floor);
      if constexpr (Both) limitReached = _mm_or_ps(limitReached, _mm_cmpge_ps(_mm_loadu_ps(limitB + k), floor));
      const __m128 estimate = _mm_mul_ps(_mm_loadu_ps(values + k), _mm_rsqrt_ps(product));
      if (_mm_movemask_ps(_mm_and_ps(_mm_cmpge_ps(estimate, loose), limitReached)) == 0) {
        _mm_storeu_ps(toA + k, missing);
        if constexpr (Both) _mm_storeu_ps(toB + k, missing);
        continue;
      }
    }
    const __m128 usable = _mm_and_ps(_mm_cmpgt_ps(product, zero), _mm_cmple_ps(product, largest));
    const __m128 root = _mm_sqrt_ps(_mm_or_ps(_mm_and_ps(usable, product), _mm_andnot_ps(usable, one)));
    const __m128 ratio = _mm_div_ps(_mm_loadu_ps(values + k), root);
    const __m128 finite = _mm_and_ps(_mm_cmpge_ps(ratio, lowest), _mm_cmple_ps(ratio, largest));
    const __m128 similar = _mm_and_ps(ratio, _mm_and_ps(usable, finite));
    const __m128 levelA = _mm_min_ps(similar, capA);  // s < limit ? s : limit
    _mm_storeu_ps(toA + k, levelA);
    reached = _mm_or_ps(reached, _mm_cmpge_ps(levelA, floor));
    if constexpr (Both) {
      const __m128 levelB = _mm_min_ps(similar, _mm_loadu_ps(limitB + k));
      _mm_storeu_ps(toB + k, levelB);
      reached = _mm_or_ps(reached, _mm_cmpge_ps(levelB, floor));
    }
  }
  const bool any = _mm_movemask_ps(reached) != 0;
  return pairLevelsTail<Both>(values, kbb, kaa, limitB, limitA, threshold, k, count, toB, toA) || any;
}

template <bool Both>
[[gnu::target("avx")]]
bool pairLevels8(const float* values, const float* kbb, float kaa, const float* limitB, float limitA,
                 float threshold, std::int64_t count, float* toB, float* toA) {
  const __m256 zero = _mm256_setzero_ps(), largest = _mm256_set1_ps(FLT_MAX),
               lowest = _mm256_set1_ps(-FLT_MAX), one = _mm256_set1_ps(1.0f), own = _mm256_set1_ps(kaa),
               capA = _mm256_set1_ps(limitA), floor = _mm256_set1_ps(threshold);
  __m256 reached = zero;
  const bool prune = threshold > 0.0f;
  const __m256 loose = _mm256_set1_ps(threshold * kLooseFloor), missing = _mm256_set1_ps(std::nanf(""));
  std::int64_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256 product = _mm256_mul_ps(own, _mm256_loadu_ps(kbb + k));
    if (prune) {
      __m256 limitReached = _mm256_cmp_ps(capA, floor, _CMP_GE_OQ);
      if constexpr (Both)
        limitReached = _mm256_or_ps(limitReached, _mm256_cmp_ps(_mm256_loadu_ps(limitB + k), floor, _CMP_GE_OQ));
      const __m256 estimate = _mm256_mul_ps(_mm256_loadu_ps(values + k), _mm256_rsqrt_ps(product));
      if (_mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(estimate, loose, _CMP_GE_OQ), limitReached)) == 0) {
        _mm256_storeu_ps(toA + k, missing);
        if constexpr (Both) _mm256_storeu_ps(toB + k, missing);
        continue;
      }
    }
    const __m256 usable = _mm256_and_ps(_mm256_cmp_ps(product, zero, _CMP_GT_OQ),
                                        _mm256_cmp_ps(product, largest, _CMP_LE_OQ));
    const __m256 root = _mm256_sqrt_ps(_mm256_blendv_ps(one, product, usable));
    const __m256 ratio = _mm256_div_ps(_mm256_loadu_ps(values + k), root);
    const __m256 finite = _mm256_and_ps(_mm256_cmp_ps(ratio, lowest, _CMP_GE_OQ),
                                        _mm256_cmp_ps(ratio, largest, _CMP_LE_OQ));
    const __m256 similar = _mm256_and_ps(ratio, _mm256_and_ps(usable, finite));
    const __m256 levelA = _mm256_min_ps(similar, capA);
    _mm256_storeu_ps(toA + k, levelA);
    reached = _mm256_or_ps(reached, _mm256_cmp_ps(levelA, floor, _CMP_GE_OQ));
    if constexpr (Both) {
      const __m256 levelB = _mm256_min_ps(similar, _mm256_loadu_ps(limitB + k));
      _mm256_storeu_ps(toB + k, levelB);
      reached = _mm256_or_ps(reached, _mm256_cmp_ps(levelB, floor, _CMP_GE_OQ));
    }
  }
  const bool any = _mm256_movemask_ps(reached) != 0;
  return pairLevelsTail<Both>(values, kbb, kaa, limitB, limitA, threshold, k, count, toB, toA) || any;
}
#endif

#if defined(__x86_64__)
// pairLevels8 sixteen lanes at a time in AVX-512 registers. Its estimate comes from the
// AVX-512 reciprocal square root (relative error at most 2^-14), and a row whose own limit
// reaches the threshold (every row while the cover is small) needs no column limits to prune.
// The zero-masked forms with every lane set stand for the plain ones, which trip a warning in
// the compiler's own header.
constexpr __mmask16 kAll = 0xFFFF;

template <bool Both>
[[gnu::target("avx512f")]]
bool pairLevels16(const float* values, const float* kbb, float kaa, const float* limitB, float limitA,
                  float threshold, std::int64_t count, float* toB, float* toA) {
  const __m512 zero = _mm512_setzero_ps(), largest = _mm512_set1_ps(FLT_MAX),
               lowest = _mm512_set1_ps(-FLT_MAX), one = _mm512_set1_ps(1.0f), own = _mm512_set1_ps(kaa),
               capA = _mm512_set1_ps(limitA), floor = _mm512_set1_ps(threshold);
  __mmask16 reached = 0;
  const bool prune = threshold > 0.0f;
  const bool rowReaches = limitA >= threshold;
  const __m512 loose = _mm512_set1_ps(threshold * kLooseFloor), missing = _mm512_set1_ps(std::nanf(""));
  std::int64_t k = 0;
  for (; k + 16 <= count; k += 16) {
    const __m512 product = _mm512_mul_ps(own, _mm512_loadu_ps(kbb + k));
    if (prune) {
      __mmask16 limitReached = rowReaches ? 0xFFFF : 0;
      if constexpr (Both) {
        if (!rowReaches) limitReached = _mm512_cmp_ps_mask(_mm512_loadu_ps(limitB + k), floor, _CMP_GE_OQ);
      }
      const __m512 estimate = _mm512_mul_ps(_mm512_loadu_ps(values + k), _mm512_maskz_rsqrt14_ps(kAll, product));
      if ((_mm512_cmp_ps_mask(estimate, loose, _CMP_GE_OQ) & limitReached) == 0) {
        _mm512_storeu_ps(toA + k, missing);
        if constexpr (Both) _mm512_storeu_ps(toB + k, missing);
        continue;
      }
    }
    const __mmask16 usable =
        _mm512_cmp_ps_mask(product, zero, _CMP_GT_OQ) & _mm512_cmp_ps_mask(product, largest, _CMP_LE_OQ);
    const __m512 root = _mm512_maskz_sqrt_ps(kAll, _mm512_mask_blend_ps(usable, one, product));
    const __m512 ratio = _mm512_div_ps(_mm512_loadu_ps(values + k), root);
    const __mmask16 finite =
        _mm512_cmp_ps_mask(ratio, lowest, _CMP_GE_OQ) & _mm512_cmp_ps_mask(ratio, largest, _CMP_LE_OQ);
    const __m512 similar = _mm512_maskz_mov_ps(usable & finite, ratio);  // +0.0 where not
    const __m512 levelA = _mm512_maskz_min_ps(kAll, similar, capA);
    _mm512_storeu_ps(toA + k, levelA);
    reached |= _mm512_cmp_ps_mask(levelA, floor, _CMP_GE_OQ);
    if constexpr (Both) {
      const __m512 levelB = _mm512_maskz_min_ps(kAll, similar, _mm512_loadu_ps(limitB + k));
      _mm512_storeu_ps(toB + k, levelB);
      reached |= _mm512_cmp_ps_mask(levelB, floor, _CMP_GE_OQ);
    }
  }
  const bool any = reached != 0;
  return pairLevelsTail<Both>(values, kbb, kaa, limitB, limitA, threshold, k, count, toB, toA) || any;
}
#endif

}  // namespace

template <bool Both>
PairLevels choosePairLevels() {
#if defined(__SSE2__)
#if defined(__x86_64__)
  if (wideVectorsUsable()) return pairLevels16<Both>;
#endif
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx") ? pairLevels8<Both> : pairLevels4<Both>;
#else
  return [](const float* values, const float* kbb, float kaa, const float* limitB, float limitA,
            float threshold, std::int64_t count, float* toB, float* toA) {
    return pairLevelsTail<Both>(values, kbb, kaa, limitB, limitA, threshold, 0, count, toB, toA);
  };
#endif
}

template PairLevels choosePairLevels<true>();
template PairLevels choosePairLevels<false>();

}  // namespace orvane
