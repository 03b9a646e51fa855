#include "engine3d/raster/SpanFillers.h"

#include <array>
#include <cmath>
#include <cstring>

#include "core/FloatConversion.h"
#include "engine3d/raster/DepthRuns.h"
#include "layers/pixels/BulkOps.h"
#include "layers/pixels/PixelPath.h"
#include "layers/pixels/PixelWord4.h"
#include "layers/pixels/RenderOps.h"
#include "layers/pixels/RenderSpans.h"

namespace {

constexpr double kTexels256 = 256.0 * 65536.0;

// The definition of wrappedFixed256, for every value.
__attribute__((noinline)) uint32_t wrappedFar(float value) {
  // Below 2^62 the nearest integer is exact in 64 bits, and its low 24 bits
  // are those of the value reduced first (the reduction keeps the fraction
  // and the parity of a tie); beyond, floats have no fraction to keep.
  if (std::fabs(value) < 4.0e18f) return static_cast<uint32_t>(roundToInt64(value)) & 0xFFFFFFu;
  if (!std::isfinite(value)) return 0;
  double reduced = std::fmod(static_cast<double>(value), kTexels256);
  if (reduced < 0.0) reduced += kTexels256;
  return static_cast<uint32_t>(roundToInt64(reduced)) & 0xFFFFFFu;
}

// Any-size coordinates and shades: saturating.
uint32_t fixedWord(float value) { return static_cast<uint32_t>(roundToInt(value)); }

int r8Of(const SpanRecord& span) { return span.style->render & 0xFF; }

// The indices of the attributes in kAttributes, ascending, at compile time.
template <unsigned kAttributes>
constexpr std::array<int, __builtin_popcount(kAttributes)> attributeIndices() {
  std::array<int, __builtin_popcount(kAttributes)> attr{};
  for (int k = 0, n = 0; k < 4; ++k)
    if (kAttributes & (1u << k)) attr[n++] = k;
  return attr;
}

// The perspective blocks of the texture fillers over the attributes in
// kAttributes (ascending): loop(values, steps, destination, pixels) per block
// of 16 and once for the rest. The attributes in kHeld (shades, which are
// held to their range later, not wrapped) become words through fixedWord,
// the others through `convert`.
template <unsigned kAttributes, unsigned kHeld = 0, class Convert, class Loop>
void perspectiveBlocks(const SpanRecord& span, int pixelBytes, Convert convert, Loop loop) {
  constexpr int kUsed = __builtin_popcount(kAttributes);
  static constexpr std::array<int, kUsed> attr = attributeIndices<kAttributes>();

  const float z0 = 65536.0f / span.w;
  const float w16 = span.gw * 16.0f;
  float ahead = span.w + w16;  // 1/z 16 pixels on
  float reciprocal = 1.0f / ahead;
  float value[kUsed], rise[kUsed], step[kUsed];
  for (int n = 0; n < kUsed; ++n) {
    value[n] = z0 * span.a[attr[n]];
    rise[n] = span.g[attr[n]] * 65536.0f - value[n] * span.gw;
    step[n] = rise[n] * reciprocal;
  }
  uint8_t* dst = static_cast<uint8_t*>(span.destination);
  uint32_t values[kUsed], steps[kUsed];
  auto run = [&](int pixels) {
    for (int n = 0; n < kUsed; ++n) {
      float s = step[n];
      if (!(ahead > 0.0f)) {
        // The plane's 1/z reaches 0 within the block: aim at its last pixel.
        const float last = ahead - w16 + static_cast<float>(pixels - 1) * span.gw;
        s = pixels > 1 && last > 0.0f ? rise[n] / last : 0.0f;
      }
      const bool held = kHeld & (1u << attr[n]);
      values[n] = held ? fixedWord(value[n]) : convert(value[n]);
      steps[n] = held ? fixedWord(s) : convert(s);
    }
    loop(values, steps, dst, pixels);
  };
  for (int block = span.count / 16; block > 0; --block) {
    run(16);
    for (int n = 0; n < kUsed; ++n) {
      value[n] += step[n] * 16.0f;
      rise[n] -= step[n] * w16;
    }
    ahead += w16;
    reciprocal = 1.0f / ahead;
    for (int n = 0; n < kUsed; ++n) step[n] = rise[n] * reciprocal;
    dst += 16 * pixelBytes;
  }
  if (span.count % 16 != 0) run(span.count % 16);
}

#if defined(__x86_64__)
// The block words of four lanes, the lanes outside kAttributes left unread:
// wrappedFixed256 for the lanes outside kHeld, fixedWord for those in it.
// Inside the int range the processor's 32-bit rounding gives the same
// nearest integer; the lanes beyond take the scalar conversions.
template <unsigned kAttributes, unsigned kHeld = 0>
__m128i blockWords4(__m128 value) {
  const __m128 magnitude = _mm_and_ps(value, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
  const int far = _mm_movemask_ps(_mm_cmpnlt_ps(magnitude, _mm_set1_ps(2147483520.0f))) & static_cast<int>(kAttributes);
  constexpr int kWrapped = 0xFFFFFF;
  const __m128i near = _mm_and_si128(_mm_cvtps_epi32(value),
                                     _mm_setr_epi32(kHeld & 1 ? -1 : kWrapped, kHeld & 2 ? -1 : kWrapped,
                                                    kHeld & 4 ? -1 : kWrapped, kHeld & 8 ? -1 : kWrapped));
  if (far == 0) return near;
  alignas(16) float values[4];
  alignas(16) uint32_t words[4];
  _mm_store_ps(values, value);
  _mm_store_si128(reinterpret_cast<__m128i*>(words), near);
  for (int k = 0; k < 4; ++k)
    if (far & (1 << k)) words[k] = kHeld & (1u << k) ? fixedWord(values[k]) : wrappedFar(values[k]);
  return _mm_load_si128(reinterpret_cast<const __m128i*>(words));
}

// The attributes of kAttributes from a record's array, lane k attribute k,
// each read on its own: the record's attributes were just stored one by one,
// and a wider load would wait for all those stores to reach the cache.
template <unsigned kAttributes>
__m128 attributeLanes(const float* a) {
  const __m128 low = _mm_unpacklo_ps(_mm_load_ss(a), _mm_load_ss(a + 1));
  if constexpr (kAttributes == 0b0011) return low;
  const __m128 high = _mm_unpacklo_ps(_mm_load_ss(a + 2), kAttributes & 8 ? _mm_load_ss(a + 3) : _mm_setzero_ps());
  return _mm_movelh_ps(low, high);
}

// The blocks of perspectiveBlocks with wrappedFixed256 (kHeld as there),
// gathered into runs of up to SpanBlocks::kMaxBlocks blocks, each handed to
// run(blocks, destination, pixels) whole; with kHeld, run(blocks,
// destination, pixels, inside), inside true only when every held shade of
// the run's blocks stays inside 0..0xFFFFFF over the block's pixels.
// Attribute k is lane k (kAttributes is 0b0011, 0b0111 or 0b1111), each lane
// the same operations as the plain blocks', so every value is the same; the
// first block's two divisions are one.
template <unsigned kAttributes, unsigned kHeld = 0, class Run>
void wholeSpan(const SpanRecord& span, int pixelBytes, Run run) {
  static_assert((kAttributes & (kAttributes + 1)) == 0, "the attributes are lanes 0..n-1");
  const __m128 gw = _mm_set1_ps(span.gw);
  const float w16 = span.gw * 16.0f;
  float ahead = span.w + w16;  // 1/z 16 pixels on
  const __m128 firsts = _mm_div_ps(_mm_setr_ps(65536.0f, 1.0f, 1.0f, 1.0f), _mm_setr_ps(span.w, ahead, 1.0f, 1.0f));
  const __m128 z0 = _mm_shuffle_ps(firsts, firsts, 0x00);
  __m128 reciprocal = _mm_shuffle_ps(firsts, firsts, 0x55);
  __m128 value = _mm_mul_ps(z0, attributeLanes<kAttributes>(span.a));
  __m128 rise =
      _mm_sub_ps(_mm_mul_ps(attributeLanes<kAttributes>(span.g), _mm_set1_ps(65536.0f)), _mm_mul_ps(value, gw));
  __m128 step = _mm_mul_ps(rise, reciprocal);
  uint8_t* dst = static_cast<uint8_t*>(span.destination);
  uint8_t* first = dst;
  SpanBlocks blocks;
  int held = 0, pixels = 0;
  // With kHeld, the range of the gathered blocks' values, from the floats:
  // the pixels of a block lie between its start and the next block's (its
  // step reaches that start 16 pixels on), and the blocks whose step aims
  // elsewhere (the last, and those where 1/z reaches 0) add their own last
  // pixel. The words lie within 12 units of those floats (rounding to words
  // and the floats' own, for values near the range); with a margin of 32,
  // blocks that come nearer an end count as leaving the range, and are cut
  // where they do, which changes no pixel.
  __m128 low = _mm_set1_ps(INFINITY), high = _mm_set1_ps(-INFINITY);
  __m128 lastValue = _mm_setzero_ps(), lastStep = _mm_setzero_ps();
  int lastPixels = 1;
  auto widen = [&](__m128 start, __m128 perPixel, int n) {
    const __m128 end = _mm_add_ps(start, _mm_mul_ps(perPixel, _mm_set1_ps(static_cast<float>(n - 1))));
    low = _mm_min_ps(end, low);
    high = _mm_max_ps(end, high);
  };
  auto flush = [&]() {
    if constexpr (kHeld != 0) {
      widen(lastValue, lastStep, lastPixels);
      const __m128 near = _mm_or_ps(_mm_cmpnge_ps(low, _mm_set1_ps(32.0f)),
                                    _mm_cmpnle_ps(high, _mm_set1_ps(static_cast<float>(0xFFFFFF - 32))));
      run(blocks, first, pixels, (_mm_movemask_ps(near) & static_cast<int>(kHeld)) == 0);
      low = _mm_set1_ps(INFINITY);
      high = _mm_set1_ps(-INFINITY);
    } else {
      run(blocks, first, pixels);
    }
    held = pixels = 0;
  };
  auto add = [&](int n) {
    __m128 s = step;
    if (!(ahead > 0.0f)) {
      // The plane's 1/z reaches 0 within the block: aim at its last pixel.
      const float last = ahead - w16 + static_cast<float>(n - 1) * span.gw;
      s = n > 1 && last > 0.0f ? _mm_div_ps(rise, _mm_set1_ps(last)) : _mm_setzero_ps();
      if constexpr (kHeld != 0) widen(value, s, n);
    }
    if constexpr (kHeld != 0) {
      low = _mm_min_ps(value, low);
      high = _mm_max_ps(value, high);
      lastValue = value;
      lastStep = s;
      lastPixels = n;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(blocks.start[held]), blockWords4<kAttributes, kHeld>(value));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(blocks.step[held]), blockWords4<kAttributes, kHeld>(s));
    ++held;
    pixels += n;
  };
  for (int block = span.count / 16; block > 0; --block) {
    add(16);
    if (held == SpanBlocks::kMaxBlocks) {
      flush();
      first = dst + 16 * pixelBytes;
    }
    value = _mm_add_ps(value, _mm_mul_ps(step, _mm_set1_ps(16.0f)));
    rise = _mm_sub_ps(rise, _mm_mul_ps(step, _mm_set1_ps(w16)));
    ahead += w16;
    reciprocal = _mm_set1_ps(1.0f / ahead);
    step = _mm_mul_ps(rise, reciprocal);
    dst += 16 * pixelBytes;
  }
  if (span.count % 16 != 0) add(span.count % 16);
  if (held > 0) flush();
}
#else
// The same blocks gathered into runs of up to SpanBlocks::kMaxBlocks blocks,
// each handed to run(blocks, destination, pixels) whole.
template <unsigned kAttributes, unsigned kHeld = 0, class Run>
void wholeSpan(const SpanRecord& span, int pixelBytes, Run run) {
  constexpr int kUsed = __builtin_popcount(kAttributes);
  SpanBlocks blocks;
  int held = 0, pixels = 0;
  bool inside = true;
  uint8_t* first = nullptr;
  auto flush = [&]() {
    if constexpr (kHeld != 0)
      run(blocks, first, pixels, inside);
    else
      run(blocks, first, pixels);
    held = pixels = 0;
    inside = true;
  };
  perspectiveBlocks<kAttributes, kHeld>(span, pixelBytes, wrappedFixed256,
                                 [&](const uint32_t* v, const uint32_t* s, uint8_t* dst, int n) {
                                   if (held == 0) first = dst;
                                   for (int k = 0; k < kUsed; ++k) {
                                     blocks.start[held][k] = v[k];
                                     blocks.step[held][k] = s[k];
                                   }
                                   if constexpr (kHeld != 0) inside = inside && shadesStayInside<kHeld>(v, s, n);
                                   ++held;
                                   pixels += n;
                                   if (held == SpanBlocks::kMaxBlocks) flush();
                                 });
  if (held > 0) flush();
}
#endif

// The gouraud fillers' values: exact at the first pixel and at the pixel
// just after the span, linear in between, each shade held to 0..255 (see
// heldShadeRuns).
template <unsigned kAttributes, class Loop>
void gouraudRun(const SpanRecord& span, Loop loop) {
  const float z0 = 65536.0f / span.w;
  const float reciprocal = 1.0f / (span.w + static_cast<float>(span.count) * span.gw);
  uint32_t values[4] = {}, steps[4] = {};
  for (int k = 0; k < 4; ++k) {
    if (!(kAttributes & (1u << k))) continue;
    const int start = roundToInt(z0 * span.a[k]);
    values[k] = static_cast<uint32_t>(start);
    steps[k] = fixedWord((span.g[k] * 65536.0f - static_cast<float>(start) * span.gw) * reciprocal);
  }
  heldShadeRuns<kAttributes>(values, steps, span.count, loop);
}

uint32_t* pixels32(void* p) { return static_cast<uint32_t*>(p); }

// The whole-span twins of the texture fillers, each one loop with the block
// set-up inlined.
__attribute__((flatten)) void textureWhole(SpanRecord& span, const DrawSettings& settings) {
  const uint32_t* map = span.style->map32;
  const int r8 = r8Of(span);
  const TextureBlocksLoop loop = span.textureBlocks;
  wholeSpan<kAttrUV>(span, 4, [&](const SpanBlocks& blocks, uint8_t* dst, int n) {
    loop(blocks, map, pixels32(dst), n, r8, settings.target);
  });
}

__attribute__((flatten)) void texture8Whole(SpanRecord& span, const DrawSettings&) {
  const uint8_t* map = span.style->map8;
  wholeSpan<kAttrUV>(span, 1,
                     [&](const SpanBlocks& blocks, uint8_t* dst, int n) { texture8Blocks(blocks, map, dst, n); });
}

__attribute__((flatten)) void textureBlendWhole(SpanRecord& span, const DrawSettings&) {
  const uint32_t* map = span.style->map32;
  const uint8_t* lut = span.style->lut8;
  wholeSpan<kAttrUV>(span, 4, [&](const SpanBlocks& blocks, uint8_t* dst, int n) {
    textureLutBlocks(blocks, map, pixels32(dst), n, lut);
  });
}

__attribute__((flatten)) void dualTextureWhole(SpanRecord& span, const DrawSettings&) {
  const DrawStyle& style = *span.style;
  wholeSpan<kAttrAll>(span, 4, [&](const SpanBlocks& blocks, uint8_t* dst, int n) {
    dualTextureBlocks(blocks, style.map8, style.back8, style.lut32, pixels32(dst), n);
  });
}

// One textureGouraud32bpp block (u, v, i in lanes 0 to 2, i in 16.16
// unwrapped), its intensity held to 0..255: where it leaves that range the
// block is cut and the pieces drawn one by one (see heldShadeRuns).
__attribute__((noinline)) void textureGouraudHeld(const uint32_t* v, const uint32_t* s, const DrawStyle& style,
                                                  uint32_t* dst, int n) {
  heldShadeRuns<kAttrIntensity>(v, s, n, [&](const uint32_t* held, const uint32_t* heldSteps, int offset, int count) {
    const uint32_t k = static_cast<uint32_t>(offset);
    textureGouraudSpan(v[0] + k * s[0], v[1] + k * s[1], held[2], s[0], s[1], heldSteps[2], style.map8, style.lut32,
                       dst + offset, count);
  });
}

// The blocks of a run one by one through textureGouraudHeld (apart from the
// whole-span twin, which takes it only where an intensity leaves its range).
__attribute__((noinline)) void textureGouraudHeldBlocks(const SpanBlocks& blocks, const DrawStyle& style,
                                                        uint32_t* dst, int pixels) {
  for (int b = 0; b * kBlockPixels < pixels; ++b)
    textureGouraudHeld(blocks.start[b], blocks.step[b], style, dst + b * kBlockPixels,
                       std::min(kBlockPixels, pixels - b * kBlockPixels));
}

__attribute__((flatten)) void textureGouraudWhole(SpanRecord& span, const DrawSettings&) {
  const DrawStyle& style = *span.style;
  wholeSpan<0b0111, kAttrIntensity>(span, 4, [&](const SpanBlocks& blocks, uint8_t* dst, int n, bool inside) {
    if (inside) return textureGouraudBlocks(blocks, style.map8, style.lut32, pixels32(dst), n);
    textureGouraudHeldBlocks(blocks, style, pixels32(dst), n);
  });
}

}  // namespace

