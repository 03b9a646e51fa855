/*
 * Saves the x87 control word, clears its precision bits and later loads the saved word back,
 * either by paired calls or through a scope guard.
 */
#include "engine3d/raster/FpuPrecision.h"

#include "engine3d/raster/Quality.h"

namespace {
uint16_t gSavedControlWord = 0;

#if defined(__i386__) || defined(__x86_64__)
uint16_t readControlWord() {
  uint16_t word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}
void loadControlWord(uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word)); }
#else
uint16_t readControlWord() { return 0; }
void loadControlWord(uint16_t) {}
#endif
}  // namespace

void setSinglePrecision() {
  // There is one slot: a second switch before the restore would overwrite the caller's word with
  // the reduced one.
  gSavedControlWord = readControlWord();
  loadControlWord(static_cast<uint16_t>(gSavedControlWord & ~0x0300u));
}

void restorePrecision() { loadControlWord(gSavedControlWord); }

uint16_t fpuControlWord() { return readControlWord(); }

// The flag is read once, so the destructor restores exactly when this switched, even if the
// setting changes meanwhile.
LowQualityPrecision::LowQualityPrecision() : switched_(lowQuality()) {
  if (switched_) setSinglePrecision();
}

LowQualityPrecision::~LowQualityPrecision() {
  if (switched_) restorePrecision();
}
