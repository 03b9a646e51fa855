#include "layers/pixels/Blits.h"

#include <cstddef>

#include "layers/pixels/AlphaRuns.h"
#include "layers/pixels/OpRuns.h"
#include "layers/pixels/RenderOps.h"

using namespace opruns;

namespace {
// Each row of the block through the operation's run loop, kKeyed leaving the
// pixels whose source word is 0.
template <bool kKeyed>
void blitRowsOp(uint32_t* dst, const uint32_t* src, int w, int h, int srcPitch, int dstPitch, int render) {
  if (w < 1 || h < 1 || !isRenderOp(render)) return;
  RunFn<kKeyed, PixelSource> run = runFor<kKeyed, PixelSource>(render);
  for (ptrdiff_t row = 0; row < h; ++row) run(dst + row * dstPitch, w, PixelSource{src + row * srcPitch});
}
}  // namespace

void blitKeyOp(uint32_t* dst, const uint32_t* src, int w, int h, int srcPitch, int dstPitch, int render) {
  blitRowsOp<true>(dst, src, w, h, srcPitch, dstPitch, render);
}

void blitOp(uint32_t* dst, const uint32_t* src, int w, int h, int srcPitch, int dstPitch, int render) {
  blitRowsOp<false>(dst, src, w, h, srcPitch, dstPitch, render);
}

namespace {
// levelAt(rowOffset, x): the render value of the pixel at x of the source row at rowOffset.
template <class LevelAt>
void blitLevels(uint32_t* dst, const uint32_t* src, int w, int h, int srcPitch, int dstPitch, LevelAt levelAt) {
  for (ptrdiff_t row = 0; row < h; ++row) {
    uint32_t* out = dst + row * dstPitch;
    const ptrdiff_t rowOffset = row * srcPitch;
    for (int x = 0; x < w; ++x)
      if (RenderOp op = renderOpFor(levelAt(rowOffset, x))) out[x] = op(src[rowOffset + x], out[x]);
  }
}
}  // namespace

void blitLevelmap(uint32_t* dst, const uint32_t* src, const uint8_t* map, int w, int h, int srcPitch, int dstPitch) {
  blitLevels(dst, src, w, h, srcPitch, dstPitch, [map](ptrdiff_t rowOffset, int x) { return map[rowOffset + x]; });
}

void blitLevelAlpha(uint32_t* dst, const uint32_t* src, int w, int h, int srcPitch, int dstPitch) {
  blitLevels(dst, src, w, h, srcPitch, dstPitch,
             [src](ptrdiff_t rowOffset, int x) { return static_cast<int>(src[rowOffset + x] >> 24); });
}

