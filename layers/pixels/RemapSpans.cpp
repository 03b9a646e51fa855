#include "layers/pixels/RemapSpans.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "layers/pixels/PixelPath.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr uint32_t kTexelMask = 0xFFFFu;

inline uint32_t texelIndex(uint32_t entry, uint32_t word) { return (entry + word) & kTexelMask; }

bool overlaps(const void* a, size_t aBytes, const void* b, size_t bBytes) {
  const auto first = reinterpret_cast<uintptr_t>(a);
  const auto second = reinterpret_cast<uintptr_t>(b);
  return first < second + bBytes && second < first + aBytes;
}

// The lookups of the three texel-form loops: the output of pixel i for the
// texel index of its entry, one pixel at a time and (on AVX2) eight at a time.
struct Texels32 {
  const uint32_t* texture;
  uint32_t at(int, uint32_t index) const { return texture[index]; }
};
struct Texels8 {
  const uint8_t* texture;
  uint8_t at(int, uint32_t index) const { return texture[index]; }
};
struct LightedTexels {
  const uint8_t* texture;
  const uint8_t* light;
  const uint32_t* table;
  uint32_t at(int i, uint32_t index) const { return table[static_cast<uint32_t>(light[i]) << 8 | texture[index]]; }
};

struct ShadedTexels {
  const uint8_t* texture;
  const uint16_t* shades;
  const uint32_t* table;
  uint32_t at(int i, uint32_t index) const {
    return shades[i] >= 256 ? table[65535] : table[static_cast<uint32_t>(shades[i]) << 8 | texture[index]];
  }
};

// The texel index of an entry: displaced by a word, or its bytes translated.
struct Displaced {
  uint32_t word;
  uint32_t operator()(uint32_t entry) const { return texelIndex(entry, word); }
};
struct TranslatedBothBytes {
  const uint8_t* translate;
  uint32_t operator()(uint32_t entry) const {
    return static_cast<uint32_t>(translate[256 + ((entry >> 8) & 0xFF)]) << 8 | translate[entry & 0xFF];
  }
};
struct TranslatedLowByte {
  const uint8_t* translate;
  uint32_t operator()(uint32_t entry) const { return (entry & 0xFF00u) | translate[entry & 0xFF]; }
};

// The one body of the texel-form loops, from pixel `first` on.
template <class Out, class Index, class Lookup>
void remapTexelsReference(Out* target, const uint32_t* offsets, Index index, int first, int count,
                          const Lookup& lookup) {
  for (int i = first; i < count; ++i) target[i] = lookup.at(i, index(offsets[i]));
}

// The linear-form source index of pixel i: base + entry, plus i for relative
// entries. Unsigned: a sum that leads outside the source (below 0 or past
// its end) comes out at or above every source count, never wrapping inside.
template <bool kRelative>
inline uint32_t linearIndex(uint32_t base, int i, uint32_t entry) {
  return (kRelative ? base + static_cast<uint32_t>(i) : base) + entry;
}

// The one body of the linear-form loops, from pixel `first` on: two pixels
// per step (both read, then both written), an odd last pixel alone.
template <bool kRelative>
void remapLinearReference(uint32_t* target, const uint32_t* source, const uint32_t* offsets, uint32_t base, int first,
                          int count, int sourceCount) {
  const uint32_t limit = static_cast<uint32_t>(sourceCount);
  int i = first;
  for (; i + 2 <= count; i += 2) {
    const uint32_t a = linearIndex<kRelative>(base, i, offsets[i]);
    const uint32_t b = linearIndex<kRelative>(base, i + 1, offsets[i + 1]);
    const uint32_t firstPixel = a < limit ? source[a] : target[i];
    const uint32_t secondPixel = b < limit ? source[b] : target[i + 1];
    target[i] = firstPixel;
    target[i + 1] = secondPixel;
  }
  if (i < count) {
    const uint32_t a = linearIndex<kRelative>(base, i, offsets[i]);
    if (a < limit) target[i] = source[a];
  }
}

#if defined(__SSE2__)
constexpr int kIndexBlock = 16;

