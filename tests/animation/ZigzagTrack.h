#pragma once
// A float track that zigzags 0, 10, 0, 10 ... over keys at whole seconds 0 to
// 10, and its linear value at any time: a reader served from a wrong segment
// gets a value off the zigzag.
#include <cmath>
#include <string>

// The track's text after the "=" of its creation command.
inline std::string zigzagTrackText() {
  std::string text = "{ 11 , [ ";
  for (int k = 0; k <= 10; ++k)
    text += std::string(k ? " , " : "") + "{ " + std::to_string(k) + " , " + (k % 2 ? "10" : "0") + " }";
  return text + " ] }";
}

inline double zigzagValue(double t) {
  const double wrapped = std::fmod(t, 10.0);
  const double frac = wrapped - std::floor(wrapped);
  return static_cast<int>(std::floor(wrapped)) % 2 ? 10.0 * (1.0 - frac) : 10.0 * frac;
}