namespace {
constexpr int64_t kMaxScaledSourceWidth = 65535;

// floor(position / 65536) of the sample of output index i.
int64_t sampleIndex(int32_t start, int32_t step, int i) {
  return (static_cast<int64_t>(start) + static_cast<int64_t>(step) * i) >> 16;
}

bool inside(int64_t first, int64_t last, int size) { return first >= 0 && last >= 0 && first < size && last < size; }

// The row walk of the scaled blits, as the player has always stepped it: the
// row pointer starts at row yStart >> 16 with the fraction in the low 16
// bits; after each output row the low 16 bits of yStep go into the fraction
// and the row advances by yStep >> 16, plus one when the fraction carried.
// rowFn(dstRow, srcRowOffset) draws one output row; srcRowOffset counts in
// elements from the source's first pixel.
template <class RowFn>
void forEachScaledRow(uint32_t* dst, const ScaledBlit& blit, RowFn rowFn) {
  int64_t row = blit.yStart >> 16;
  uint32_t fraction = static_cast<uint32_t>(blit.yStart) & 0xFFFF;
  const int64_t rowStep = blit.yStep >> 16;
  const uint32_t fractionStep = static_cast<uint32_t>(blit.yStep) & 0xFFFF;
  for (int j = 0; j < blit.h; ++j) {
    rowFn(dst + static_cast<ptrdiff_t>(j) * blit.dstPitch, row * blit.srcPitch);
    fraction += fractionStep;
    row += rowStep + (fraction >> 16);
    fraction &= 0xFFFF;
  }
}

// The column walk of the reference path, in the same steps as the rows.
template <class PixelFn>
void forEachScaledColumn(const ScaledBlit& blit, PixelFn pixelFn) {
  int64_t column = blit.xStart >> 16;
  uint32_t fraction = static_cast<uint32_t>(blit.xStart) & 0xFFFF;
  const int64_t columnStep = blit.xStep >> 16;
  const uint32_t fractionStep = static_cast<uint32_t>(blit.xStep) & 0xFFFF;
  for (int i = 0; i < blit.w; ++i) {
    pixelFn(i, column);
    fraction += fractionStep;
    column += columnStep + (fraction >> 16);
    fraction &= 0xFFFF;
  }
}

template <bool keyed>
void scaledBlitWithOp(uint32_t* dst, const uint32_t* src, const ScaledBlit& blit, int render) {
  if (!isRenderOp(render) || !scaledBlitInsideSource(blit)) return;
  if (referencePixelPath()) {
    RenderOp op = renderOpTable[render];
    forEachScaledRow(dst, blit, [&](uint32_t* out, int64_t rowOffset) {
      forEachScaledColumn(blit, [&](int i, int64_t column) {
        uint32_t s = src[rowOffset + column];
        if (!keyed || s != 0) out[i] = op(s, out[i]);
      });
    });
    return;
  }
  RunFn<keyed, ScaledRowSource> run = runFor<keyed, ScaledRowSource>(render);
  const uint32_t xStart = static_cast<uint32_t>(blit.xStart);  // not negative: checked above
  const uint32_t xStep = static_cast<uint32_t>(blit.xStep);
  forEachScaledRow(dst, blit, [&](uint32_t* out, int64_t rowOffset) {
    run(out, blit.w, ScaledRowSource{src + rowOffset, xStart, xStep});
  });
}

// alphaAt(s, offset): the alpha of sample s, read at `offset` from the
// source's first pixel, for the reference; rowAlphas(samples, rowOffset): the
// Alphas of one row's samples, for the fast path.
template <class AlphaAt, class RowAlphas>
void scaledBlitWithAlpha(uint32_t* dst, const uint32_t* src, const ScaledBlit& blit, AlphaAt alphaAt,
                         RowAlphas rowAlphas) {
  if (!scaledBlitInsideSource(blit)) return;
  if (referencePixelPath()) {
    forEachScaledRow(dst, blit, [&](uint32_t* out, int64_t rowOffset) {
      forEachScaledColumn(blit, [&](int i, int64_t column) {
        uint32_t s = src[rowOffset + column];
        out[i] = alphaOpTable[alphaAt(s, rowOffset + column)](s, out[i]);
      });
    });
    return;
  }
  const uint32_t xStart = static_cast<uint32_t>(blit.xStart);  // not negative: checked above
  const uint32_t xStep = static_cast<uint32_t>(blit.xStep);
  forEachScaledRow(dst, blit, [&](uint32_t* out, int64_t rowOffset) {
    const alpharuns::ScaledSamples<uint32_t> samples{src + rowOffset, xStart, xStep};
    alpharuns::alphaRunFast(out, blit.w, samples, rowAlphas(samples, rowOffset));
  });
}
}  // namespace

bool scaledBlitInsideSource(const ScaledBlit& blit) {
  if (blit.w < 1 || blit.h < 1 || blit.srcWidth > kMaxScaledSourceWidth) return false;
  return inside(sampleIndex(blit.xStart, blit.xStep, 0), sampleIndex(blit.xStart, blit.xStep, blit.w - 1),
                blit.srcWidth) &&
         inside(sampleIndex(blit.yStart, blit.yStep, 0), sampleIndex(blit.yStart, blit.yStep, blit.h - 1),
                blit.srcHeight);
}

void scaledBlitOp(uint32_t* dst, const uint32_t* src, const ScaledBlit& blit, int render) {
  scaledBlitWithOp<false>(dst, src, blit, render);
}

void scaledBlitKeyOp(uint32_t* dst, const uint32_t* src, const ScaledBlit& blit, int render) {
  scaledBlitWithOp<true>(dst, src, blit, render);
}

void scaledBlitAlphamap(uint32_t* dst, const uint32_t* src, const uint8_t* map, const ScaledBlit& blit) {
  // The map has the source's size and pitch: its samples sit where the pixels' do.
  scaledBlitWithAlpha(
      dst, src, blit, [map](uint32_t, int64_t offset) { return map[offset]; },
      [map](alpharuns::ScaledSamples<uint32_t> samples, int64_t rowOffset) {
        return alpharuns::ScaledSamples<uint8_t>{map + rowOffset, samples.x, samples.step};
      });
}

void scaledBlitAlpha(uint32_t* dst, const uint32_t* src, const ScaledBlit& blit) {
  scaledBlitWithAlpha(
      dst, src, blit, [](uint32_t s, int64_t) { return s >> 24; },
      [](alpharuns::ScaledSamples<uint32_t> samples, int64_t) {
        return alpharuns::SourceAlphas<alpharuns::ScaledSamples<uint32_t>>{samples};
      });
}
