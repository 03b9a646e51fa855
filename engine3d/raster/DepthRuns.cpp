#include "engine3d/raster/DepthRuns.h"

#include <climits>
#include <type_traits>

#include "core/FloatConversion.h"
#include "layers/pixels/PixelPath.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define DEMOPLAYER_DEPTH_AVX2 1
#endif

namespace {

constexpr int64_t kDepthMax = 0xFFFFFF;

// Depth parts in 128 bits: the first value and step may be saturated ones.
__int128 depthAt(DepthSteps s, int k) { return static_cast<__int128>(s.first) + static_cast<__int128>(s.step) * k; }

// Taken once per run (count >= 1): with the first value in range, a step of
// more than the range takes every later pixel out of it, and a smaller one
// keeps the last value inside 64 bits. One test of the three bounds: the sum
// is taken unsigned, and only counts where the step is in range. A single
// pixel with a step out of range takes the clamping loop, which gives it the
// same word.
bool endsInRange(DepthSteps s, int count) {
  const uint64_t first = static_cast<uint64_t>(s.first), step = static_cast<uint64_t>(s.step);
  const uint64_t last = first + step * static_cast<uint64_t>(count - 1);
  return (first <= kDepthMax) & (step + kDepthMax <= 2 * kDepthMax) & (last <= kDepthMax);
}

// The words of the span one by one: plain adds when both ends are in range,
// clamped per pixel otherwise.
template <bool kClamped>
struct DepthWords {
  DepthSteps s;
  uint32_t tag;
  uint32_t at(int k) const {
    if constexpr (kClamped) {
      const __int128 depth = depthAt(s, k);
      return static_cast<uint32_t>(depth < 0 ? 0 : depth > kDepthMax ? kDepthMax : depth) | tag;
    } else {
      return static_cast<uint32_t>(s.first + s.step * k) | tag;
    }
  }
};

#if DEMOPLAYER_DEPTH_AVX2
// The unclamped words eight at a time: depth parts that both ends hold in
// range fit 32 bits, so the lanes' wrapping products are the exact ones.
// Each returns the pixels it settled; the plain loop goes on from there.
struct DepthLanes {
  __m256i words, step8;
};
__attribute__((target("avx2"), always_inline)) inline DepthLanes depthLanes(DepthSteps s, uint32_t tag) {
  const __m256i step = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(s.step)));
  const __m256i first = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(s.first))),
                                         _mm256_mullo_epi32(step, _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
  return {_mm256_or_si256(first, _mm256_set1_epi32(static_cast<int>(tag))), _mm256_slli_epi32(step, 3)};
}

// Leading lanes whose stored word is greater (unsigned): the sign flipped,
// then a signed compare.
__attribute__((target("avx2"))) int countHiddenAvx2(DepthSteps s, uint32_t tag, const uint32_t* depth, int count) {
  DepthLanes lanes = depthLanes(s, tag);
  const __m256i flip = _mm256_set1_epi32(INT32_MIN);
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256i stored = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(depth + k));
    const __m256i hidden = _mm256_cmpgt_epi32(_mm256_xor_si256(stored, flip), _mm256_xor_si256(lanes.words, flip));
    const unsigned passing = ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(hidden))) & 0xFFu;
    if (passing) {
      _mm256_zeroupper();
      return k + __builtin_ctz(passing);
    }
    lanes.words = _mm256_add_epi32(lanes.words, lanes.step8);
  }
  _mm256_zeroupper();  // the plain loop that goes on runs SSE code
  return k;
}

template <bool kWrite>
__attribute__((target("avx2"))) int countVisibleAvx2(DepthSteps s, uint32_t tag, uint32_t* depth, int count) {
  DepthLanes lanes = depthLanes(s, tag);
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    __m256i* at = reinterpret_cast<__m256i*>(depth + k);
    const __m256i stored = _mm256_loadu_si256(at);
    const __m256i nearer = _mm256_cmpgt_epi32(stored, lanes.words);
    const unsigned stops = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(nearer)));
    if (stops) {
      const int visible = __builtin_ctz(stops);
      if constexpr (kWrite) {
        const __m256i before = _mm256_cmpgt_epi32(_mm256_set1_epi32(visible), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        _mm256_maskstore_epi32(reinterpret_cast<int*>(depth + k), before, lanes.words);
      }
      _mm256_zeroupper();
      return k + visible;
    }
    if constexpr (kWrite) _mm256_storeu_si256(at, lanes.words);
    lanes.words = _mm256_add_epi32(lanes.words, lanes.step8);
  }
  _mm256_zeroupper();
  return k;
}

