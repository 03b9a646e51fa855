#include "engine3d/raster/SpanLoops.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "layers/pixels/OpRuns.h"
#include "layers/pixels/PixelPath.h"
#include "layers/pixels/PixelWord4.h"
#include "layers/pixels/RenderOps.h"

using namespace opruns;

// The scattered fetch loops stay scalar: gcc takes it for the function,
// clang (which ignores that attribute) for the loop.
#if defined(__clang__)
#define DEMOPLAYER_SCALAR_FUNCTION
#define DEMOPLAYER_SCALAR_LOOP _Pragma("clang loop vectorize(disable)")
#else
#define DEMOPLAYER_SCALAR_FUNCTION __attribute__((optimize("no-tree-vectorize")))
#define DEMOPLAYER_SCALAR_LOOP
#endif

namespace {

constexpr size_t kMap256Pixels = 256 * 256;
// Texels fetched ahead of a combine on the fast paths.
constexpr int kGatherBlock = 64;

// A source of per-pixel words that are fetched one by one (texels, stepped
// colours). next() gives the next word; gather() the next n words into a
// buffer, stepping local copies of the coordinates so that nothing written
// to the buffer can be taken for a coordinate; four in order make the lanes
// of the in-order fast loops.
template <class Source, bool kScattered = true>
struct FetchedWords {
  static constexpr bool kGathers = true;
  static constexpr bool kScatteredFetch = kScattered;
  void gather(uint32_t* out, int n) {
    Source copy = static_cast<Source&>(*this);
    if constexpr (kScattered)
      fetchScattered(copy, out, n);
    else
      for (int i = 0; i < n; ++i) out[i] = copy.next(0);
    static_cast<Source&>(*this) = copy;
  }
  // Not vectorised: texel fetches are scattered, and the coordinate steps of
  // the clamped maps vectorise into far slower code than they run as is.
  DEMOPLAYER_SCALAR_FUNCTION static void fetchScattered(Source& source, uint32_t* out, int n) {
    DEMOPLAYER_SCALAR_LOOP
    for (int i = 0; i < n; ++i) out[i] = source.next(0);
  }
#if DEMOPLAYER_HAVE_WORD4
  Word4 next4(Word4) {
    Source& self = static_cast<Source&>(*this);
    const uint32_t a = self.next(0), b = self.next(0), c = self.next(0), d = self.next(0);
    return Word4::of(a, b, c, d);
  }
#endif
};

// The n texels of a 256 x 256 map from (u, v) by (du, dv): AVX2 gathers on
// the fast path where the processor has them, one by one otherwise.
void fetchTexelRun(const uint32_t* map, uint32_t u, uint32_t v, uint32_t du, uint32_t dv, uint32_t* out, int n);

// Whether a 256 x 256 map shares memory with the count pixels from dst: a
// map that is the target itself is read in order.
bool map256Meets(const uint32_t* map, const uint32_t* dst, int count) {
  return rangesMeet(map, kMap256Pixels * sizeof(uint32_t), dst, pixelBytes(count));
}

// Texels of a 256 x 256 map along the run, wrapping both ways.
struct TexelSource : FetchedWords<TexelSource> {
  const uint32_t* map;
  uint32_t u, v, du, dv;
  void gather(uint32_t* out, int n) {
    fetchTexelRun(map, u, v, du, dv, out, n);
    u += static_cast<uint32_t>(n) * du;
    v += static_cast<uint32_t>(n) * dv;
  }
  bool readsEarlierWrites(const uint32_t* dst, int count) const { return map256Meets(map, dst, count); }
  uint32_t next(uint32_t) {
    const uint32_t t = map[texelIndex256(u, v)];
    u += du;
    v += dv;
    return t;
  }
};

// Texels of an any-size map; with kClamped each coordinate is held to the
// map, otherwise the caller has checked that both ends of the run lie inside
// it (u and v are linear along the run, so every pixel does).
template <bool kClamped>
struct AnysizeSource : FetchedWords<AnysizeSource<kClamped>> {
  const uint32_t* map;
  int width, height;
  int64_t u, v, du, dv;
  bool readsEarlierWrites(const uint32_t* dst, int count) const {
    return rangesMeet(map, static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint32_t), dst,
                      pixelBytes(count));
  }
  uint32_t next(uint32_t) {
    int64_t column = u >> 16, row = v >> 16;
    if constexpr (kClamped) {
      column = std::clamp<int64_t>(column, 0, width - 1);
      row = std::clamp<int64_t>(row, 0, height - 1);
    }
    u += du;
    v += dv;
    return map[row * width + column];
  }
};

// The n stepped gouraud32bpp colours from (r, g, b) by (dr, dg, db) into
// out: eight lanes at a time with AVX2 on the fast paths where the processor
// has it; returns the colours done (whole groups of eight, 0 without AVX2).
int gouraudColoursFast(uint32_t r, uint32_t g, uint32_t b, uint32_t dr, uint32_t dg, uint32_t db, uint32_t* out,
                       int n);

