#pragma once
// Counts the heap allocations made through operator new by the program that
// includes this header. It replaces the global operator new and delete, so
// exactly one source file of a program may include it.
#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long>& heapAllocations() {
  static std::atomic<long> count{0};
  return count;
}

void* operator new(std::size_t size) {
  ++heapAllocations();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
