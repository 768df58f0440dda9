#pragma once

// Vector paths chosen at run time. The build targets every x86-64 processor (SSE2); a function
// marked TESSARY_AVX2 is compiled for AVX2 on its own, and is called only where hasAvx2() says
// the processor has it. Include <immintrin.h> beside this where the AVX2 code is written.

#if defined(__x86_64__) && defined(__GNUC__)
#define TESSARY_AVX2 __attribute__((target("avx2")))
// AVX-512 with byte permutes (VBMI): a 256-entry byte table looked up 64 bytes at a time.
#define TESSARY_AVX512VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#endif

namespace tessary::cpu {

inline bool hasAvx2() {
#if defined(TESSARY_AVX2)
    // Asked once; the processor model is read first, since a static initialiser may get here
    // before the runtime's own start-up has read it.
    static const bool has = [] {
        __builtin_cpu_init();
        return bool(__builtin_cpu_supports("avx2"));
    }();
    return has;
#else
    return false;
#endif
}

inline bool hasAvx512Vbmi() {
#if defined(TESSARY_AVX512VBMI)
    static const bool has = [] {
        __builtin_cpu_init();
        return bool(__builtin_cpu_supports("avx512f")) && bool(__builtin_cpu_supports("avx512bw")) &&
               bool(__builtin_cpu_supports("avx512vbmi"));
    }();
    return has;
#else
    return false;
#endif
}

}  // namespace tessary::cpu
