#pragma once
// The process-wide low-quality switch of the renderers (config word LOWQUALITY):
// polygon lists are then drawn in single precision. Never cleared during a run.
void setLowQuality();
bool lowQuality();
void resetLowQualityForTests();