// flatColor32bpp with render 32: spans of four pixels or more stored four
// at a time, the last four stored again where the count is no multiple of
// four (the same colour, so the overlap changes nothing); fewer one by one.
void flatColourFill(SpanRecord& span, const DrawSettings&) {
  uint32_t* dst = pixels32(span.destination);
  const int count = span.count;
#if DEMOPLAYER_HAVE_WORD4
  if (count >= 4) {
    const Word4 colour = Word4::splat(span.colour);
    for (int i = 0; i + 4 <= count; i += 4) colour.store(dst + i);
    colour.store(dst + count - 4);
    return;
  }
#endif
  for (int i = 0; i < count; ++i) dst[i] = span.colour;
}

namespace {

// gouraud32bpp with render 32: short runs stored here, longer ones through
// gouraudCopySpan.
void gouraudCopyFill(SpanRecord& span, const DrawSettings&) {
  gouraudRun<0b0111>(span, [&](const uint32_t* v, const uint32_t* s, int offset, int count) {
    uint32_t* dst = pixels32(span.destination) + offset;
    if (count > 8) return gouraudCopySpan(v[0], v[1], v[2], s[0], s[1], s[2], dst, count, kRenderCopy);
    uint32_t r = v[0], g = v[1], b = v[2];
    for (int i = 0; i < count; ++i, r += s[0], g += s[1], b += s[2]) dst[i] = gouraudColour(r, g, b);
  });
}

// `twin` off the reference path, the definition on it.
SpanFill unlessReference(SpanFill twin, SpanFill definition) { return referencePixelPath() ? definition : twin; }

}  // namespace

