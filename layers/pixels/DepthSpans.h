#pragma once
// The pixel loops over a Zbuffer's depth words (bits 0..23 the depth,
// 1/z * 2^24, the frame tag in bits 24..31; a larger word is nearer).
//
// fogSpan: pixel i is blended toward `fog` by depth word i. A word with any
// of bits 16..23 set (nearer than about z = 256) leaves the pixel; any other
// takes levelOpTable[(z >> 11) & 31] of (fog, pixel), so j = 0 gives the fog
// colour and j = 31 moves the pixel 1/32 of the way. The tag is not looked at.
//
// fogLeavesItsColour: whether every level takes (fog, fog) to fog, so that
// fogSpan leaves a pixel of the fog's colour (its whole word) at any depth;
// fogSpan asks it once per call and then steps over such pixels without
// reading their depth.
//
// zbufferToAlphamapSpan: byte i is 255 where any of bits 20..23 of word i is
// set, else bits 12..19 of it (bright near the camera, dark far away).
//
// Each has a plain per-pixel reference, run on the reference pixel path;
// the fast paths give the same bytes. Counts are the caller's: it passes the
// number of elements both buffers hold.
#include <cstdint>

void fogSpan(uint32_t* pixels, const uint32_t* depth, int count, uint32_t fog);
bool fogLeavesItsColour(uint32_t fog);
void zbufferToAlphamapSpan(uint8_t* alphas, const uint32_t* depth, int count);

// The references, for the tests that hold the fast paths to them.
void fogSpanReference(uint32_t* pixels, const uint32_t* depth, int count, uint32_t fog);
void zbufferToAlphamapSpanReference(uint8_t* alphas, const uint32_t* depth, int count);
