#pragma once

#include <bit>
#include <cstdint>
// The forward kernel's hot loops are built twice: for the default (SSE2)
// instruction set and for the wider vector units of x86-64-v3 (AVX2), and the
// build that runs is chosen once from the processor (see
// SelectKernelVectorPath). A loop body is written once as an always-inlined
// function and inlined into a default and a wide function. Both give the same
// bits: the files that hold such bodies are compiled without fused
// multiply-adds, so every lane performs the same IEEE operations as the
// scalar ends of the loops.

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QORV_WIDE_KERNEL 1
#define QORV_WIDE_TARGET __attribute__((target("arch=x86-64-v3")))
#endif
#define QORV_INLINE_BODY __attribute__((always_inline)) inline
// Lambdas do not take their enclosing function's target: inlined, they do.
#define QORV_LAMBDA_INLINE __attribute__((always_inline))

// -x by its sign bit. ar br + (-ai) bi is exactly ar br - ai bi, but written
// as a difference next to the sum of the imaginary part, GCC 12 turns the
// pair into fused multiply-add-subtract instructions on x86-64-v3 even where
// contraction is off, and those round differently from the default build.
QORV_INLINE_BODY double Negated(double x) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) ^ 0x8000000000000000ull);
}
// Real and imaginary part of (ar + i ai)(br + i bi), as the complex product
// forms them; for loops that store both parts side by side.
QORV_INLINE_BODY double ProductRe(double ar, double ai, double br, double bi) { return ar * br + Negated(ai) * bi; }
QORV_INLINE_BODY double ProductIm(double ar, double ai, double br, double bi) { return ar * bi + ai * br; }
