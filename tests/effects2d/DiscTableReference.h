#pragma once
// The disc table built the test's own way: the distances of the 256 x 256
// square's pixels from its centre, and the textbook two-scan quicksort
// (middle pivot, recursion on both parts) that orders the player's table.
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

struct ReferenceDiscEntry {
  int32_t distance;
  int dx;
  int dy;
};

inline void referenceQuicksort(std::vector<ReferenceDiscEntry>& e, int lo, int hi) {
  int i = lo;
  int j = hi;
  const int32_t pivot = e[(lo + hi) / 2].distance;
  do {
    while (e[i].distance < pivot) i++;
    while (e[j].distance > pivot) j--;
    if (i <= j) {
      std::swap(e[i], e[j]);
      i++;
      j--;
    }
  } while (i <= j);
  if (lo < j) referenceQuicksort(e, lo, j);
  if (i < hi) referenceQuicksort(e, i, hi);
}

inline const std::vector<ReferenceDiscEntry>& referenceDiscTable() {
  static const std::vector<ReferenceDiscEntry> table = [] {
    std::vector<ReferenceDiscEntry> e;
    for (int r = 0; r < 256; ++r)
      for (int c = 0; c < 256; ++c) {
        const double d = std::sqrt(static_cast<double>((c - 128) * (c - 128) + (r - 128) * (r - 128)));
        e.push_back({static_cast<int32_t>(d * 1048576.0), c - 128, r - 128});
      }
    referenceQuicksort(e, 0, 65535);
    return e;
  }();
  return table;
}