// The stepped colour of the gouraud32bpp loops.
struct GouraudSource : FetchedWords<GouraudSource, false> {
  uint32_t r, g, b, dr, dg, db;
  bool readsEarlierWrites(const uint32_t*, int) const { return false; }
  uint32_t next(uint32_t) {
    const uint32_t colour = gouraudColour(r, g, b);
    r += dr;
    g += dg;
    b += db;
    return colour;
  }
  // The fast paths' block of n colours; the steps wrap as next()'s do.
  void gather(uint32_t* out, int n) {
    const int done = gouraudColoursFast(r, g, b, dr, dg, db, out, n);
    const uint32_t steps = static_cast<uint32_t>(done);
    r += steps * dr;
    g += steps * dg;
    b += steps * db;
    for (int i = done; i < n; ++i) out[i] = next(0);
  }
};

// The two combines of the texture loops that no render operation has.
struct AverageFormula {
  template <class W>
  DEMOPLAYER_WORD_INLINE static W apply(const W& t, const W& d) {
    return shiftRight<1>((t & 0xFEFEFFu) + (d & 0xFEFEFFu));
  }
};
struct AddSaturatedFormula {
  template <class W>
  DEMOPLAYER_WORD_INLINE static W apply(const W& t, const W& d) {
    const W sum = (t & 0xFEFEFEFFu) + (d & 0xFEFEFEFFu);
    const W carries = sum & 0x01010100u;
    return sum | (carries - shiftRight<7>(carries));
  }
};

// Pixels from..count - 1 of dst[i] = Formula(texels[i], dst[i]), as many
// lanes at a time as W holds; returns the pixels done.
template <class Formula, class W>
DEMOPLAYER_WORD_INLINE int formulaLanes(uint32_t* dst, const uint32_t* texels, int from, int count) {
  using Lanes = PixelLanes<W>;
  int i = from;
  for (; i + Lanes::kCount <= count; i += Lanes::kCount)
    Lanes::store(dst + i, Formula::apply(Lanes::load(texels + i), Lanes::load(dst + i)));
  return i;
}

#if DEMOPLAYER_HAVE_WORD8
template <class Formula>
__attribute__((target("avx2"), flatten)) int formulaBlocksAvx2(uint32_t* dst, const uint32_t* texels, int count) {
  return formulaLanes<Formula, Word8>(dst, texels, 0, count);
}
#endif

// A gathered block through the formula: AVX2 where present, then SSE2.
template <class Formula>
void formulaBlock(uint32_t* dst, const uint32_t* texels, int count) {
  int i = 0;
#if DEMOPLAYER_HAVE_WORD8
  if (avx2PixelPath()) i = formulaBlocksAvx2<Formula>(dst, texels, count);
#endif
#if DEMOPLAYER_HAVE_WORD4
  i = formulaLanes<Formula, Word4>(dst, texels, i, count);
#endif
  formulaLanes<Formula, uint32_t>(dst, texels, i, count);
}

// The fetched words in blocks, each combined by `combine(dst, words, n)`.
template <class Source, class Combine>
void inGatheredBlocks(uint32_t* dst, int count, Source& source, Combine combine) {
  uint32_t words[kGatherBlock];
  for (int done = 0; done < count;) {
    const int n = count - done < kGatherBlock ? count - done : kGatherBlock;
    source.gather(words, n);
    combine(dst + done, words, n);
    done += n;
  }
}

// dst[i] = Formula(S_i, dst[i]): per pixel on the reference path and where
// the source reads what the run writes; fetched ahead in blocks otherwise.
// The texels fetched ahead only pay with AVX2 gathers: fetched one by one,
// the round trip through the buffer costs more than the SSE2 combine saves
// over these two cheap formulas, so the other paths take the in-order loop.
template <class Formula, class Source>
void runFormula(uint32_t* dst, int count, Source source) {
  if (!avx2PixelPath() || source.readsEarlierWrites(dst, count)) {
    for (int i = 0; i < count; ++i) dst[i] = Formula::apply(source.next(dst[i]), dst[i]);
    return;
  }
  inGatheredBlocks(dst, count, source, &formulaBlock<Formula>);
}

struct AsFetched;

// The render operation r8 (0..35, else nothing), keyed or not: the
// reference's per-pixel table calls, or the words fetched ahead in blocks and
// combined by the span library's streaming loops. `wrap` turns the block of
// words into the source those loops read (the words themselves, or a lookup
// of them).
template <bool keyed, class Source, class Wrap>
void runOperation(uint32_t* dst, int count, int r8, Source source, Wrap wrap) {
  if (count <= 0 || !isRenderOp(r8)) return;
  using Fetched = decltype(wrap(static_cast<const uint32_t*>(nullptr)));
  if (referencePixelPath() || source.readsEarlierWrites(dst, count)) {
    using Direct = decltype(wrap(source));
    runFor<keyed, Direct>(r8)(dst, count, wrap(source));
    return;
  }
  if constexpr (!keyed && std::is_same_v<Wrap, AsFetched> && Source::kScatteredFetch)
    if (r8 == kRenderCopy) {
      source.gather(dst, count);  // a copy of texels fetches straight into the destination
      return;
    }
  const RunFn<keyed, Fetched> run = runFor<keyed, Fetched>(r8);
  inGatheredBlocks(dst, count, source, [&](uint32_t* d, const uint32_t* words, int n) { run(d, n, wrap(words)); });
}