// The texel-form loops on the fast paths, in blocks of sixteen: the block's
// texel indices made four at a time (one add, one mask) and kept on the
// stack, then sixteen plain loads and stores with nothing left to compute
// between them. No gather: vpgatherdd measured slower than plain loads on
// Skylake's cores and on AMD's, and level at best on the others. Only for
// a target apart from every input, so no read sees a write. Returns the
// pixels done.
template <class Out, class Lookup>
int remapTexelsBlocks(Out* target, const uint32_t* offsets, uint32_t word, int count, const Lookup& lookup) {
  const __m128i w = _mm_set1_epi32(static_cast<int>(word));
  const __m128i mask = _mm_set1_epi32(static_cast<int>(kTexelMask));
  alignas(16) uint32_t index[kIndexBlock];
  int i = 0;
  for (; i + kIndexBlock <= count; i += kIndexBlock) {
    for (int q = 0; q < kIndexBlock; q += 4) {
      const __m128i entries = _mm_loadu_si128(reinterpret_cast<const __m128i*>(offsets + i + q));
      _mm_store_si128(reinterpret_cast<__m128i*>(index + q), _mm_and_si128(_mm_add_epi32(entries, w), mask));
    }
#pragma GCC unroll 16
    for (int j = 0; j < kIndexBlock; ++j) target[i + j] = lookup.at(i + j, index[j]);
  }
  return i;
}
#endif

// True when the fast path may run: the target overlaps no input.
bool distinct(const void* target, size_t targetBytes, std::initializer_list<std::pair<const void*, size_t>> inputs) {
  for (const auto& [input, bytes] : inputs)
    if (overlaps(target, targetBytes, input, bytes)) return false;
  return true;
}

#if defined(__SSE2__)
// True when the source indices of the eight entries from i all lie below
// `limit` (unsigned compares, as signed ones on flipped top bits).
template <bool kRelative>
inline bool blockInside(const uint32_t* offsets, uint32_t base, int i, uint32_t limit) {
  const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
  const __m128i start = _mm_set1_epi32(static_cast<int>(kRelative ? base + static_cast<uint32_t>(i) : base));
  const __m128i low = kRelative ? _mm_setr_epi32(0, 1, 2, 3) : _mm_setzero_si128();
  const __m128i high = kRelative ? _mm_setr_epi32(4, 5, 6, 7) : _mm_setzero_si128();
  const __m128i first = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(offsets + i)), start);
  const __m128i second = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(offsets + i + 4)), start);
  const __m128i bound = _mm_set1_epi32(static_cast<int>(limit ^ 0x80000000u));
  const __m128i inside =
      _mm_and_si128(_mm_cmplt_epi32(_mm_xor_si128(_mm_add_epi32(first, low), flip), bound),
                    _mm_cmplt_epi32(_mm_xor_si128(_mm_add_epi32(second, high), flip), bound));
  return _mm_movemask_epi8(inside) == 0xFFFF;
}

// Blocks of eight whose entries all lead inside the source, tested at once,
// are copied without a test per pixel; any other block runs the pair body.
// Only for a target apart from the source and the table, so no read sees a
// write. Returns the pixels done.
template <bool kRelative>
int remapLinearBlocks(uint32_t* target, const uint32_t* source, const uint32_t* offsets, uint32_t base, int count,
                      int sourceCount) {
  const uint32_t limit = static_cast<uint32_t>(sourceCount);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    if (!blockInside<kRelative>(offsets, base, i, limit)) {
      remapLinearReference<kRelative>(target, source, offsets, base, i, i + 8, sourceCount);
      continue;
    }
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) target[i + j] = source[linearIndex<kRelative>(base, i + j, offsets[i + j])];
  }
  return i;
}
#endif

#if defined(__x86_64__)
#define DEMOPLAYER_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
// Four source words of the entries from i, fetched by plain loads into one register.
template <bool kRelative>
DEMOPLAYER_AVX2_INLINE __m128i loadLinear4(const uint32_t* source, const uint32_t* offsets, uint32_t base, int i) {
  __m128i words = _mm_cvtsi32_si128(static_cast<int>(source[linearIndex<kRelative>(base, i, offsets[i])]));
  words = _mm_insert_epi32(words, static_cast<int>(source[linearIndex<kRelative>(base, i + 1, offsets[i + 1])]), 1);
  words = _mm_insert_epi32(words, static_cast<int>(source[linearIndex<kRelative>(base, i + 2, offsets[i + 2])]), 2);
  return _mm_insert_epi32(words, static_cast<int>(source[linearIndex<kRelative>(base, i + 3, offsets[i + 3])]), 3);
}

