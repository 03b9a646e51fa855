#pragma once
// The kernels that fill a 256 x 256 colour table (65,536 entries 0x00RRGGBB,
// entry (row s, column i) at s * 256 + i) from palettes and colours; the
// lookup-table builder effects call them once per run. Each channel is an
// accumulator in single precision, truncated, of which the low 8 bits are
// stored; alpha 0.
#include <cstdint>

#include "layers/surfaces/Color32.h"

// Column i: rows 0 to 127 from `begin` toward palette[i] (step (P - A) / 128),
// rows 128 to 255 on from there toward `end` (step (B - P) / 128).
void fillShadingLut(uint32_t* table, const Color32* palette, Color32 begin, Color32 end);
// Entry (s, i): per channel the low 8 bits of first[s] * second[i].
void fillShadingLutPalette(uint32_t* table, const Color32* first, const Color32* second);
// Column i: rows 0 to 255 from first[i] toward second[i] (step (Q - P) / 256).
void fillAlphaLut(uint32_t* table, const Color32* first, const Color32* second);
