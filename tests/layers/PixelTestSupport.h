#pragma once
// Random pixels for the differential tests: a small PRNG keyed by the case
// number, so a failing case number is its own repro.
#include <cstdint>
#include <vector>

class CaseRandom {
 public:
  explicit CaseRandom(uint32_t caseNo) : state_(0x9E3779B97F4A7C15ull * (caseNo + 1)) {}
  uint32_t next() {
    // splitmix64
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
  // Pixels that hit the edge cases often: 0, all ones, saturated channels.
  uint32_t pixel() {
    switch (below(8)) {
      case 0: return 0;
      case 1: return 0xFFFFFFFFu;
      case 2: return next() & 0x00FFFFFFu;
      case 3: return next() | 0x80808080u;
      default: return next();
    }
  }
  std::vector<uint32_t> pixels(size_t n) {
    std::vector<uint32_t> out(n);
    for (uint32_t& p : out) p = pixel();
    return out;
  }
  std::vector<uint8_t> bytes(size_t n) {
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out) b = static_cast<uint8_t>(below(5) == 0 ? 0 : next());
    return out;
  }

 private:
  uint64_t state_;
};