// Eight source words of the entries from i, known to lie inside the source.
template <bool kRelative>
DEMOPLAYER_AVX2_INLINE __m256i fetchLinear8(const uint32_t* source, const uint32_t* offsets, uint32_t base, int i) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(loadLinear4<kRelative>(source, offsets, base, i)),
                                 loadLinear4<kRelative>(source, offsets, base, i + 4), 1);
}

// The same on processors with AVX2, sixteen entries per block: the indices
// checked at once, then fetched eight at a time by eight plain loads into
// one register and stored whole, which measured faster than the SSE2
// blocks' stores of one word each. No gather: vpgatherdd measured slower
// than these loads on Skylake's and AMD's cores and level at best on the
// others.
template <bool kRelative>
__attribute__((target("avx2"))) int remapLinearAvx2(uint32_t* target, const uint32_t* source,
                                                    const uint32_t* offsets, uint32_t base, int count,
                                                    int sourceCount) {
  const __m256i last = _mm256_set1_epi32(sourceCount - 1);  // sourceCount >= 1: checked by the caller
  const __m256i ramp = kRelative ? _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7) : _mm256_setzero_si256();
  const __m256i ramp8 = kRelative ? _mm256_setr_epi32(8, 9, 10, 11, 12, 13, 14, 15) : _mm256_setzero_si256();
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i start = _mm256_set1_epi32(static_cast<int>(kRelative ? base + static_cast<uint32_t>(i) : base));
    const __m256i first = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + i)), start), ramp);
    const __m256i second = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + i + 8)), start), ramp8);
    const __m256i inside = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_max_epu32(first, last), last),
                                            _mm256_cmpeq_epi32(_mm256_max_epu32(second, last), last));
    if (_mm256_movemask_epi8(inside) != -1) {
      remapLinearReference<kRelative>(target, source, offsets, base, i, i + 16, sourceCount);
      continue;
    }
    const __m256i a = fetchLinear8<kRelative>(source, offsets, base, i);
    const __m256i b = fetchLinear8<kRelative>(source, offsets, base, i + 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i + 8), b);
  }
  return i;
}
#endif

// The linear loops: the pair body, on the fast paths after the checked
// blocks (AVX2 where the processor has it, else SSE2).
template <bool kRelative>
void remapLinear(uint32_t* target, const uint32_t* source, const uint32_t* offsets, uint32_t base, int count,
                 int sourceCount) {
  if (count <= 0) return;
  sourceCount = std::max(sourceCount, 0);
  int done = 0;
#if defined(__SSE2__)
  const size_t bytes = static_cast<size_t>(count) * 4;
  if (!referencePixelPath() && sourceCount > 0 &&
      distinct(target, bytes, {{source, static_cast<size_t>(sourceCount) * 4}, {offsets, bytes}})) {
#if defined(__x86_64__)
    if (avx2PixelPath())
      done = remapLinearAvx2<kRelative>(target, source, offsets, base, count, sourceCount);
    else
#endif
      done = remapLinearBlocks<kRelative>(target, source, offsets, base, count, sourceCount);
  }
#endif
  remapLinearReference<kRelative>(target, source, offsets, base, done, count, sourceCount);
}

constexpr size_t kMapTexels = 65536;

// The displaced loops: the blocks where the fast path may run, then the one body.
template <class Out, class Lookup>
void remapDisplaced(Out* target, const uint32_t* offsets, uint32_t word, int count, const Lookup& lookup,
                    [[maybe_unused]] bool apart) {
  if (count <= 0) return;
  int done = 0;
#if defined(__SSE2__)
  if (apart && !referencePixelPath()) done = remapTexelsBlocks(target, offsets, word, count, lookup);
#endif
  remapTexelsReference(target, offsets, Displaced{word}, done, count, lookup);
}
}  // namespace