SpanFill TextureSpanFiller::prepare(SpanRecord& span, const DrawSettings& settings) {
  span.textureBlocks = textureBlocksLoopOf(settings.textureLoop);
  return unlessReference(span.textureBlocks ? &textureWhole : &fill, &fill);
}
SpanFill Texture8SpanFiller::prepare(SpanRecord&, const DrawSettings&) { return unlessReference(&texture8Whole, &fill); }
SpanFill TextureBlendSpanFiller::prepare(SpanRecord&, const DrawSettings&) {
  return unlessReference(&textureBlendWhole, &fill);
}
SpanFill TextureAnysizeSpanFiller::prepare(SpanRecord&, const DrawSettings&) { return &fill; }
SpanFill DualTextureSpanFiller::prepare(SpanRecord&, const DrawSettings&) {
  return unlessReference(&dualTextureWhole, &fill);
}
SpanFill TextureGouraudSpanFiller::prepare(SpanRecord&, const DrawSettings&) {
  return unlessReference(&textureGouraudWhole, &fill);
}
SpanFill GouraudSpanFiller::prepare(SpanRecord&, const DrawSettings& settings) {
  return unlessReference(settings.gouraudLoop == &gouraudCopySpan ? &gouraudCopyFill : &fill, &fill);
}
SpanFill Gouraud8SpanFiller::prepare(SpanRecord&, const DrawSettings&) { return &fill; }
SpanFill FlatSpanFiller::prepare(SpanRecord& span, const DrawSettings&) {
  const bool colourFill = span.style->style == MaterialStyle::flatColor32bpp && r8Of(span) == kRenderCopy;
  return unlessReference(colourFill ? &flatColourFill : &fill, &fill);
}
SpanFill Flat8SpanFiller::prepare(SpanRecord&, const DrawSettings&) { return &fill; }