// leadingRun over unclamped words: the first group decides which run it is;
// a group that passes the count's end loads and stores only the lanes
// inside it, and its other lanes end the run.
struct LaneGroup {
  __m256i stored;
  unsigned outside;  // bits of the lanes past the count
};
__attribute__((target("avx2"), always_inline)) inline __m256i laneIndex() {
  return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
}
__attribute__((target("avx2"), always_inline)) inline unsigned laneBits(__m256i mask) {
  return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(mask)));
}
// All ones in the lanes below n.
__attribute__((target("avx2"), always_inline)) inline __m256i lanesBelow(int n) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), laneIndex());
}
__attribute__((target("avx2"), always_inline)) inline LaneGroup loadGroup(const uint32_t* depth, int k, int count) {
  if (k + 8 <= count) return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(depth + k)), 0u};
  return {_mm256_maskload_epi32(reinterpret_cast<const int*>(depth + k), lanesBelow(count - k)),
          0xFFu & ~((1u << (count - k)) - 1)};
}
// Lanes whose stored word is greater (unsigned), as countHiddenAvx2 compares.
__attribute__((target("avx2"), always_inline)) inline unsigned hiddenBits(__m256i stored, __m256i words) {
  const __m256i flip = _mm256_set1_epi32(INT32_MIN);
  return laneBits(_mm256_cmpgt_epi32(_mm256_xor_si256(stored, flip), _mm256_xor_si256(words, flip)));
}

// With kColour (leadingRunWriteColour), `colour` is stored into `pixels`
// beside the depth stores of a visible run.
template <bool kWrite, bool kColour = false>
__attribute__((target("avx2"))) LeadingRun leadingRunAvx2(DepthSteps s, uint32_t tag, uint32_t* depth, int count,
                                                          uint32_t* pixels = nullptr, uint32_t colour = 0) {
  const __m256i colours = _mm256_set1_epi32(static_cast<int>(colour));
  DepthLanes lanes = depthLanes(s, tag);
  int k = 0;
  LaneGroup group = loadGroup(depth, 0, count);
  if (hiddenBits(group.stored, lanes.words) & 1u) {
    for (;;) {
      const unsigned passing = (~hiddenBits(group.stored, lanes.words) & 0xFFu) | group.outside;
      if (passing) return {k + __builtin_ctz(passing), 0};
      k += 8;
      if (k >= count) return {count, 0};
      lanes.words = _mm256_add_epi32(lanes.words, lanes.step8);
      group = loadGroup(depth, k, count);
    }
  }
  for (;;) {
    const unsigned stops = laneBits(_mm256_cmpgt_epi32(group.stored, lanes.words)) | group.outside;
    if (stops) {
      const int visible = __builtin_ctz(stops);
      if constexpr (kWrite)
        _mm256_maskstore_epi32(reinterpret_cast<int*>(depth + k), lanesBelow(visible), lanes.words);
      if constexpr (kColour)
        _mm256_maskstore_epi32(reinterpret_cast<int*>(pixels + k), lanesBelow(visible), colours);
      return {0, k + visible};
    }
    if constexpr (kWrite) _mm256_storeu_si256(reinterpret_cast<__m256i*>(depth + k), lanes.words);
    if constexpr (kColour) _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + k), colours);
    k += 8;
    if (k >= count) return {0, count};
    lanes.words = _mm256_add_epi32(lanes.words, lanes.step8);
    group = loadGroup(depth, k, count);
  }
}