void remapSpan32(uint32_t* target, const uint32_t* texture, const uint32_t* offsets, uint32_t word, int count) {
  const size_t bytes = static_cast<size_t>(std::max(count, 0)) * 4;
  remapDisplaced(target, offsets, word, count, Texels32{texture},
                 distinct(target, bytes, {{texture, kMapTexels * 4}, {offsets, bytes}}));
}

void remapSpan8(uint8_t* target, const uint8_t* texture, const uint32_t* offsets, uint32_t word, int count) {
  const size_t n = static_cast<size_t>(std::max(count, 0));
  remapDisplaced(target, offsets, word, count, Texels8{texture},
                 distinct(target, n, {{texture, kMapTexels}, {offsets, n * 4}}));
}

void remapLightedSpan(uint32_t* target, const uint8_t* texture, const uint32_t* offsets, const uint8_t* light,
                      const uint32_t* table, uint32_t word, int count) {
  const size_t n = static_cast<size_t>(std::max(count, 0));
  remapDisplaced(target, offsets, word, count, LightedTexels{texture, light, table},
                 distinct(target, n * 4, {{texture, kMapTexels}, {offsets, n * 4}, {light, n}, {table, kMapTexels * 4}}));
}

void remapShadedSpan(uint32_t* target, const uint8_t* texture, const uint32_t* offsets, const uint16_t* shades,
                     const uint32_t* table, uint16_t displacement, int count) {
  const size_t n = static_cast<size_t>(std::max(count, 0));
  remapDisplaced(target, offsets, displacement, count, ShadedTexels{texture, shades, table},
                 distinct(target, n * 4, {{texture, kMapTexels}, {offsets, n * 4}, {shades, n * 2}, {table, kMapTexels * 4}}));
}

void remapTranslatedSpan32(uint32_t* target, const uint32_t* texture, const uint32_t* offsets,
                           const uint8_t* translate, int count) {
  if (count > 0) remapTexelsReference(target, offsets, TranslatedBothBytes{translate}, 0, count, Texels32{texture});
}

void remapTranslatedSpan8(uint8_t* target, const uint8_t* texture, const uint32_t* offsets, const uint8_t* translate,
                          int count) {
  if (count > 0) remapTexelsReference(target, offsets, TranslatedLowByte{translate}, 0, count, Texels8{texture});
}

void remapAbsoluteSpan(uint32_t* target, const uint32_t* source, const uint32_t* offsets, int count, int sourceCount) {
  remapLinear<false>(target, source, offsets, 0, count, sourceCount);
}

void remapShiftedSpan(uint32_t* target, const uint32_t* source, const uint32_t* offsets, int base, int count,
                      int sourceCount) {
  remapLinear<false>(target, source, offsets, static_cast<uint32_t>(base), count, sourceCount);
}

void remapRelativeSpan(uint32_t* target, const uint32_t* source, const uint32_t* offsets, int count, int sourceCount) {
  remapLinear<true>(target, source, offsets, 0, count, sourceCount);
}

namespace {
#if defined(__SSE2__)
// Four entries per step: the word sits in the low half of every lane, so one
// 16-bit add displaces the low halves and leaves the high halves as they are.
template <bool kAdd>
int displaceRowSse2(uint32_t* destination, const uint32_t* source, const __m128i& word, int width) {
  const __m128i lowHalves = _mm_set1_epi32(static_cast<int>(kTexelMask));
  int x = 0;
  for (; x + 4 <= width; x += 4) {
    const __m128i displaced = _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x)), word);
    __m128i* out = reinterpret_cast<__m128i*>(destination + x);
    _mm_storeu_si128(out, kAdd ? _mm_add_epi16(_mm_loadu_si128(out), _mm_and_si128(displaced, lowHalves)) : displaced);
  }
  return x;
}
#endif