uint32_t wrappedFixed256(float value) { return wrappedFar(value); }

void TextureSpanFiller::fill(SpanRecord& span, const DrawSettings& settings) {
  const uint32_t* map = span.style->map32;
  const int r8 = r8Of(span);
  perspectiveBlocks<kAttributes>(span, kPixelBytes, wrappedFixed256,
                                 [&](const uint32_t* v, const uint32_t* s, uint8_t* dst, int n) {
                                   settings.textureLoop(v[0], v[1], s[0], s[1], map, pixels32(dst), n, r8,
                                                        settings.target);
                                 });
}

void Texture8SpanFiller::fill(SpanRecord& span, const DrawSettings&) {
  const uint8_t* map = span.style->map8;
  perspectiveBlocks<kAttributes>(span, kPixelBytes, wrappedFixed256,
                                 [&](const uint32_t* v, const uint32_t* s, uint8_t* dst, int n) {
                                   texture8Span(v[0], v[1], s[0], s[1], map, dst, n);
                                 });
}

void TextureBlendSpanFiller::fill(SpanRecord& span, const DrawSettings&) {
  const uint32_t* map = span.style->map32;
  const uint8_t* lut = span.style->lut8;
  perspectiveBlocks<kAttributes>(span, kPixelBytes, wrappedFixed256,
                                 [&](const uint32_t* v, const uint32_t* s, uint8_t* dst, int n) {
                                   textureLutSpan(v[0], v[1], s[0], s[1], map, pixels32(dst), n, lut);
                                 });
}