// leadingRunAvx2 sixteen words at a time, the lanes past the count masked
// off in the loads, compares and stores: their words are never looked at.
template <bool kWrite, bool kColour = false>
__attribute__((target(DEMOPLAYER_AVX512_BLEND_TARGET))) LeadingRun leadingRunAvx512(
    DepthSteps s, uint32_t tag, uint32_t* depth, int count, uint32_t* pixels = nullptr, uint32_t colour = 0) {
  const __m512i step = _mm512_set1_epi32(static_cast<int>(static_cast<uint32_t>(s.step)));
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m512i words = _mm512_or_si512(
      _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(static_cast<uint32_t>(s.first))), _mm512_mullo_epi32(step, lane)),
      _mm512_set1_epi32(static_cast<int>(tag)));
  const __m512i step16 = _mm512_set1_epi32(static_cast<int>(static_cast<uint32_t>(s.step) << 4));
  const __m512i colours = _mm512_set1_epi32(static_cast<int>(colour));
  auto inside = [count](int k) {
    return static_cast<__mmask16>(count - k >= 16 ? 0xFFFFu : (1u << (count - k)) - 1);
  };
  int k = 0;
  __mmask16 lanes = inside(0);
  __m512i stored = _mm512_maskz_loadu_epi32(lanes, depth);
  if (_mm512_mask_cmpgt_epu32_mask(lanes, stored, words) & 1u) {
    for (;;) {
      // Lanes past the count are not hidden: the first of them ends the run at the count.
      const unsigned passing = ~static_cast<unsigned>(_mm512_mask_cmpgt_epu32_mask(lanes, stored, words)) & 0xFFFFu;
      if (passing) return {k + __builtin_ctz(passing), 0};
      k += 16;
      if (k >= count) return {count, 0};
      words = _mm512_add_epi32(words, step16);
      lanes = inside(k);
      stored = _mm512_maskz_loadu_epi32(lanes, depth + k);
    }
  }
  for (;;) {
    const unsigned stops = static_cast<unsigned>(_mm512_mask_cmpgt_epi32_mask(lanes, stored, words)) |
                           (~static_cast<unsigned>(lanes) & 0xFFFFu);
    if (stops) {
      const int visible = __builtin_ctz(stops);
      const auto below = static_cast<__mmask16>((1u << visible) - 1);
      if constexpr (kWrite) _mm512_mask_storeu_epi32(depth + k, below, words);
      if constexpr (kColour) _mm512_mask_storeu_epi32(pixels + k, below, colours);
      return {0, k + visible};
    }
    if constexpr (kWrite) _mm512_storeu_si512(depth + k, words);
    if constexpr (kColour) _mm512_storeu_si512(pixels + k, colours);
    k += 16;
    if (k >= count) return {0, count};
    words = _mm512_add_epi32(words, step16);
    lanes = inside(k);
    stored = _mm512_maskz_loadu_epi32(lanes, depth + k);
  }
}
#endif

template <class Words>
int countHidden(Words words, const uint32_t* depth, int count, int k = 0) {
  while (k < count && depth[k] > words.at(k)) ++k;
  return k;
}

template <bool kWrite, class Words, class Depth>
int countVisible(Words words, Depth* depth, int count, int k = 0) {
  for (; k < count; ++k) {
    const uint32_t word = words.at(k);
    if (static_cast<int32_t>(depth[k]) > static_cast<int32_t>(word)) break;
    if constexpr (kWrite) depth[k] = word;
  }
  return k;
}

template <class Run>
int withWords(DepthSteps s, int count, uint32_t tag, Run run) {
  if (count <= 0) return 0;
  if (endsInRange(s, count)) return run(DepthWords<false>{s, tag});
  return run(DepthWords<true>{s, tag});
}

// The pixels the AVX2 loops settle first: runs of eight or more with
// unclamped words, on the fast path.
template <class Words, class Avx2>
int lanesFirst(const Words&, int count, Avx2 avx2) {
#if DEMOPLAYER_DEPTH_AVX2
  if constexpr (std::is_same_v<Words, DepthWords<false>>)
    if (count >= 8 && avx2PixelPath()) return avx2();
#endif
  (void)count;
  (void)avx2;
  return 0;
}

}  // namespace

uint32_t depthWordAt(DepthSteps steps, int k, uint32_t frameTag) { return DepthWords<true>{steps, frameTag}.at(k); }

// Each helper: the AVX2 part where it applies, then the plain loop from the
// first pixel it left (the whole run when it stopped inside a group).
int skipHiddenRun(DepthSteps steps, const uint32_t* depth, int count, uint32_t frameTag) {
  return withWords(steps, count, frameTag, [&](auto words) {
    const int k = lanesFirst(words, count, [&] { return countHiddenAvx2(steps, frameTag, depth, count); });
    return countHidden(words, depth, count, k);
  });
}

