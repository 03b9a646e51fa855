#pragma once
// Counts the heap allocations made through operator new by the program that
// includes this header. It replaces the global operator new and delete, so
// exactly one source file of a program may include it.
#include <atomic>
#include <cstdlib>
#include <new>

#include "support/HeapAllocationCount.h"

inline void* countedAllocation(std::size_t size) noexcept {
  ++heapAllocations();
  return std::malloc(size ? size : 1);
}

// Out of line, with the deletes: inlined into a caller, malloc and free
// would look to the compiler like a mismatch with the new and delete there.
__attribute__((noinline)) void* operator new(std::size_t size) {
  if (void* p = countedAllocation(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
__attribute__((noinline)) void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return countedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }
