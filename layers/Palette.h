#pragma once
// The colour table of 8-bit pictures and packed sprites: 256 Color32 entries
// (1024 bytes, entry i at byte 4 * i), each with its alpha byte, which the
// plain palette draws copy and the alpha draws use.
#include "layers/Color32.h"

class Palette {
 public:
  static constexpr int kEntries = 256;
  Color32 entries[kEntries];
};

static_assert(sizeof(Palette) == 1024, "a Palette is 256 pixel words");
