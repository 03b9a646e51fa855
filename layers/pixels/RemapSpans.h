#pragma once
// The per-frame loops that read offsets tables: every target pixel i takes
// its colour from the place that entry i of the table names, and the loop of
// the offsets-table animator that moves such a table.
//
// Texel form (256 x 256 maps of 65,536 texels): the index of entry e under
// the displacement word w is (e + w) mod 65,536: the word is added to the low
// 16 bits as one 16-bit number, so a carry out of the column byte moves one
// row down and the map wraps as one run of texels. The index is masked to 16
// bits, so no entry, whatever its high half, reads outside the map (the
// tables the generators write have a high half of 0, which the mask leaves
// as it is).
//
// Linear form (a source of `sourceCount` pixels): an absolute entry is the
// source index, a relative one the index minus i. An entry that leads
// outside the source leaves the target pixel as it was.
//
// Counts are the caller's: every buffer must hold `count` elements (the
// maps and the colour table 65,536). A count of 0 or below does nothing.
// The displaced texel loops (32-bit, 8-bit, lit and shaded tunnels), the
// linear loops and the window loops have a plain reference and a fast path,
// chosen once per call by the pixel path: texel indices made four at a time
// ahead of sixteen plain loads; blocks of linear entries checked at once,
// then fetched by plain loads without a test per pixel (AVX2, sixteen a
// block, eight loads into a register; SSE2, eight, copied); SSE2 and AVX2
// 16-bit adds for the windows. None gathers: vpgatherdd measured slower
// than plain loads on Skylake's and AMD's cores and level at best on the
// others. A target that overlaps one of the inputs always takes the
// reference, whose in-place result is the defined one. The translated loops
// are one plain loop on every path.
#include <cstdint>

// target[i] = texture[(offsets[i] + word) mod 65536].
void remapSpan32(uint32_t* target, const uint32_t* texture, const uint32_t* offsets, uint32_t word, int count);
// The same with 8-bit texels.
void remapSpan8(uint8_t* target, const uint8_t* texture, const uint32_t* offsets, uint32_t word, int count);
// target[i] = table[light[i] * 256 + texture[(offsets[i] + word) mod 65536]].
void remapLightedSpan(uint32_t* target, const uint8_t* texture, const uint32_t* offsets, const uint8_t* light,
                      const uint32_t* table, uint32_t word, int count);

// target[i] = table[65535] when shades[i] >= 256, else
// table[shades[i] * 256 + texture[(offsets[i] + displacement) mod 65536]].
void remapShadedSpan(uint32_t* target, const uint8_t* texture, const uint32_t* offsets, const uint16_t* shades,
                     const uint32_t* table, uint16_t displacement, int count);
// Texel indices through a byte table: e = offsets[i]; the 32-bit loop takes
// texture[translate[256 + byte 1 of e] * 256 + translate[byte 0 of e]]
// (translate holds 512 bytes), the 8-bit one texture[(e & 0xFF00) +
// translate[byte 0 of e]] (256 bytes). The high half of e takes no part, as
// in the loops above.
void remapTranslatedSpan32(uint32_t* target, const uint32_t* texture, const uint32_t* offsets,
                           const uint8_t* translate, int count);
void remapTranslatedSpan8(uint8_t* target, const uint8_t* texture, const uint32_t* offsets, const uint8_t* translate,
                          int count);

// target[i] = source[offsets[i]] where 0 <= offsets[i] < sourceCount.
void remapAbsoluteSpan(uint32_t* target, const uint32_t* source, const uint32_t* offsets, int count, int sourceCount);
// target[i] = source[base + offsets[i]] (the entries signed) where that
// index lies in the source: the absolute loop moved by a fixed base.
void remapShiftedSpan(uint32_t* target, const uint32_t* source, const uint32_t* offsets, int base, int count,
                      int sourceCount);
// target[i] = source[i + offsets[i]] where that index lies in the source.
void remapRelativeSpan(uint32_t* target, const uint32_t* source, const uint32_t* offsets, int count, int sourceCount);

// The window of the offsets-table animator: `rows` rows of `width` entries,
// source row r at source + r * sourcePitch, destination rows packed. copy:
// destination = the source entry with its low 16 bits displaced by `word`
// (mod 65,536) and its high 16 bits kept. add: the destination's low 16 bits
// gain the displaced low 16 bits of the source (mod 65,536), its high 16 bits
// stay and the source's are not used. The caller keeps the window inside both
// tables.
void copyOffsetsDisplaced(uint32_t* destination, const uint32_t* source, uint32_t word, int sourcePitch, int width,
                          int rows);
void addOffsetsDisplaced(uint32_t* destination, const uint32_t* source, uint32_t word, int sourcePitch, int width,
                         int rows);

// Offsets tables of 16-bit units: `rows` rows of `width` units (a multiple of
// 4; the units past the last whole four of a row are not touched), source
// rows srcPitch units apart, destination rows packed. copy: the units as
// they are; add: the destination gains the source as 32-bit words, two
// units at a time (in memory order, so a carry out of the first unit of a
// pair passes into the second). Nothing happens for a width below 4 or no rows.
void copyOffsetRows(uint16_t* destination, const uint16_t* source, int srcPitch, int width, int rows);
void addOffsetRows(uint16_t* destination, const uint16_t* source, int srcPitch, int width, int rows);