// The words as they are.
struct AsFetched {
  PixelSource operator()(const uint32_t* words) const { return PixelSource{words}; }
  template <class Source>
  Source operator()(Source source) const {
    return source;
  }
};
// The per-channel lookup of lut8 over the words.
struct LookedUp {
  const uint8_t* table;
  LookupSource<PixelSource> operator()(const uint32_t* words) const { return {PixelSource{words}, table}; }
  template <class Source>
  LookupSource<Source> operator()(Source source) const {
    return {source, table};
  }
};

template <bool keyed, class Source>
void runKeyedOrPlain(uint32_t* dst, int count, int r8, Source source) {
  runOperation<keyed>(dst, count, r8, source, AsFetched{});
}

TexelSource texels(const uint32_t* map, uint32_t u, uint32_t v, uint32_t du, uint32_t dv) {
  return TexelSource{{}, map, u, v, du, dv};
}

// dst[i] = the target pixel displacement(i) pixels on from dst + i, called
// once per pixel in order (kept where that lies outside the target): pixel
// i's index in the target and the displacement are added in 64 bits.
template <class Displacement>
void displacedPixels(uint32_t* dst, int count, PixelBounds target, Displacement displacement) {
  const int64_t first = dst - target.begin;
  uint32_t* const begin = const_cast<uint32_t*>(target.begin);
  const int64_t pixels = static_cast<int64_t>(target.pixels);
  for (int i = 0; i < count; ++i) {
    const int64_t from = first + i + static_cast<int32_t>(displacement(i));
    if (from >= 0 && from < pixels) dst[i] = begin[from];
  }
}

// Both ends of the run inside [0, size) in texels.
bool runInside(int64_t start, int64_t step, int count, int size) {
  const int64_t first = start >> 16, last = (start + step * (count - 1)) >> 16;
  return first >= 0 && last >= 0 && first < size && last < size;
}

template <bool keyed>
void anysizeRun(int32_t u, int32_t v, int32_t du, int32_t dv, const uint32_t* map, int width, int height,
                uint32_t* dst, int count, int r8) {
  if (count <= 0 || width <= 0 || height <= 0) return;
  if (runInside(u, du, count, width) && runInside(v, dv, count, height))
    runKeyedOrPlain<keyed>(dst, count, r8, AnysizeSource<false>{{}, map, width, height, u, v, du, dv});
  else
    runKeyedOrPlain<keyed>(dst, count, r8, AnysizeSource<true>{{}, map, width, height, u, v, du, dv});
}

}  // namespace

void textureCopySpan(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint32_t* map, uint32_t* dst, int count,
                     int, PixelBounds) {
  runKeyedOrPlain<false>(dst, count, kRenderCopy, texels(map, u, v, du, dv));
}

void textureAverageSpan(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint32_t* map, uint32_t* dst,
                        int count, int, PixelBounds) {
  runFormula<AverageFormula>(dst, count, texels(map, u, v, du, dv));
}

void textureAddSaturatedSpan(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint32_t* map, uint32_t* dst,
                             int count, int, PixelBounds) {
  runFormula<AddSaturatedFormula>(dst, count, texels(map, u, v, du, dv));
}

void textureAddSpan(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint32_t* map, uint32_t* dst, int count,
                    int, PixelBounds) {
  runKeyedOrPlain<false>(dst, count, 35, texels(map, u, v, du, dv));
}

void textureKeySpan(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint32_t* map, uint32_t* dst, int count,
                    int, PixelBounds) {
  runKeyedOrPlain<true>(dst, count, kRenderCopy, texels(map, u, v, du, dv));
}

void textureOpSpan(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint32_t* map, uint32_t* dst, int count,
                   int r8, PixelBounds) {
  runKeyedOrPlain<false>(dst, count, r8, texels(map, u, v, du, dv));
}

void textureKeyOpSpan(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint32_t* map, uint32_t* dst,
                      int count, int r8, PixelBounds) {
  runKeyedOrPlain<true>(dst, count, r8, texels(map, u, v, du, dv));
}

void offsetsSpan(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint32_t* map, uint32_t* dst, int count,
                 int, PixelBounds target) {
  displacedPixels(dst, count, target, [&](int) {
    const uint32_t displacement = map[texelIndex256(u, v)];
    u += du;
    v += dv;
    return displacement;
  });
}

void anysizeCopySpan(int32_t u, int32_t v, int32_t du, int32_t dv, const uint32_t* map, int width, int height,
                     uint32_t* dst, int count, int) {
  anysizeRun<false>(u, v, du, dv, map, width, height, dst, count, kRenderCopy);
}

void anysizeKeySpan(int32_t u, int32_t v, int32_t du, int32_t dv, const uint32_t* map, int width, int height,
                    uint32_t* dst, int count, int) {
  anysizeRun<true>(u, v, du, dv, map, width, height, dst, count, kRenderCopy);
}

