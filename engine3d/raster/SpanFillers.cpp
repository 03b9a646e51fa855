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

// wrappedFixed256, inlined where the fillers convert: inside the int range
// the processor's 32-bit rounding gives the same nearest integer.
struct Wrapped256 {
  uint32_t operator()(float value) const {
#if defined(__x86_64__)
    if (std::fabs(value) < 2147483520.0f)
      return static_cast<uint32_t>(_mm_cvtss_si32(_mm_set_ss(value))) & 0xFFFFFFu;
#endif
    return wrappedFar(value);
  }
};

// Any-size coordinates and gouraud values: saturating.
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
// of 16 and once for the rest.
template <unsigned kAttributes, class Convert, class Loop>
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
      values[n] = convert(value[n]);
      steps[n] = convert(s);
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

// The same blocks gathered into runs of up to SpanBlocks::kMaxBlocks blocks,
// each handed to run(blocks, destination, pixels) whole.
template <unsigned kAttributes, class Convert, class Run>
void wholeSpan(const SpanRecord& span, int pixelBytes, Convert convert, Run run) {
  constexpr int kUsed = __builtin_popcount(kAttributes);
  SpanBlocks blocks;
  int held = 0, pixels = 0;
  uint8_t* first = nullptr;
  perspectiveBlocks<kAttributes>(span, pixelBytes, convert,
                                 [&](const uint32_t* v, const uint32_t* s, uint8_t* dst, int n) {
                                   if (held == 0) first = dst;
                                   for (int k = 0; k < kUsed; ++k) {
                                     blocks.start[held][k] = v[k];
                                     blocks.step[held][k] = s[k];
                                   }
                                   ++held;
                                   pixels += n;
                                   if (held == SpanBlocks::kMaxBlocks) {
                                     run(blocks, first, pixels);
                                     held = pixels = 0;
                                   }
                                 });
  if (held > 0) run(blocks, first, pixels);
}

// The gouraud fillers' one call: values exact at the first pixel and at the
// pixel just after the span.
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
  loop(values, steps);
}

uint32_t* pixels32(void* p) { return static_cast<uint32_t*>(p); }

// The whole-span twins of the texture fillers, each one loop with the block
// set-up inlined.
__attribute__((flatten)) void textureWhole(SpanRecord& span, const DrawSettings& settings) {
  const uint32_t* map = span.style->map32;
  const int r8 = r8Of(span);
  const TextureBlocksLoop loop = span.textureBlocks;
  wholeSpan<kAttrUV>(span, 4, Wrapped256{}, [&](const SpanBlocks& blocks, uint8_t* dst, int n) {
    loop(blocks, map, pixels32(dst), n, r8, settings.target);
  });
}

__attribute__((flatten)) void texture8Whole(SpanRecord& span, const DrawSettings&) {
  const uint8_t* map = span.style->map8;
  wholeSpan<kAttrUV>(span, 1, Wrapped256{},
                     [&](const SpanBlocks& blocks, uint8_t* dst, int n) { texture8Blocks(blocks, map, dst, n); });
}

__attribute__((flatten)) void textureBlendWhole(SpanRecord& span, const DrawSettings&) {
  const uint32_t* map = span.style->map32;
  const uint8_t* lut = span.style->lut8;
  wholeSpan<kAttrUV>(span, 4, Wrapped256{}, [&](const SpanBlocks& blocks, uint8_t* dst, int n) {
    textureLutBlocks(blocks, map, pixels32(dst), n, lut);
  });
}

__attribute__((flatten)) void dualTextureWhole(SpanRecord& span, const DrawSettings&) {
  const DrawStyle& style = *span.style;
  wholeSpan<kAttrAll>(span, 4, Wrapped256{}, [&](const SpanBlocks& blocks, uint8_t* dst, int n) {
    dualTextureBlocks(blocks, style.map8, style.back8, style.lut32, pixels32(dst), n);
  });
}

__attribute__((flatten)) void textureGouraudWhole(SpanRecord& span, const DrawSettings&) {
  const DrawStyle& style = *span.style;
  wholeSpan<0b0111>(span, 4, Wrapped256{}, [&](const SpanBlocks& blocks, uint8_t* dst, int n) {
    textureGouraudBlocks(blocks, style.map8, style.lut32, pixels32(dst), n);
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

// gouraud32bpp with render 32: short spans stored here, longer ones through
// gouraudCopySpan.
void gouraudCopyFill(SpanRecord& span, const DrawSettings&) {
  gouraudRun<0b0111>(span, [&](const uint32_t* v, const uint32_t* s) {
    uint32_t* dst = pixels32(span.destination);
    if (span.count > 8) return gouraudCopySpan(v[0], v[1], v[2], s[0], s[1], s[2], dst, span.count, kRenderCopy);
    uint32_t r = v[0], g = v[1], b = v[2];
    for (int i = 0; i < span.count; ++i, r += s[0], g += s[1], b += s[2]) dst[i] = gouraudColour(r, g, b);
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
  // part is the table row); a3 is not read.
  perspectiveBlocks<0b0111>(span, kPixelBytes, wrappedFixed256,
                            [&](const uint32_t* v, const uint32_t* s, uint8_t* dst, int n) {
                              textureGouraudSpan(v[0], v[1], v[2], s[0], s[1], s[2], style.map8, style.lut32,
                                                 pixels32(dst), n);
                            });
}

void GouraudSpanFiller::fill(SpanRecord& span, const DrawSettings& settings) {
  const int r8 = r8Of(span);
  gouraudRun<0b0111>(span, [&](const uint32_t* v, const uint32_t* s) {
    settings.gouraudLoop(v[0], v[1], v[2], s[0], s[1], s[2], pixels32(span.destination), span.count, r8);
  });
}

void Gouraud8SpanFiller::fill(SpanRecord& span, const DrawSettings&) {
  gouraudRun<kAttributes>(span, [&](const uint32_t* v, const uint32_t* s) {
    gouraud8Span(v[2], s[2], static_cast<uint8_t*>(span.destination), span.count);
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
