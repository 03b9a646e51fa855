#pragma once
// The colour table of 8-bit images: 256 Color32 entries (1024 bytes), entry i
// at byte 4 * i. The alpha byte of an entry travels with its colour: the plain
// palette draws copy it into the destination. The image readers leave it 0.
//
// The table operations work on any array of Color32 entries (colour ramps and
// shade tables as well as palettes): `table` is the destination, indices count
// from each array's start. A count of 0 or below changes nothing. Entries that
// would fall outside the destination or a source are skipped, so no caller's
// index can reach outside an array. Entries are handled one by one in
// ascending order, so a source may be the destination itself (a copy within
// one table reads entries already written, as a forward loop does).
//
// Channel arithmetic is single-precision float, truncated toward zero; the low
// byte of the result is stored (a factor outside 0..1 gives values outside
// 0..255 of which the low byte is kept).
#include <span>

#include "layers/surfaces/Color32.h"

class Palette {
 public:
  static constexpr int kEntryCount = 256;

  Color32 entries[kEntryCount];

  // table[first + i] = source[sourceFirst + i], whole entries with alpha.
  static void copy(std::span<Color32> table, int first, int count, std::span<const Color32> source,
                   int sourceFirst = 0);
  // Entry j of first .. first + count - 1: each colour channel s of source[j]
  // brought toward the channel k of colour: (k - s) * factor + s; alpha 0.
  static void fadeToColor(std::span<Color32> table, std::span<const Color32> source, int first, int count,
                          Color32 colour, float factor);
  // table[first + i] per colour channel A + (B - A) * weight, A and B the
  // channels of a[firstA + i] and b[firstB + i]; alpha 0.
  static void blend(std::span<Color32> table, std::span<const Color32> a, std::span<const Color32> b, int first,
                    int firstA, int firstB, int count, float weight);
  // count entries from colourA toward colourB: per channel v starts at A,
  // step (B - A) / count; each entry takes trunc(v), then v += step (rounded
  // to float). The last entry is one step short of B. Alpha bytes kept.
  static void gradient(std::span<Color32> table, int first, int count, Color32 colourA, Color32 colourB);

  // The alpha byte of every entry = the low byte of value.
  void setAlpha(int value);
  // The alpha byte of entry i = i.
  void setAlphaIndex();
};
