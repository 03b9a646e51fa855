#pragma once
// The count of heap allocations made through operator new, kept by
// HeapAllocationCounter.h (which replaces operator new in exactly one file of
// a program); other files of that program read it through this header.
#include <atomic>

inline std::atomic<long>& heapAllocations() {
  static std::atomic<long> count{0};
  return count;
}
