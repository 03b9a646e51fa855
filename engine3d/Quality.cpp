/*
 * Holds one process-wide quality flag, off at start, without locking.
 */
#include "engine3d/Quality.h"

namespace {
bool gLowQuality = false;
}

void setLowQuality() { gLowQuality = true; }
bool lowQuality() { return gLowQuality; }
void resetLowQualityForTests() { gLowQuality = false; }