void TextureAnysizeSpanFiller::fill(SpanRecord& span, const DrawSettings& settings) {
  const DrawStyle& style = *span.style;
  const int r8 = r8Of(span);
  perspectiveBlocks<kAttributes>(
      span, kPixelBytes, fixedWord, [&](const uint32_t* v, const uint32_t* s, uint8_t* dst, int n) {
        settings.anysizeLoop(static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(s[0]),
                             static_cast<int32_t>(s[1]), style.map32, style.mapWidth, style.mapHeight,
                             pixels32(dst), n, r8);
      });
}

void DualTextureSpanFiller::fill(SpanRecord& span, const DrawSettings&) {
  const DrawStyle& style = *span.style;
  perspectiveBlocks<kAttributes>(span, kPixelBytes, wrappedFixed256,
                                 [&](const uint32_t* v, const uint32_t* s, uint8_t* dst, int n) {
                                   dualTextureSpan(v[0], v[1], v[2], v[3], s[0], s[1], s[2], s[3], style.map8,
                                                   style.back8, style.lut32, pixels32(dst), n);
                                 });
}

void TextureGouraudSpanFiller::fill(SpanRecord& span, const DrawSettings&) {
  const DrawStyle& style = *span.style;
  // a0, a1 are the map coordinates, a2 the intensity in 16.16 (its integer
  // part is the table row, held to 0..255); a3 is not read.
  perspectiveBlocks<0b0111, kAttrIntensity>(
      span, kPixelBytes, wrappedFixed256, [&](const uint32_t* v, const uint32_t* s, uint8_t* dst, int n) {
        textureGouraudHeld(v, s, style, pixels32(dst), n);
      });
}