int visibleRun(DepthSteps steps, const uint32_t* depth, int count, uint32_t frameTag) {
  return withWords(steps, count, frameTag, [&](auto words) {
    const int k = lanesFirst(words, count, [&] {
      return countVisibleAvx2<false>(steps, frameTag, const_cast<uint32_t*>(depth), count);
    });
    return countVisible<false>(words, depth, count, k);
  });
}

int visibleRunWrite(DepthSteps steps, uint32_t* depth, int count, uint32_t frameTag) {
  return withWords(steps, count, frameTag, [&](auto words) {
    const int k = lanesFirst(words, count, [&] { return countVisibleAvx2<true>(steps, frameTag, depth, count); });
    return countVisible<true>(words, depth, count, k);
  });
}

namespace {
// The definition of leadingRun, out of line so that the AVX2 call above it
// needs no registers saved.
template <bool kWrite, class Depth>
__attribute__((noinline)) LeadingRun leadingRunOfHelpers(DepthSteps steps, Depth* depth, int count,
                                                         uint32_t frameTag) {
  const int hidden = skipHiddenRun(steps, depth, count, frameTag);
  if (hidden > 0) return {hidden, 0};
  if constexpr (kWrite) return {0, visibleRunWrite(steps, depth, count, frameTag)};
  return {0, visibleRun(steps, depth, count, frameTag)};
}

template <bool kWrite, class Depth>
LeadingRun leadingRunOf(DepthSteps steps, Depth* depth, int count, uint32_t frameTag) {
#if DEMOPLAYER_DEPTH_AVX2
  if (count > 0 && endsInRange(steps, count)) {
    if (avx512BlendPixelPath()) return leadingRunAvx512<kWrite>(steps, frameTag, const_cast<uint32_t*>(depth), count);
    if (avx2PixelPath()) return leadingRunAvx2<kWrite>(steps, frameTag, const_cast<uint32_t*>(depth), count);
  }
#endif
  return leadingRunOfHelpers<kWrite>(steps, depth, count, frameTag);
}
}  // namespace

LeadingRun leadingRun(DepthSteps steps, const uint32_t* depth, int count, uint32_t frameTag) {
  return leadingRunOf<false>(steps, depth, count, frameTag);
}

LeadingRun leadingRunWrite(DepthSteps steps, uint32_t* depth, int count, uint32_t frameTag) {
  return leadingRunOf<true>(steps, depth, count, frameTag);
}

namespace {
// The colour stored over the visible run after leadingRunWrite; out of line
// so that the AVX2 call needs no registers saved.
__attribute__((noinline)) LeadingRun colourAfterRun(DepthSteps steps, uint32_t* depth, uint32_t* pixels,
                                                    uint32_t colour, int count, uint32_t frameTag) {
  const LeadingRun run = leadingRunWrite(steps, depth, count, frameTag);
  for (int k = 0; k < run.visible; ++k) pixels[k] = colour;
  return run;
}
}  // namespace

// On the AVX-512 and AVX2 paths the colour is stored with the depth words.
LeadingRun leadingRunWriteColour(DepthSteps steps, uint32_t* depth, uint32_t* pixels, uint32_t colour, int count,
                                 uint32_t frameTag) {
#if DEMOPLAYER_DEPTH_AVX2
  if (count > 0 && endsInRange(steps, count)) {
    if (avx512BlendPixelPath()) return leadingRunAvx512<true, true>(steps, frameTag, depth, count, pixels, colour);
    if (avx2PixelPath()) return leadingRunAvx2<true, true>(steps, frameTag, depth, count, pixels, colour);
  }
#endif
  return colourAfterRun(steps, depth, pixels, colour, count, frameTag);
}

int skipHiddenRun(float w, float gw, const uint32_t* depth, int count, uint32_t frameTag) {
  return skipHiddenRun(depthSteps(w, gw), depth, count, frameTag);
}

int visibleRun(float w, float gw, const uint32_t* depth, int count, uint32_t frameTag) {
  return visibleRun(depthSteps(w, gw), depth, count, frameTag);
}

int visibleRunWrite(float w, float gw, uint32_t* depth, int count, uint32_t frameTag) {
  return visibleRunWrite(depthSteps(w, gw), depth, count, frameTag);
}
