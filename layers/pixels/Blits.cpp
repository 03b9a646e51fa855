#include "layers/pixels/Blits.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// Scaled copies (render 32). Every row takes its samples from the same
// columns, so the columns are worked out once per call, in pieces of
// kCopyPiece output columns; an output row whose source row is the one of
// the row above is a copy of that output row (a plain copy puts nothing of
// the old destination into a row, so the two rows are equal).
constexpr int kCopyPiece = 1024;

struct CopyColumns {
  int32_t column[kCopyPiece];              // source column of each output column of the piece
  int32_t blockBase[kCopyPiece / 8];       // AVX2: where each block of eight reads eight source pixels
  alignas(32) int32_t lane[kCopyPiece];    // AVX2: each sample's place among them
};

// The blocks of eight may read eight neighbouring source pixels and pick
// their samples among them: steps of at most one pixel keep a block's
// samples within eight columns, and a source of eight columns or more holds
// eight pixels from the block's base (moved left at the row's end).
bool copiesInBlocks(const ScaledBlit& blit) {
  return avx2PixelPath() && blit.xStep >= -0x10000 && blit.xStep <= 0x10000 && blit.srcWidth >= 8;
}

void layOutColumns(CopyColumns& columns, const ScaledBlit& blit, int first, int n, bool blocks) {
  for (int i = 0; i < n; ++i) columns.column[i] = static_cast<int32_t>(sampleIndex(blit.xStart, blit.xStep, first + i));
  if (!blocks) return;
  for (int b = 0; b + 8 <= n; b += 8) {
    const int32_t low = std::min(columns.column[b], columns.column[b + 7]);
    const int32_t base = std::min(low, blit.srcWidth - 8);
    columns.blockBase[b / 8] = base;
    for (int k = 0; k < 8; ++k) columns.lane[b + k] = columns.column[b + k] - base;
  }
}

// One output row of the piece from one source row, sample by sample.
void copySamples(uint32_t* out, const uint32_t* row, const int32_t* column, int from, int n) {
  for (int i = from; i < n; ++i) out[i] = row[column[i]];
}

#if defined(__x86_64__)
// The same eight at a time: one load of the block's source pixels and one
// permutation (no gather, which is slow on several processors); the samples
// past the last whole block one by one.
__attribute__((target("avx2"))) void copySampleBlocks(uint32_t* out, const uint32_t* row, const CopyColumns& columns,
                                                      int n) {
  int b = 0;
  for (; b + 8 <= n; b += 8) {
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + columns.blockBase[b / 8]));
    const __m256i lanes = _mm256_load_si256(reinterpret_cast<const __m256i*>(columns.lane + b));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + b), _mm256_permutevar8x32_epi32(pixels, lanes));
  }
  copySamples(out, row, columns.column, b, n);
}
#endif

// The scaled copy when the destination block meets neither the source rows
// it reads nor itself (rows at least w apart, source rows in order); false,
// with nothing drawn, otherwise.
bool scaledCopy(uint32_t* dst, const uint32_t* src, const ScaledBlit& blit) {
  if (blit.dstPitch < blit.w || blit.srcPitch < 0) return false;
  const int64_t firstRow = sampleIndex(blit.yStart, blit.yStep, 0);
  const int64_t lastRow = sampleIndex(blit.yStart, blit.yStep, blit.h - 1);
  const int64_t lowRow = std::min(firstRow, lastRow), highRow = std::max(firstRow, lastRow);
  const size_t sourceBytes = static_cast<size_t>((highRow - lowRow) * blit.srcPitch + blit.srcWidth) * 4;
  const size_t destinationBytes = (static_cast<size_t>(blit.h - 1) * blit.dstPitch + blit.w) * 4;
  if (rangesMeet(src + lowRow * blit.srcPitch, sourceBytes, dst, destinationBytes)) return false;
  const bool blocks = copiesInBlocks(blit);
  CopyColumns columns;
  for (int first = 0; first < blit.w; first += kCopyPiece) {
    const int n = std::min(kCopyPiece, blit.w - first);
    layOutColumns(columns, blit, first, n, blocks);
    int64_t previous = -1;
    forEachScaledRow(dst + first, blit, [&](uint32_t* out, int64_t rowOffset) {
      if (rowOffset == previous) {
        std::memcpy(out, out - blit.dstPitch, static_cast<size_t>(n) * 4);
        return;
      }
      previous = rowOffset;
      const uint32_t* row = src + rowOffset;
#if defined(__x86_64__)
      if (blocks) return copySampleBlocks(out, row, columns, n);
#endif
      copySamples(out, row, columns.column, 0, n);
    });
  }
  return true;
}

template <bool keyed>
void scaledBlitWithOp(uint32_t* dst, const uint32_t* src, const ScaledBlit& blit, int render) {
  if (!isRenderOp(render) || !scaledBlitInsideSource(blit)) return;
  if (!keyed && render == kRenderCopy && !referencePixelPath() && scaledCopy(dst, src, blit)) return;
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