void anysizeOpSpan(int32_t u, int32_t v, int32_t du, int32_t dv, const uint32_t* map, int width, int height,
                   uint32_t* dst, int count, int r8) {
  anysizeRun<false>(u, v, du, dv, map, width, height, dst, count, r8);
}

void anysizeKeyOpSpan(int32_t u, int32_t v, int32_t du, int32_t dv, const uint32_t* map, int width, int height,
                      uint32_t* dst, int count, int r8) {
  anysizeRun<true>(u, v, du, dv, map, width, height, dst, count, r8);
}

void gouraudCopySpan(uint32_t r, uint32_t g, uint32_t b, uint32_t dr, uint32_t dg, uint32_t db, uint32_t* dst,
                     int count, int) {
  GouraudSource source{{}, r, g, b, dr, dg, db};
  if (count <= 0) return;
  // A copy of stepped colours writes them straight into the destination.
  if (!referencePixelPath()) return source.gather(dst, count);
  runKeyedOrPlain<false>(dst, count, kRenderCopy, source);
}

void gouraudOpSpan(uint32_t r, uint32_t g, uint32_t b, uint32_t dr, uint32_t dg, uint32_t db, uint32_t* dst,
                   int count, int r8) {
  runKeyedOrPlain<false>(dst, count, r8, GouraudSource{{}, r, g, b, dr, dg, db});
}

namespace {
// The per-channel lookup of fetched texels, one pixel at a time: the
// lookups are scattered byte loads, which four-pixel words only slow down.
void lookUpTexels(uint32_t* dst, const uint32_t* texels, int count, const uint8_t* lut8) {
  for (int i = 0; i < count; ++i) dst[i] = lookupChannels(dst[i], texels[i], lut8);
}
}  // namespace

void textureLutSpan(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint32_t* map, uint32_t* dst, int count,
                    const uint8_t* lut8) {
  TexelSource source = texels(map, u, v, du, dv);
  if (count <= 0) return;
  if (referencePixelPath() || source.readsEarlierWrites(dst, count))
    return runOperation<false>(dst, count, kRenderCopy, source, LookedUp{lut8});
  if (!avx2PixelPath()) {
    // Without gathers the texels are looked up as they are fetched.
    for (int i = 0; i < count; ++i) dst[i] = lookupChannels(dst[i], source.next(0), lut8);
    return;
  }
  inGatheredBlocks(dst, count, source,
                   [lut8](uint32_t* d, const uint32_t* words, int n) { lookUpTexels(d, words, n, lut8); });
}

// ---- Whole-span loops over perspective blocks ----

namespace {

int blockPixels(int done, int count) { return count - done < kBlockPixels ? count - done : kBlockPixels; }

// The texel fetches of a run, one block at a time: fetch(k, start, step,
// out, n) writes the n words of block k.
template <class Fetch>
void forEachBlock(const SpanBlocks& blocks, int count, uint32_t* out, Fetch fetch) {
  for (int block = 0, done = 0; done < count; ++block, done += kBlockPixels)
    fetch(blocks.start[block], blocks.step[block], out + done, blockPixels(done, count));
}

// Plain texel fetches of a 256 x 256 32-bit map.
void gatherTexels(const SpanBlocks& blocks, const uint32_t* map, uint32_t* out, int count) {
  forEachBlock(blocks, count, out, [map](const uint32_t* start, const uint32_t* step, uint32_t* o, int n) {
    TexelSource source{{}, map, start[0], start[1], step[0], step[1]};
    FetchedWords<TexelSource>::fetchScattered(source, o, n);
  });
}

#if defined(__x86_64__) && defined(__GNUC__)
#define DEMOPLAYER_SPAN_AVX2 1
#define DEMOPLAYER_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// Lanes 0..7 and 8..15 of one coordinate over a block.
struct LaneCoordinates {
  __m256i low, high;
};
DEMOPLAYER_AVX2_INLINE LaneCoordinates laneCoordinates(uint32_t start, uint32_t step) {
  const __m256i steps = _mm256_set1_epi32(static_cast<int>(step));
  const __m256i low = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(start)),
                                       _mm256_mullo_epi32(steps, _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
  return {low, _mm256_add_epi32(low, _mm256_slli_epi32(steps, 3))};
}
DEMOPLAYER_AVX2_INLINE __m256i texelIndices(__m256i u, __m256i v) {
  return _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(v, 8), _mm256_set1_epi32(0xFF00)),
                         _mm256_and_si256(_mm256_srli_epi32(u, 16), _mm256_set1_epi32(0xFF)));
}
DEMOPLAYER_AVX2_INLINE __m256i gather32(const uint32_t* map, __m256i index) {
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(map), index, 4);
}
// The bytes at `index` in a 65536-byte map, as words: the aligned word that
// holds each byte (never past the map's last byte), shifted down.
DEMOPLAYER_AVX2_INLINE __m256i gather8(const uint8_t* map, __m256i index) {
  const __m256i words =
      _mm256_i32gather_epi32(reinterpret_cast<const int*>(map), _mm256_andnot_si256(_mm256_set1_epi32(3), index), 1);
  const __m256i shifts = _mm256_slli_epi32(_mm256_and_si256(index, _mm256_set1_epi32(3)), 3);
  return _mm256_and_si256(_mm256_srlv_epi32(words, shifts), _mm256_set1_epi32(0xFF));
}
DEMOPLAYER_AVX2_INLINE void store8(uint32_t* out, __m256i words) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), words);
}