void GouraudSpanFiller::fill(SpanRecord& span, const DrawSettings& settings) {
  const int r8 = r8Of(span);
  gouraudRun<0b0111>(span, [&](const uint32_t* v, const uint32_t* s, int offset, int count) {
    settings.gouraudLoop(v[0], v[1], v[2], s[0], s[1], s[2], pixels32(span.destination) + offset, count, r8);
  });
}

void Gouraud8SpanFiller::fill(SpanRecord& span, const DrawSettings&) {
  gouraudRun<kAttributes>(span, [&](const uint32_t* v, const uint32_t* s, int offset, int count) {
    gouraud8Span(v[2], s[2], static_cast<uint8_t*>(span.destination) + offset, count);
  });
}

void FlatSpanFiller::fill(SpanRecord& span, const DrawSettings&) {
  uint32_t* dst = pixels32(span.destination);
  const int r8 = r8Of(span);
  const size_t bytes = static_cast<size_t>(span.count) * 4;
  if (span.style->style == MaterialStyle::flatColor32bpp) {
    if (r8 == kRenderCopy)
      fillSpan(dst, span.colour, span.count);
    else
      opColorSpan(dst, span.colour, span.count, r8);
    return;
  }
  const auto* pattern = static_cast<const uint32_t*>(span.pattern);
  switch (r8) {
    case kRenderCopy: copyBytes(dst, pattern, bytes); break;
    case 33:
    case 35: addBytesSaturated(dst, pattern, bytes); break;
    case 34: subtractBytesSaturated(dst, pattern, bytes); break;
    default: opSpan(dst, pattern, span.count, r8); break;
  }
}

void Flat8SpanFiller::fill(SpanRecord& span, const DrawSettings&) {
  if (span.style->style == MaterialStyle::flatColor8bpp)
    std::memset(span.destination, static_cast<int>(span.colour & 0xFF), static_cast<size_t>(span.count));
  else
    copyBytes(span.destination, span.pattern, static_cast<size_t>(span.count));
}
