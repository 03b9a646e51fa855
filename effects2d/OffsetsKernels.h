#pragma once
// The kernels that fill an offsets table (width * height 32-bit entries, row
// by row) from a formula or from two 8-bit drawings; the generator effects
// call them once per run.
//
// The analytic kernels write texel-form entries ((v AND 255) << 8) OR
// (u AND 255), high half 0, for column j and row i around the centre pixel
// (cx, cy), with dx = j - cx and dy = i - cy as single-precision floats.
// Every converted value keeps its low byte; a value no int holds (an infinite
// or undefined quotient: a fov of 0 at the centre, the corridor's 0 / 0)
// gives byte 0. Single precision where the formulas say so (the scale k, the
// angle a, the distance r, dx and dy); the products and quotients between
// them are taken in double.
//
// A width or height of 0 or below writes nothing.
#include <cstdint>

// k = float(radius * 256 / 2pi), a = float(atan2(dy, dx)),
// r = float(sqrt(dx² + dy²)) (the sum in single precision):
// u = ceil(a * k), v = ceil(depth / (r + fov)).
void fillOffsetsTube(uint32_t* table, int width, int height, int cx, int cy, float radius, float depth, float fov);

// ax = |dx|, ay = |dy|: when ay > ax, u = trunc(ax * topScale / ay), m = ay;
// otherwise (ties included) u = trunc(ay * sideScale / ax), m = ax;
// v = trunc(depth / (m + fov)).
void fillOffsetsCouloir(uint32_t* table, int width, int height, int cx, int cy, float sideScale, float topScale,
                        float depth, float fov);

// As the tube, with v = ceil(depth / (amplitude * sin(a * frequency) + (r + (amplitude + fov)))).
void fillOffsetsRosace(uint32_t* table, int width, int height, int cx, int cy, float amplitude, float frequency,
                       float radius, float depth, float fov);

// Row i (as a float y): v = ceil(amplitudeV * sin(y * frequencyV)) and
// u = ceil(amplitudeH * j * sin(y * frequencyH)); no centre.
void fillOffsetsSines(uint32_t* table, int width, int height, float amplitudeH, float amplitudeV, float frequencyH,
                      float frequencyV);

// From the bytes X = xBytes[e] and Y = yBytes[e] of entry e, laid out like
// the table (both hold width * height bytes). Pitch 256: Y * 256 + X. Any
// other pitch: X + b + pitch * Y, where the carry b starts at 0 on every row
// and grows by 256 at each pixel after the first whose X differs from the
// previous X of the row by more than 240.
void fillOffsetsDrawing(uint32_t* table, const uint8_t* xBytes, const uint8_t* yBytes, int width, int height,
                        int pitch);
// The relative twin: pitch 256: (Y - (i AND 255)) * 256 + X - (j AND 255);
// any other pitch: X + b + pitch * (Y - i) - j.
void fillOffsetsDrawingRelative(uint32_t* table, const uint8_t* xBytes, const uint8_t* yBytes, int width, int height,
                                int pitch);

// The displacement word of a texel-form reader for the displacement (x, y):
// ((trunc(x) AND 255) << 8) OR (trunc(y) AND 255): x moves the row byte, y
// the column byte.
uint32_t displacementWord(float x, float y);