// The n (1..8) texels from lane 0 of the coordinates, under a lane mask.
DEMOPLAYER_AVX2_INLINE void gatherPart(const uint32_t* map, __m256i u, __m256i v, int n, uint32_t* out) {
  const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i texels = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(map),
                                                     texelIndices(u, v), mask, 4);
  _mm256_maskstore_epi32(reinterpret_cast<int*>(out), mask, texels);
}

// Whole blocks by two gathers; the short last block under lane masks.
__attribute__((target("avx2"))) void gatherTexelsAvx2(const SpanBlocks& blocks, const uint32_t* map, uint32_t* out,
                                                      int count) {
  int block = 0, done = 0;
  for (; done + kBlockPixels <= count; ++block, done += kBlockPixels) {
    const uint32_t* start = blocks.start[block];
    const uint32_t* step = blocks.step[block];
    const LaneCoordinates u = laneCoordinates(start[0], step[0]), v = laneCoordinates(start[1], step[1]);
    store8(out + done, gather32(map, texelIndices(u.low, v.low)));
    store8(out + done + 8, gather32(map, texelIndices(u.high, v.high)));
  }
  const int rest = count - done;
  if (rest > 0) {
    const LaneCoordinates u = laneCoordinates(blocks.start[block][0], blocks.step[block][0]),
                          v = laneCoordinates(blocks.start[block][1], blocks.step[block][1]);
    gatherPart(map, u.low, v.low, rest, out + done);
    if (rest > 8) gatherPart(map, u.high, v.high, rest - 8, out + done + 8);
  }
  _mm256_zeroupper();
}
#endif

// The texels of a run: AVX2 gathers on the fast path where the processor
// has them, plain fetches otherwise (SSE2 has no gather, and forming the
// indices four at a time only adds the moves between the two units). With
// AVX-512 one masked gather a block measured no faster than these.
void fetchTexels(const SpanBlocks& blocks, const uint32_t* map, uint32_t* out, int count) {
#if DEMOPLAYER_SPAN_AVX2
  if (avx2PixelPath()) return gatherTexelsAvx2(blocks, map, out, count);
#endif
  gatherTexels(blocks, map, out, count);
}

// The loop called once per block: the in-order form, for runs whose map is
// the destination itself and for the reference path.
template <TextureLoop kLoop>
void perBlock(const SpanBlocks& blocks, const uint32_t* map, uint32_t* dst, int count, int r8, PixelBounds target) {
  for (int block = 0, done = 0; done < count; ++block, done += kBlockPixels)
    kLoop(blocks.start[block][0], blocks.start[block][1], blocks.step[block][0], blocks.step[block][1], map,
          dst + done, blockPixels(done, count), r8, target);
}

// Whether a run takes the in-order form, block by block.
bool blocksInOrder(const uint32_t* map, const uint32_t* dst, int count) {
  return referencePixelPath() || map256Meets(map, dst, count);
}

// A run's texels fetched whole, then combined with the destination by
// combine(dst, texels, count); a copy fetches straight into the destination.
template <TextureLoop kLoop, class Combine>
void combinedTexels(const SpanBlocks& blocks, const uint32_t* map, uint32_t* dst, int count, int r8,
                    PixelBounds target, Combine combine) {
  if (count <= 0) return;
  if (blocksInOrder(map, dst, count))
    return perBlock<kLoop>(blocks, map, dst, count, r8, target);
  uint32_t texels[SpanBlocks::kMaxBlocks * kBlockPixels];
  fetchTexels(blocks, map, texels, count);
  combine(dst, texels, count);
}

template <bool keyed, int kFixedOp>
struct OperationCombine {
  int r8;
  void operator()(uint32_t* dst, const uint32_t* texels, int count) const {
    const int op = kFixedOp >= 0 ? kFixedOp : r8;
    if (!isRenderOp(op)) return;
    runFor<keyed, PixelSource>(op)(dst, count, PixelSource{texels});
  }
};

template <TextureLoop kLoop, bool keyed, int kFixedOp>
void operationBlocks(const SpanBlocks& blocks, const uint32_t* map, uint32_t* dst, int count, int r8,
                     PixelBounds target) {
  combinedTexels<kLoop>(blocks, map, dst, count, r8, target, OperationCombine<keyed, kFixedOp>{r8});
}

void textureCopyBlocks(const SpanBlocks& blocks, const uint32_t* map, uint32_t* dst, int count, int r8,
                       PixelBounds target) {
  if (count <= 0) return;
  if (blocksInOrder(map, dst, count))
    return perBlock<&textureCopySpan>(blocks, map, dst, count, r8, target);
  fetchTexels(blocks, map, dst, count);
}