#if defined(__x86_64__)
// The same with eight entries per step, on processors with AVX2.
template <bool kAdd>
__attribute__((target("avx2"))) int displaceRowAvx2(uint32_t* destination, const uint32_t* source, uint32_t word,
                                                    int width) {
  const __m256i w = _mm256_set1_epi32(static_cast<int>(word));
  const __m256i lowHalves = _mm256_set1_epi32(static_cast<int>(kTexelMask));
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m256i displaced =
        _mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x)), w);
    __m256i* out = reinterpret_cast<__m256i*>(destination + x);
    _mm256_storeu_si256(out, kAdd ? _mm256_add_epi16(_mm256_loadu_si256(out), _mm256_and_si256(displaced, lowHalves))
                                  : displaced);
  }
  return x;
}
#endif

template <bool kAdd>
inline uint32_t displacedEntry(uint32_t destination, uint32_t source, uint32_t word) {
  const uint32_t low = kAdd ? (destination + texelIndex(source, word)) & kTexelMask : texelIndex(source, word);
  return ((kAdd ? destination : source) & ~kTexelMask) | low;
}

template <bool kAdd>
void displaceWindow(uint32_t* destination, const uint32_t* source, uint32_t word, int sourcePitch, int width,
                    int rows) {
  if (width <= 0 || rows <= 0) return;
  word &= kTexelMask;
  const size_t windowBytes = static_cast<size_t>(width) * static_cast<size_t>(rows) * 4;
  const size_t sourceBytes = (static_cast<size_t>(rows - 1) * static_cast<size_t>(sourcePitch) + width) * 4;
  const bool fast = !referencePixelPath() && !overlaps(destination, windowBytes, source, sourceBytes);
  [[maybe_unused]] const bool wide = fast && avx2PixelPath();
#if defined(__SSE2__)
  const __m128i w = _mm_set1_epi32(static_cast<int>(word));
#endif
  for (int y = 0; y < rows; ++y) {
    uint32_t* out = destination + static_cast<size_t>(y) * width;
    const uint32_t* in = source + static_cast<size_t>(y) * sourcePitch;
    int x = 0;
#if defined(__x86_64__)
    if (fast && wide) x = displaceRowAvx2<kAdd>(out, in, word, width);
#endif
#if defined(__SSE2__)
    if (fast) x += displaceRowSse2<kAdd>(out + x, in + x, w, width - x);
#else
    (void)fast;
#endif
    for (; x < width; ++x) out[x] = displacedEntry<kAdd>(out[x], in[x], word);
  }
}
}  // namespace

void copyOffsetsDisplaced(uint32_t* destination, const uint32_t* source, uint32_t word, int sourcePitch, int width,
                          int rows) {
  displaceWindow<false>(destination, source, word, sourcePitch, width, rows);
}

void addOffsetsDisplaced(uint32_t* destination, const uint32_t* source, uint32_t word, int sourcePitch, int width,
                         int rows) {
  displaceWindow<true>(destination, source, word, sourcePitch, width, rows);
}

namespace {
// Rows of whole fours of 16-bit units; unitRow(out, in, units) does one row.
template <class UnitRow>
void offsetRows(uint16_t* destination, const uint16_t* source, int srcPitch, int width, int rows, UnitRow unitRow) {
  if (width < 4 || rows <= 0) return;
  const int units = width - width % 4;
  for (int y = 0; y < rows; ++y)
    unitRow(destination + static_cast<ptrdiff_t>(y) * units, source + static_cast<ptrdiff_t>(y) * srcPitch, units);
}
}  // namespace

void copyOffsetRows(uint16_t* destination, const uint16_t* source, int srcPitch, int width, int rows) {
  offsetRows(destination, source, srcPitch, width, rows, [](uint16_t* out, const uint16_t* in, int units) {
    std::memmove(out, in, static_cast<size_t>(units) * sizeof(uint16_t));
  });
}

void addOffsetRows(uint16_t* destination, const uint16_t* source, int srcPitch, int width, int rows) {
  offsetRows(destination, source, srcPitch, width, rows, [](uint16_t* out, const uint16_t* in, int units) {
    // Word loads through memcpy: an odd pitch leaves the source words unaligned.
    for (int u = 0; u < units; u += 2) {
      uint32_t sum, add;
      std::memcpy(&sum, out + u, sizeof sum);
      std::memcpy(&add, in + u, sizeof add);
      sum += add;
      std::memcpy(out + u, &sum, sizeof sum);
    }
  });
}
