/*
 * Pairs kinds of source with ways of combining them into a run. The operation spans wrap their
 * arguments in a small source object for runOp, and most alpha spans give alphaRun a source plus a
 * supplier of alphas. The plots, the lists and two of the alpha spans work pixel by pixel here and
 * call table entries directly. Lookup spans without a render value forward to their operation
 * forms with the copy operation.
 */
#include "layers/pixels/RenderSpans.h"

#include "layers/pixels/AlphaRuns.h"
#include "layers/pixels/OpRuns.h"
#include "layers/pixels/RenderOpFormulas.h"
#include "layers/pixels/RenderOps.h"

using namespace alpharuns;
using namespace opruns;

void opSpan(uint32_t* dst, const uint32_t* src, int count, int render) { runOp(dst, count, render, PixelSource{src}); }

void opColorSpan(uint32_t* dst, uint32_t color, int count, int render) {
  runOp(dst, count, render, ColorSource{color});
}

void opPaletteSpan(uint32_t* dst, const uint8_t* src, const Color32* palette, int count, int render) {
  runOp(dst, count, render, PaletteSource{src, palette});
}

void plotOp(uint32_t* dst, uint32_t color, int render) {
  // For a null operation the pixel is neither read nor written.
  if (RenderOp op = renderOpFor(render)) *dst = op(color, *dst);
}

void plotListOp(const PlotPair* list, int count, int render) {
  // Looked up once for the whole list. A pixel listed twice is combined twice, the second time
  // with the first result as its destination.
  RenderOp op = renderOpFor(render);
  if (!op) return;
  for (int i = 0; i < count; ++i) *list[i].pixel = op(list[i].color, *list[i].pixel);
}


void alphaSpan(uint32_t* dst, const uint32_t* src, int count) {
  // The same source words supply both the colours and the alphas.
  alphaRun(dst, count, SpanPixels{src}, SourceAlphas<SpanPixels>{{src}});
}

void alphamapSpan(uint32_t* dst, const uint32_t* src, int count, const uint8_t* map) {
  alphaRun(dst, count, SpanPixels{src}, MapAlphas{map});
}

void colorAlphamapSpan(uint32_t* dst, uint32_t color, int count, const uint8_t* map) {
  alphaRun(dst, count, SpanColor{color}, MapAlphas{map});
}

void remappedAlphamapSpan(uint32_t* dst, const uint32_t* src, int count, const uint8_t* map, const uint8_t* remap) {
  alphaRun(dst, count, SpanPixels{src}, RemappedAlphas{map, remap});
}

void colorRemappedAlphamapSpan(uint32_t* dst, uint32_t color, int count, const uint8_t* map, const uint8_t* remap) {
  alphaRun(dst, count, SpanColor{color}, RemappedAlphas{map, remap});
}

void premultipliedAlphaSpan(uint32_t* dst, const uint32_t* src, int count) {
  // The skip matters for words such as 0x00102030: their alpha is 0, yet the addition would still
  // put their colour bytes into the pixel. At alpha 255 the chosen level copies the 0, so the sum
  // is the source word itself.
  for (int i = 0; i < count; ++i)
    if (const uint32_t alpha = src[i] >> 24) dst[i] = alphaOpTable[alpha](0, dst[i]) + src[i];
}

void alphaListOp(const AlphaPair* list, int count, uint32_t color) {
  // The alpha is a byte and the table has 256 filled entries, so neither a range check nor a null
  // check is needed.
  for (int i = 0; i < count; ++i) *list[i].pixel = alphaOpTable[list[i].alpha](color, *list[i].pixel);
}

void lutSpan(uint32_t* dst, const uint32_t* src, const uint8_t* table, int count) {
  // With the copy operation the lookup result is stored as it is; the old pixel matters only as
  // the row index into the table.
  lutOpSpan(dst, src, table, count, kRenderCopy);
}

void lutColorSpan(uint32_t* dst, uint32_t color, const uint8_t* table, int count) {
  lutColorOpSpan(dst, color, table, count, kRenderCopy);
}

void lutPaletteSpan(uint32_t* dst, const uint8_t* src, const Color32* palette, const uint8_t* table, int count) {
  lutPaletteOpSpan(dst, src, palette, table, count, kRenderCopy);
}

void lutOpSpan(uint32_t* dst, const uint32_t* src, const uint8_t* table, int count, int render) {
  runOp(dst, count, render, LookupSource<PixelSource>{{src}, table});
}

void lutColorOpSpan(uint32_t* dst, uint32_t color, const uint8_t* table, int count, int render) {
  runOp(dst, count, render, LookupSource<ColorSource>{{color}, table});
}

void lutPaletteOpSpan(uint32_t* dst, const uint8_t* src, const Color32* palette, const uint8_t* table, int count,
                      int render) {
  runOp(dst, count, render, LookupSource<PaletteSource>{{src, palette}, table});
}

void plotLutOp(uint32_t* dst, uint32_t color, const uint8_t* table, int render) {
  // The old pixel is used twice, to select the table rows and as the operation's destination; both
  // reads come before the store.
  if (RenderOp op = renderOpFor(render)) *dst = op(lookupChannels(*dst, color, table), *dst);
}

void lutAlphaSpan(uint32_t* dst, const uint32_t* src, const uint8_t* table, int count) {
  // The source alpha selects the level, while the lookup still runs for alpha 0, where the level
  // then keeps the old pixel.
  for (int i = 0; i < count; ++i) dst[i] = alphaOpTable[src[i] >> 24](lookupChannels(dst[i], src[i], table), dst[i]);
}

void alphaListLutOp(const AlphaPair* list, int count, uint32_t color, const uint8_t* table) {
  for (int i = 0; i < count; ++i) {
    uint32_t& pixel = *list[i].pixel;
    pixel = alphaOpTable[list[i].alpha](lookupChannels(pixel, color, table), pixel);
  }
}

void combineLut8(uint32_t* dst, const uint8_t* src1, const uint8_t* src2, const uint32_t* table, int count) {
  // The first source is the low byte of the index and the second the high byte: 0x34 and 0x12 read
  // entry 0x1234, and the largest index is 65535.
  for (int i = 0; i < count; ++i) dst[i] = table[src1[i] | (static_cast<uint32_t>(src2[i]) << 8)];
}