template <TextureLoop kLoop, class Formula>
void formulaBlocks(const SpanBlocks& blocks, const uint32_t* map, uint32_t* dst, int count, int r8,
                   PixelBounds target) {
  combinedTexels<kLoop>(blocks, map, dst, count, r8, target, &formulaBlock<Formula>);
}

// The displacements fetched whole; the target is then read in order.
void offsetsBlocks(const SpanBlocks& blocks, const uint32_t* map, uint32_t* dst, int count, int r8,
                   PixelBounds target) {
  if (count <= 0) return;
  if (blocksInOrder(map, dst, count))
    return perBlock<&offsetsSpan>(blocks, map, dst, count, r8, target);
  uint32_t texels[SpanBlocks::kMaxBlocks * kBlockPixels];
  fetchTexels(blocks, map, texels, count);
  displacedPixels(dst, count, target, [&](int i) { return texels[i]; });
}

struct BlocksTwin {
  TextureLoop loop;
  TextureBlocksLoop blocks;
};
const BlocksTwin kBlocksTwins[] = {
    {&textureCopySpan, &textureCopyBlocks},
    {&textureAverageSpan, &formulaBlocks<&textureAverageSpan, AverageFormula>},
    {&textureAddSaturatedSpan, &formulaBlocks<&textureAddSaturatedSpan, AddSaturatedFormula>},
    {&textureAddSpan, &operationBlocks<&textureAddSpan, false, 35>},
    {&textureKeySpan, &operationBlocks<&textureKeySpan, true, kRenderCopy>},
    {&textureOpSpan, &operationBlocks<&textureOpSpan, false, -1>},
    {&textureKeyOpSpan, &operationBlocks<&textureKeyOpSpan, true, -1>},
    {&offsetsSpan, &offsetsBlocks},
};

}  // namespace

TextureBlocksLoop textureBlocksLoopOf(TextureLoop loop) {
  for (const BlocksTwin& twin : kBlocksTwins)
    if (twin.loop == loop) return twin.blocks;
  return nullptr;
}

void textureLutBlocks(const SpanBlocks& blocks, const uint32_t* map, uint32_t* dst, int count, const uint8_t* lut8) {
  if (count <= 0) return;
  if (blocksInOrder(map, dst, count)) {
    for (int block = 0, done = 0; done < count; ++block, done += kBlockPixels)
      textureLutSpan(blocks.start[block][0], blocks.start[block][1], blocks.step[block][0], blocks.step[block][1], map,
                     dst + done, blockPixels(done, count), lut8);
    return;
  }
  uint32_t texels[SpanBlocks::kMaxBlocks * kBlockPixels];
  fetchTexels(blocks, map, texels, count);
  lookUpTexels(dst, texels, count, lut8);
}

void texture8Blocks(const SpanBlocks& blocks, const uint8_t* map, uint8_t* dst, int count) {
  for (int block = 0, done = 0; done < count; ++block, done += kBlockPixels)
    texture8Span(blocks.start[block][0], blocks.start[block][1], blocks.step[block][0], blocks.step[block][1], map,
                 dst + done, blockPixels(done, count));
}

void textureGouraudBlocks(const SpanBlocks& blocks, const uint8_t* map, const uint32_t* lut32, uint32_t* dst,
                          int count) {
  for (int block = 0, done = 0; done < count; ++block, done += kBlockPixels)
    textureGouraudSpan(blocks.start[block][0], blocks.start[block][1], blocks.start[block][2], blocks.step[block][0],
                       blocks.step[block][1], blocks.step[block][2], map, lut32, dst + done,
                       blockPixels(done, count));
}

void dualTextureBlocks(const SpanBlocks& blocks, const uint8_t* map, const uint8_t* lightmap, const uint32_t* lut32,
                       uint32_t* dst, int count) {
  for (int block = 0, done = 0; done < count; ++block, done += kBlockPixels)
    dualTextureSpan(blocks.start[block][0], blocks.start[block][1], blocks.start[block][2], blocks.start[block][3],
                    blocks.step[block][0], blocks.step[block][1], blocks.step[block][2], blocks.step[block][3], map,
                    lightmap, lut32, dst + done, blockPixels(done, count));
}

// ---- The byte and table loops: plain, and AVX2 gathers on the fast path ----

