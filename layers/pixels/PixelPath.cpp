/*
 * Sets the process-wide state that the header's inline path checks read, and words the message
 * naming absent AVX-512 parts.
 */
#include "layers/pixels/PixelPath.h"

#include <utility>

void setPixelPath(PixelPath path) { pixelpath::current = path; }
void resetPixelPathForTests() {
  pixelpath::current = PixelPath::Fast;
}
void limitFastPathsToAvx2() { pixelpath::fastPathTakesAvx512 = false; }

std::string missingAvx512Text(pixelpath::Avx512Use use, const pixelpath::Avx512Parts& has) {
  const bool vbmiNeeded = use == pixelpath::Avx512Use::Every;
  // For the blends VBMI counts as present, so it is never listed.
  const std::pair<bool, const char*> parts[] = {{has.f, "F"},   {has.bw, "BW"}, {has.dq, "DQ"},
                                                {has.vl, "VL"}, {has.vbmi || !vbmiNeeded, "VBMI"}};
  std::string missing[5];
  int count = 0;
  for (const auto& [present, name] : parts)
    if (!present) missing[count++] = name;
  if (count == 0) return {};
  std::string text = "the processor has no AVX-512 " + missing[0];
  // With F, BW and VBMI missing, this yields "F, BW or VBMI"; a single part gets no joiner.
  for (int i = 1; i < count; ++i) text += (i + 1 == count ? " or " : ", ") + missing[i];
  return text;
}
