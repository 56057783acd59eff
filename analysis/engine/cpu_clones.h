// Hot loops compiled once more for AVX2 and chosen when the program is loaded. A thread-
// sanitized build compiles them once only: the chooser runs while libraries are still being
// loaded, before the sanitizer it would call into is ready.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define ORVANE_AVX2_CLONES
#else
#define ORVANE_AVX2_CLONES [[gnu::target_clones("avx2", "default")]]
#endif