namespace {

// The plain loops, the definitions.
DEMOPLAYER_SCALAR_FUNCTION void texture8Plain(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint8_t* map,
                                              uint8_t* dst, int count) {
  DEMOPLAYER_SCALAR_LOOP
  for (int i = 0; i < count; ++i, u += du, v += dv) dst[i] = map[texelIndex256(u, v)];
}

void gouraud8Plain(uint32_t i, uint32_t di, uint8_t* dst, int count) {
  for (int k = 0; k < count; ++k, i += di) dst[k] = static_cast<uint8_t>(i >> 16);
}

DEMOPLAYER_SCALAR_FUNCTION void textureGouraudPlain(uint32_t u, uint32_t v, uint32_t i, uint32_t du, uint32_t dv,
                                                    uint32_t di, const uint8_t* map, const uint32_t* lut32,
                                                    uint32_t* dst, int count) {
  DEMOPLAYER_SCALAR_LOOP
  for (int k = 0; k < count; ++k, u += du, v += dv, i += di)
    dst[k] = lut32[((i >> 8) & 0xFF00u) | map[texelIndex256(u, v)]];
}

DEMOPLAYER_SCALAR_FUNCTION void dualTexturePlain(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t da0,
                                                 uint32_t da1, uint32_t da2, uint32_t da3, const uint8_t* map,
                                                 const uint8_t* lightmap, const uint32_t* lut32, uint32_t* dst,
                                                 int count) {
  DEMOPLAYER_SCALAR_LOOP
  for (int k = 0; k < count; ++k, a0 += da0, a1 += da1, a2 += da2, a3 += da3)
    dst[k] = lut32[(static_cast<uint32_t>(lightmap[texelIndex256(a2, a3)]) << 8) | map[texelIndex256(a0, a1)]];
}

#if DEMOPLAYER_SPAN_AVX2
// One coordinate over eight pixels, stepped eight pixels at a time.
struct Lanes8 {
  __m256i value, step8;
};
DEMOPLAYER_AVX2_INLINE Lanes8 lanes8(uint32_t start, uint32_t step) {
  const __m256i steps = _mm256_set1_epi32(static_cast<int>(step));
  return {_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(start)),
                           _mm256_mullo_epi32(steps, _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))),
          _mm256_slli_epi32(steps, 3)};
}
DEMOPLAYER_AVX2_INLINE void advance8(Lanes8& lanes) { lanes.value = _mm256_add_epi32(lanes.value, lanes.step8); }
// The low bytes of eight words, stored as eight bytes.
DEMOPLAYER_AVX2_INLINE void storeLowBytes(uint8_t* out, __m256i words) {
  const __m256i bytes = _mm256_shuffle_epi8(
      words, _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12, -1, -1, -1,
                              -1, -1, -1, -1, -1, -1, -1, -1, -1));
  const __m128i low = _mm256_castsi256_si128(bytes), high = _mm256_extracti128_si256(bytes, 1);
  const uint64_t eight = static_cast<uint32_t>(_mm_cvtsi128_si32(low)) |
                         static_cast<uint64_t>(static_cast<uint32_t>(_mm_cvtsi128_si32(high))) << 32;
  std::memcpy(out, &eight, 8);
}

// Each loop: whole groups of eight pixels here, the rest by its plain loop
// from where the lanes stopped (the same values, stepped in the same words).
// The texel indices of (u, v) eight pixels at a time, each group handed to
// put(k, indices); returns the pixels done.
template <class Put>
DEMOPLAYER_AVX2_INLINE int texelLanes(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, int count, Put put) {
  Lanes8 lu = lanes8(u, du), lv = lanes8(v, dv);
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    put(k, texelIndices(lu.value, lv.value));
    advance8(lu);
    advance8(lv);
  }
  _mm256_zeroupper();  // the plain loop that goes on runs SSE code
  return k;
}
struct PutBytes {
  const uint8_t* map;
  uint8_t* dst;
  DEMOPLAYER_AVX2_INLINE void operator()(int k, __m256i index) const { storeLowBytes(dst + k, gather8(map, index)); }
};
struct PutWords {
  const uint32_t* map;
  uint32_t* dst;
  DEMOPLAYER_AVX2_INLINE void operator()(int k, __m256i index) const { store8(dst + k, gather32(map, index)); }
};

__attribute__((target("avx2"))) int texture8Avx2(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint8_t* map,
                                                 uint8_t* dst, int count) {
  return texelLanes(u, v, du, dv, count, PutBytes{map, dst});
}

__attribute__((target("avx2"))) int gouraud8Avx2(uint32_t i, uint32_t di, uint8_t* dst, int count) {
  Lanes8 li = lanes8(i, di);
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    storeLowBytes(dst + k, _mm256_srli_epi32(li.value, 16));
    advance8(li);
  }
  _mm256_zeroupper();
  return k;
}

__attribute__((target("avx2"))) int gouraudColoursAvx2(uint32_t r, uint32_t g, uint32_t b, uint32_t dr, uint32_t dg,
                                                       uint32_t db, uint32_t* out, int n) {
  Lanes8 lr = lanes8(r, dr), lg = lanes8(g, dg), lb = lanes8(b, db);
  const __m256i red = _mm256_set1_epi32(static_cast<int>(0xFFFF0000u)), green = _mm256_set1_epi32(0xFF00),
                blue = _mm256_set1_epi32(0xFF);
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256i colour = _mm256_or_si256(
        _mm256_and_si256(lr.value, red),
        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(lg.value, 8), green),
                        _mm256_and_si256(_mm256_srli_epi32(lb.value, 16), blue)));
    store8(out + k, colour);
    advance8(lr);
    advance8(lg);
    advance8(lb);
  }
  _mm256_zeroupper();
  return k;
}

