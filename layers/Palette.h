#pragma once
// The colour table of 8-bit images: 256 Color32 entries (1024 bytes), entry i
// at byte 4 * i. The alpha byte of an entry travels with its colour: the plain
// palette draws copy it into the destination.
#include "layers/Color32.h"

class Palette {
 public:
  static constexpr int kEntryCount = 256;

  Color32 entries[kEntryCount];
};
