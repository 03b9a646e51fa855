#pragma once
// A sample-and-hold pseudo-random source: a 16-bit seed advanced as
// seed * 997 mod 65536 at each draw, a draw at most once per `period` of time,
// values in [0, scale). Random movers hold one each; some 2D effects build one
// per set of values they draw.
//
// Every generator takes its seed from one process-wide counter that starts at
// 3 and counts the generators built, so the random values of a run depend on
// the order in which generators are built. Single-threaded, like the player.
#include <cstdint>

class RandomGenerator {
 public:
  // Takes the next seed from the counter. `period` 0 draws at every call
  // whose time is not below that of the last draw.
  explicit RandomGenerator(float scale = 1.0f, float period = 0.0f);

  // A draw happens when t >= lastTime + period (or the comparison is undecided,
  // as with a NaN time), and always at the first call of either operation, so
  // no caller ever sees a value that was not drawn. Otherwise the held value
  // comes back. getFloat gives floor(seed * 65535 / 65536) * scale / 65535,
  // in [0, scale * 65534 / 65535]; getInt gives (seed * trunc(scale)) mod 2^32
  // shifted right by 16. Both share the seed and the draw time; a draw by one
  // leaves the other's held value as it was (0 before its first draw).
  float getFloat(float t);
  int getInt(float t);

  void setPeriod(float period) { period_ = period; }
  float period() const { return period_; }
  void setSeed(uint32_t seed) { seed_ = seed; }
  uint32_t seed() const { return seed_; }
  float lastTime() const { return lastTime_; }

  // Puts the process-wide seed counter back to 3, as at start-up.
  static void resetSeedCounterForTests();

 private:
  // Advances the seed and the draw time when a draw is due; false otherwise.
  bool drawDue(float t);

  float floatValue_ = 0.0f;
  int intValue_ = 0;
  float scale_;
  float period_;
  float lastTime_ = -1.0f;
  uint32_t seed_;
  bool drawn_ = false;
};