__attribute__((target("avx2"))) int textureGouraudAvx2(uint32_t u, uint32_t v, uint32_t i, uint32_t du, uint32_t dv,
                                                       uint32_t di, const uint8_t* map, const uint32_t* lut32,
                                                       uint32_t* dst, int count) {
  Lanes8 lu = lanes8(u, du), lv = lanes8(v, dv), li = lanes8(i, di);
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256i texel = gather8(map, texelIndices(lu.value, lv.value));
    const __m256i row = _mm256_and_si256(_mm256_srli_epi32(li.value, 8), _mm256_set1_epi32(0xFF00));
    store8(dst + k, gather32(lut32, _mm256_or_si256(row, texel)));
    advance8(lu);
    advance8(lv);
    advance8(li);
  }
  _mm256_zeroupper();
  return k;
}

__attribute__((target("avx2"))) int dualTextureAvx2(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t da0,
                                                    uint32_t da1, uint32_t da2, uint32_t da3, const uint8_t* map,
                                                    const uint8_t* lightmap, const uint32_t* lut32, uint32_t* dst,
                                                    int count) {
  Lanes8 l0 = lanes8(a0, da0), l1 = lanes8(a1, da1), l2 = lanes8(a2, da2), l3 = lanes8(a3, da3);
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256i texel = gather8(map, texelIndices(l0.value, l1.value));
    const __m256i light = gather8(lightmap, texelIndices(l2.value, l3.value));
    store8(dst + k, gather32(lut32, _mm256_or_si256(_mm256_slli_epi32(light, 8), texel)));
    advance8(l0);
    advance8(l1);
    advance8(l2);
    advance8(l3);
  }
  _mm256_zeroupper();
  return k;
}
#endif

int gouraudColoursFast(uint32_t r, uint32_t g, uint32_t b, uint32_t dr, uint32_t dg, uint32_t db, uint32_t* out,
                       int n) {
#if DEMOPLAYER_SPAN_AVX2
  if (avx2PixelPath()) return gouraudColoursAvx2(r, g, b, dr, dg, db, out, n);
#endif
  return 0;
}
}  // namespace

void texture8Span(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint8_t* map, uint8_t* dst, int count) {
  int k = 0;
#if DEMOPLAYER_SPAN_AVX2
  if (avx2PixelPath()) k = texture8Avx2(u, v, du, dv, map, dst, count);
#endif
  const uint32_t done = static_cast<uint32_t>(k);
  texture8Plain(u + done * du, v + done * dv, du, dv, map, dst + k, count - k);
}

void gouraud8Span(uint32_t i, uint32_t di, uint8_t* dst, int count) {
  int k = 0;
#if DEMOPLAYER_SPAN_AVX2
  if (avx2PixelPath()) k = gouraud8Avx2(i, di, dst, count);
#endif
  gouraud8Plain(i + static_cast<uint32_t>(k) * di, di, dst + k, count - k);
}

void textureGouraudSpan(uint32_t u, uint32_t v, uint32_t i, uint32_t du, uint32_t dv, uint32_t di,
                        const uint8_t* map, const uint32_t* lut32, uint32_t* dst, int count) {
  int k = 0;
#if DEMOPLAYER_SPAN_AVX2
  if (avx2PixelPath()) k = textureGouraudAvx2(u, v, i, du, dv, di, map, lut32, dst, count);
#endif
  const uint32_t done = static_cast<uint32_t>(k);
  textureGouraudPlain(u + done * du, v + done * dv, i + done * di, du, dv, di, map, lut32, dst + k, count - k);
}

void dualTextureSpan(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t da0, uint32_t da1, uint32_t da2,
                     uint32_t da3, const uint8_t* map, const uint8_t* lightmap, const uint32_t* lut32, uint32_t* dst,
                     int count) {
  int k = 0;
#if DEMOPLAYER_SPAN_AVX2
  if (avx2PixelPath()) k = dualTextureAvx2(a0, a1, a2, a3, da0, da1, da2, da3, map, lightmap, lut32, dst, count);
#endif
  const uint32_t done = static_cast<uint32_t>(k);
  dualTexturePlain(a0 + done * da0, a1 + done * da1, a2 + done * da2, a3 + done * da3, da0, da1, da2, da3, map,
                   lightmap, lut32, dst + k, count - k);
}

namespace {

#if DEMOPLAYER_SPAN_AVX2
__attribute__((target("avx2"))) int fetchTexelRunAvx2(const uint32_t* map, uint32_t u, uint32_t v, uint32_t du,
                                                      uint32_t dv, uint32_t* out, int n) {
  return texelLanes(u, v, du, dv, n, PutWords{map, out});
}
#endif

void fetchTexelRun(const uint32_t* map, uint32_t u, uint32_t v, uint32_t du, uint32_t dv, uint32_t* out, int n) {
  int k = 0;
#if DEMOPLAYER_SPAN_AVX2
  if (avx2PixelPath()) k = fetchTexelRunAvx2(map, u, v, du, dv, out, n);
#endif
  const uint32_t done = static_cast<uint32_t>(k);
  TexelSource rest{{}, map, u + done * du, v + done * dv, du, dv};
  FetchedWords<TexelSource>::fetchScattered(rest, out + k, n - k);
}

}  // namespace
