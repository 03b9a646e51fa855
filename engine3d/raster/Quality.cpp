/*
 * Keeps one file-local flag, false at start; setting it again changes nothing.
 */
#include "engine3d/raster/Quality.h"

namespace {
bool gLowQuality = false;
}

void setLowQuality() { gLowQuality = true; }
bool lowQuality() { return gLowQuality; }
void resetLowQualityForTests() { gLowQuality = false; }
