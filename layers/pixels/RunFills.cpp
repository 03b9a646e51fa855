#include "layers/pixels/RunFills.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "layers/pixels/BulkOps.h"
#include "layers/pixels/PixelPath.h"
#include "layers/pixels/PixelWord16.h"
#include "layers/pixels/PixelWord4.h"
#include "layers/pixels/PixelWord8.h"

namespace {
void fillRunsReference(uint32_t* row, const PixelRun* runs, int count, uint32_t value) {
  for (int r = 0; r < count; ++r) fillSpan(row + runs[r].x, value, runs[r].length);
}

#if DEMOPLAYER_HAVE_WORD4
constexpr int kShortRun = 32;

// The runs the word loops below leave: 4 to 7 pixels take a four-pixel store
// at each end, shorter ones single stores, longer ones fillSpan.
DEMOPLAYER_WORD_INLINE void fillOtherRun(uint32_t* p, int n, Word4 four, uint32_t value) {
  if (n >= 4 && n < 8) {
    four.store(p);
    four.store(p + n - 4);
  } else if (n > 0 && n < 4) {
    p[0] = value;
    p[n >> 1] = value;
    p[n - 1] = value;
  } else {
    fillSpan(p, value, n);
  }
}

// On SSE2, a run of 4 to kShortRun pixels takes kShortRun / 4 four-pixel
// stores at x + min(4k, length - 4): together they cover the run, none passes
// its end, and no branch depends on the length (a branch per run would miss
// about once per run); fillOtherRun takes the others.
void fillRunsSse2(uint32_t* row, const PixelRun* runs, int count, uint32_t value) {
  const Word4 four = Word4::splat(value);
  for (int r = 0; r < count; ++r) {
    uint32_t* p = row + runs[r].x;
    const int n = runs[r].length;
    if (n >= 4 && n <= kShortRun) {
      const int last = n - 4;
      for (int k = 0; k < kShortRun / 4; ++k) four.store(p + std::min(4 * k, last));
    } else {
      fillOtherRun(p, n, four, value);
    }
  }
}

#if DEMOPLAYER_HAVE_WORD8
// The wider paths store at both ends of a run, with the widest span that fits
// it: runs of 16 to kShortRun pixels two 16-pixel spans (W: one AVX-512 word
// or two AVX2 words each), runs of 8 to 15 two 8-pixel words; fillOtherRun
// takes the others. The choice by length is a branch, which costs less than
// the extra stores of a branch-free form: the noise lines' lengths repeat
// with the seeds' period, so it is predicted well.
template <class W>
DEMOPLAYER_WORD_INLINE void fillRunsAtEnds(uint32_t* row, const PixelRun* runs, int count, uint32_t value) {
  using Wide = PixelLanes<W>;
  using Eight = PixelLanes<Word8>;
  const W wide = Wide::splat(value);
  const Word8 eight = Eight::splat(value);
  const Word4 four = Word4::splat(value);
  for (int r = 0; r < count; ++r) {
    uint32_t* p = row + runs[r].x;
    const int n = runs[r].length;
    if (n >= 16 && n <= kShortRun) {
      for (int k = 0; k < 16; k += Wide::kCount) {
        Wide::store(p + k, wide);
        Wide::store(p + n - 16 + k, wide);
      }
    } else if (n >= 8 && n < 16) {
      Eight::store(p, eight);
      Eight::store(p + n - 8, eight);
    } else {
      fillOtherRun(p, n, four, value);
    }
  }
}

// At a 64-byte boundary: the run loop's speed moved by a tenth with where the
// linker happened to place it.
__attribute__((target("avx2"), flatten, aligned(64))) void fillRunsAvx2(uint32_t* row, const PixelRun* runs,
                                                                         int count, uint32_t value) {
  fillRunsAtEnds<Word8>(row, runs, count, value);
}
#endif
#endif

#if DEMOPLAYER_HAVE_WORD16
__attribute__((target(DEMOPLAYER_AVX512_TARGET), flatten, aligned(64))) void fillRunsAvx512(
    uint32_t* row, const PixelRun* runs, int count, uint32_t value) {
  fillRunsAtEnds<Word16>(row, runs, count, value);
}
#endif
}  // namespace

void fillRuns(uint32_t* row, const PixelRun* runs, int count, uint32_t value) {
  if (referencePixelPath()) return fillRunsReference(row, runs, count, value);
#if DEMOPLAYER_HAVE_WORD16
  if (avx512PixelPath()) return fillRunsAvx512(row, runs, count, value);
#endif
#if DEMOPLAYER_HAVE_WORD8
  if (avx2PixelPath()) return fillRunsAvx2(row, runs, count, value);
#endif
#if DEMOPLAYER_HAVE_WORD4
  fillRunsSse2(row, runs, count, value);
#else
  fillRunsReference(row, runs, count, value);
#endif
}
