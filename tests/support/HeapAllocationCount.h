#pragma once
// The count of heap allocations that HeapAllocationCounter.h keeps. Any file
// of a program that includes the counter may read it through this header.
#include <atomic>

inline std::atomic<long>& heapAllocations() {
  static std::atomic<long> count{0};
  return count;
}
