// The one file of this test program that replaces operator new, so every
// test here can read the allocation count through HeapAllocationCount.h.
#include "support/HeapAllocationCounter.h"
