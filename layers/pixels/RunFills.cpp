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
// A run of one word's pixels (W) to kShortRun takes kShortRun / W stores of a
// word at x + min(k * W, length - W): together they cover the run, none
// passes its end, and no branch depends on the length (a branch per run
// would miss about once per run). Runs of 4 to W - 1 pixels take two
// four-pixel stores, shorter ones single stores, longer ones fillSpan.
constexpr int kShortRun = 32;

template <class W>
DEMOPLAYER_WORD_INLINE void fillRunsByWords(uint32_t* row, const PixelRun* runs, int count, uint32_t value) {
  using Lanes = PixelLanes<W>;
  constexpr int kWord = Lanes::kCount;
  const W word = Lanes::splat(value);
  const Word4 four = Word4::splat(value);
  for (int r = 0; r < count; ++r) {
    uint32_t* p = row + runs[r].x;
    const int n = runs[r].length;
    if (n >= kWord && n <= kShortRun) {
      const int last = n - kWord;
      for (int k = 0; k < kShortRun / kWord; ++k) Lanes::store(p + std::min(k * kWord, last), word);
    } else if (n >= 4 && n < kWord) {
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
}

#if DEMOPLAYER_HAVE_WORD8
// At a 64-byte boundary: the run loop's speed moved by a tenth with where the
// linker happened to place it.
__attribute__((target("avx2"), flatten, aligned(64))) void fillRunsAvx2(uint32_t* row, const PixelRun* runs,
                                                                         int count, uint32_t value) {
  fillRunsByWords<Word8>(row, runs, count, value);
}
#endif
#endif

#if DEMOPLAYER_HAVE_WORD16
// Runs of up to kShortRun pixels take three masked 64-byte stores each, at
// the three 64-byte blocks of memory from the one holding the run's first
// pixel: the mask of block k holds bits 16k .. 16k + 15 of the run's pixels
// placed at their offset from the first block, so the stores never cross a
// cache line and no branch depends on the length. A masked store neither
// writes nor reads its masked-off pixels (nor faults on them), so a block
// may start before the row or end past it. Longer runs take fillSpan.
__attribute__((target(DEMOPLAYER_AVX512_TARGET), aligned(64))) void fillRunsAvx512(uint32_t* row, const PixelRun* runs,
                                                                       int count, uint32_t value) {
  const __m512i word = _mm512_set1_epi32(static_cast<int>(value));
  for (int r = 0; r < count; ++r) {
    uint32_t* p = row + runs[r].x;
    const int n = runs[r].length;
    if (n > kShortRun || n < 0) {
      fillSpan(p, value, n);
      continue;
    }
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    const auto offset = static_cast<unsigned>(at & 63) / 4;
    const uint64_t pixels = _bzhi_u64(~uint64_t{0}, static_cast<unsigned>(n)) << offset;
    auto* block = reinterpret_cast<char*>(at & ~uintptr_t{63});
    _mm512_mask_storeu_epi32(block, static_cast<__mmask16>(pixels), word);
    _mm512_mask_storeu_epi32(block + 64, static_cast<__mmask16>(pixels >> 16), word);
    _mm512_mask_storeu_epi32(block + 128, static_cast<__mmask16>(pixels >> 32), word);
  }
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
  fillRunsByWords<Word4>(row, runs, count, value);
#else
  fillRunsReference(row, runs, count, value);
#endif
}
