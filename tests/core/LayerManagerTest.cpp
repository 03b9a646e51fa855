/*
 * Checks LayerManager, which serves 64K, 256K, screen and four-screen requests from fixed pools of
 * slots and other sizes from the heap, all within one memory budget. The cases allocate and free
 * in a chosen order, then look at the slot a pointer falls in, the peak counts, the log lines or
 * the error text. Two pieces of state outlive a single pool object: the global layerManager used
 * by allocLayerBuffer() and BudgetedBytes, and the static budget. Cases that change them put them
 * back at the end.
 */
#include "core/LayerManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/LogStream.h"
#include "support/TestSupport.h"

namespace {
constexpr size_t k64k = 65536;
// Four 64K slots: a 256K block is a run of four neighbours in the same pool.
constexpr size_t k256k = 262144;

// The log goes to logfile.txt in a fresh folder for the test's life.
class LayerManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { logstream::instance().open(); }
  void TearDown() override { logstream::instance().reset(); }
  // The log is closed so that the file is read complete, then opened again because later
  // allocations in the same case still write to it.
  std::vector<std::string> logLines() {
    logstream::instance().close();
    std::vector<std::string> lines = readLines("logfile.txt");
    logstream::instance().open();
    return lines;
  }
  bool logged(const std::string& line) {
    for (const std::string& l : logLines())
      if (l == line) return true;
    return false;
  }
  ScopedDemoDir dir_;
};

// Whole slots between the pool's base and p: 196608 bytes give slot 3. It has a meaning only for
// pointers into the 64K pool, and since the division cuts, it does not show whether p is at the
// start of its slot.
int slotOf(const LayerManager& pools, void* p) {
  return static_cast<int>((static_cast<uint8_t*>(p) - pools.base64k()) / k64k);
}

// When the allocation succeeds, the pointer is dropped and the block stays taken for the rest of
// the pool's life, so call it only where a failure is expected.
std::string failureOf(LayerManager& pools, size_t size) {
  try {
    pools.alloc(size);
  } catch (const error& e) {
    return e.message;
  }
  return "no error";
}
std::string failureOfMaking(int slots64k, int screenSlots, int screenSize) {
  try {
    LayerManager pools(slots64k, screenSlots, screenSize);
  } catch (const error& e) {
    return e.message;
  }
  return "no error";
}
}  // namespace

TEST_F(LayerManagerTest, SlotsAreAlignedAndZeroed) {
  LayerManager pools(4, 2, 320 * 200);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(pools.base64k()) % k64k, 0u);
  auto* table = static_cast<uint8_t*>(pools.alloc(k64k));
  auto* screen = static_cast<uint8_t*>(pools.alloc(320 * 200));
  for (size_t i = 0; i < k64k; ++i) ASSERT_EQ(table[i], 0) << i;
  for (size_t i = 0; i < 320 * 200; ++i) ASSERT_EQ(screen[i], 0) << i;
  EXPECT_EQ(screen, pools.screenBlock());
  EXPECT_TRUE(logged("LayerManager::alloc (64k) : index = 0"));
  EXPECT_TRUE(logged("LayerManager::alloc (screenSize) : index = 0"));
}

TEST_F(LayerManagerTest, ScreenSizeIsTestedFirst) {
  // 256 * 256 is 65536, so the request fits both pools; the screen pool must win and the 64K pool
  // stay untouched.
  LayerManager pools(4, 2, 256 * 256);
  void* p = pools.alloc(k64k);
  EXPECT_EQ(p, pools.screenBlock());
  EXPECT_EQ(pools.max64k(), 0);
  EXPECT_EQ(pools.maxScreen(), 1);
}

TEST_F(LayerManagerTest, AdjacentAllocationsKeepTheirOwnSlots) {
  LayerManager pools(4, 1, 1000);
  void* first = pools.alloc(k64k);
  void* second = pools.alloc(k64k);
  EXPECT_EQ(slotOf(pools, first), 0);
  EXPECT_EQ(slotOf(pools, second), 1);
  pools.free(first);
  EXPECT_EQ(slotOf(pools, pools.alloc(k64k)), 0);  // only slot 0 came free
  EXPECT_EQ(slotOf(pools, pools.alloc(k64k)), 2);
}

TEST_F(LayerManagerTest, Blocks256kStartOnTheirBoundary) {
  // With the base 65536 bytes past a boundary, slot n lies (n + 1) * 65536 past it. Only slots 3,
  // 7 and 11 are therefore on a 256K boundary.
  const int slots = 12;
  // Storage on a 262144-byte boundary; the pool is placed 65536 bytes past it.
  auto* storage = static_cast<uint8_t*>(std::aligned_alloc(k256k, 5 * k256k));  // (slots + 2) 64K slots, rounded up
  {
    // The pool works in storage the case owns, so the inner block ends its life before the storage
    // is freed.
    LayerManager pools(slots, 1, 1000, storage + k64k);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(pools.base64k()) % k256k, k64k);
    void* block = pools.alloc(k256k);
    EXPECT_EQ(slotOf(pools, block), 3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % k256k, 0u);
    EXPECT_TRUE(logged("LayerManager::alloc (256k) : index = 3"));
    // The peak is the highest slot ever used plus one: the block covers slots 3 to 6. The three
    // empty slots below it count too.
    EXPECT_EQ(pools.max64k(), 7);
    // Slots 0 to 2 stay for single slots; the next block starts at slot 7.
    EXPECT_EQ(slotOf(pools, pools.alloc(k64k)), 0);
    EXPECT_EQ(slotOf(pools, pools.alloc(k256k)), 7);
    // Slot 11 is on a boundary but only one slot remains after it.
    EXPECT_EQ(failureOf(pools, k256k), "LayerManager::findEmptySlots256K : Out of empty slots");
    pools.free(block);  // all four slots come back
    EXPECT_EQ(slotOf(pools, pools.alloc(k256k)), 3);
  }
  std::free(storage);
}

TEST_F(LayerManagerTest, FourSlotsPerTableHoldThatManyTablesWhereverTheHeapIs) {
  // Heap blocks of odd sizes held in between move where the next pool's
  // storage lands; the pool's base stays on a 262144-byte boundary.
  std::vector<std::vector<uint8_t>> heapNoise;
  for (int tables : {1, 3, 16}) {
    for (size_t noise : {size_t{16}, size_t{70000}, size_t{200000}}) {
      heapNoise.emplace_back(noise);
      LayerManager pools(4 * tables, 1, 1000);
      ASSERT_EQ(reinterpret_cast<uintptr_t>(pools.base64k()) % k256k, 0u);
      // No slot is lost to alignment: 16 tables in 64 slots start at 0, 4, 8 and so on up to 60,
      // and the next request fails.
      for (int i = 0; i < tables; ++i) EXPECT_EQ(slotOf(pools, pools.alloc(k256k)), 4 * i) << tables;
      EXPECT_EQ(failureOf(pools, k256k), "LayerManager::findEmptySlots256K : Out of empty slots");
      EXPECT_EQ(pools.max64k(), 4 * tables);
    }
  }
}

TEST_F(LayerManagerTest, ExhaustedPoolsThrowTheirMessages) {
  LayerManager empty(0, 0, 100);
  EXPECT_EQ(failureOf(empty, k64k), "LayerManager::findEmptySlots64K : Out of empty slots");
  EXPECT_EQ(failureOf(empty, k256k), "LayerManager::findEmptySlots256K : Out of empty slots");
  EXPECT_EQ(failureOf(empty, 100), "LayerManager::findEmptyScreenSlot : Out of empty slots");
  EXPECT_EQ(failureOf(empty, 400), "LayerManager::findEmptyScreenSlot : Out of empty slots");
  LayerManager three(0, 3, 100);
  three.alloc(100);
  // 400 is four screens of 100 bytes, which three slots could not hold even when all are free.
  EXPECT_EQ(failureOf(three, 400), "LayerManager::findEmptyScreenSlot : Out of empty slots");
}

// The line after the message names the config.txt key that sizes the pool
// and its value now.
TEST_F(LayerManagerTest, AnExhaustedPoolNamesItsConfigKey) {
  auto keyLineOf = [](LayerManager& pools, size_t size) {
    try {
      pools.alloc(size);
    } catch (const error& e) {
      return e.context;
    }
    return std::string("no error");
  };
  LayerManager pools(2, 3, 100);
  // The pool is still empty here, but a 256K block needs four slots. The number given is the
  // configured count, not the free one: it is still 2 below, when both slots are taken.
  EXPECT_EQ(keyLineOf(pools, k256k), "raise max_64k_slots in config.txt, now 2");
  EXPECT_EQ(keyLineOf(pools, 400), "raise max_screen_slots in config.txt, now 3");
  pools.alloc(k64k);
  pools.alloc(k64k);
  EXPECT_EQ(keyLineOf(pools, k64k), "raise max_64k_slots in config.txt, now 2");
  pools.alloc(100);
  pools.alloc(100);
  pools.alloc(100);
  EXPECT_EQ(keyLineOf(pools, 100), "raise max_screen_slots in config.txt, now 3");
  LayerManager empty(0, 0, 100);
  EXPECT_EQ(keyLineOf(empty, 100), "raise max_screen_slots in config.txt, now 0");
}

TEST_F(LayerManagerTest, FourScreenSlotsTakeTheFirstFreeRun) {
  LayerManager pools(0, 6, 100);
  auto* one = static_cast<uint8_t*>(pools.alloc(100));
  auto* four = static_cast<uint8_t*>(pools.alloc(400));
  // 100 bytes are rounded up to 112, the next multiple of 16.
  EXPECT_EQ(four, one + 112);  // screen slots start on 16-byte boundaries
  EXPECT_TRUE(logged("LayerManager::alloc (screenSize*4) : index = 1"));
  EXPECT_EQ(pools.maxScreen(), 5);
  pools.free(one);
  // Slots 0 and 5 are free now, but the block needs four in a row.
  EXPECT_EQ(failureOf(pools, 400), "LayerManager::findEmptyScreenSlot : Out of empty slots");
  pools.free(four);
  EXPECT_EQ(pools.alloc(400), pools.screenBlock());
}

TEST_F(LayerManagerTest, PeaksOnlyGrow) {
  LayerManager pools(8, 1, 1000);
  std::vector<void*> held;
  for (int i = 0; i < 6; ++i) held.push_back(pools.alloc(k64k));
  for (int i = 1; i < 5; ++i) pools.free(held[i]);
  pools.free(held[0]);
  pools.free(held[5]);
  EXPECT_EQ(pools.max64k(), 6);  // slots 0 and 5 were the last ones held
  pools.alloc(k64k);
  EXPECT_EQ(pools.max64k(), 6);
}

TEST_F(LayerManagerTest, OtherSizesComeFromTheHeap) {
  LayerManager pools(2, 1, 1000);
  auto* raw = static_cast<uint8_t*>(pools.alloc(k64k + 1));
  EXPECT_TRUE(logged("LayerManager::alloc (raw) : size = 65537 bytes"));
  // The last of the 65537 bytes: heap buffers are zeroed too, to their end.
  EXPECT_EQ(raw[k64k], 0);
  pools.free(raw);
  pools.free(nullptr);
  EXPECT_EQ(pools.max64k(), 0);
}

// A count of zero is accepted, as other cases here rely on; a screen size of zero is not.
TEST_F(LayerManagerTest, BadCountsAreRefused) {
  EXPECT_THROW(LayerManager(-1, 1, 100), error);
  EXPECT_THROW(LayerManager(1, -1, 100), error);
  EXPECT_THROW(LayerManager(1, 1, 0), error);
}

TEST_F(LayerManagerTest, LayersNeedTheRunManager) {
  // An earlier case may have left a manager behind, and the first call has to find none.
  resetLayerManagerForTests();
  try {
    allocLayerBuffer(10);
    ADD_FAILURE() << "allocated without a LayerManager";
  } catch (const error& e) {
    EXPECT_EQ(e.message, "LayerManager::alloc : the LayerManager is not made yet");
  }
  createLayerManager(1, 1, 10);
  EXPECT_NE(layerManager, nullptr);
  freeLayerBuffer(allocLayerBuffer(k64k));
  resetLayerManagerForTests();
  EXPECT_EQ(layerManager, nullptr);
}

TEST_F(LayerManagerTest, PoolsAndHeapBuffersAreHeldToTheBudget) {
  EXPECT_GT(LayerManager::memoryBudget(), uint64_t{0});
  LayerManager::setMemoryBudgetForTests(8 * k64k);
  // The 64K pool's own storage carries 262144 bytes of slack for its boundary
  // (65536 when it has no slots).
  EXPECT_EQ(failureOfMaking(5, 0, 100), "LayerManager::LayerManager : not enough memory for 589824 bytes");
  // 87000 rounds up to 87008, and six of those are 522048 bytes, which alone would fit. The 65536
  // bytes of the slotless 64K pool take the sum to 587584.
  EXPECT_EQ(failureOfMaking(0, 6, 87000), "LayerManager::LayerManager : not enough memory for 587584 bytes");
  {
    LayerManager pools(1, 1, 1000);  // 65536 + 262144 + 1008 bytes of pools
    EXPECT_EQ(pools.memoryInUse(), 5 * k64k + 1008);
    void* first = pools.alloc(k64k + 1);
    // In use are 328688 + 65537 = 394225 bytes, which leaves 130063; this asks for one more than
    // that. The refused request must not be counted, or the next one would not fit.
    EXPECT_EQ(failureOf(pools, 2 * k64k - 1008), "LayerManager::alloc : not enough memory for 130064 bytes");
    void* second = pools.alloc(2 * k64k - 1009);  // exactly to the budget
    EXPECT_EQ(pools.memoryInUse(), 8 * k64k);
    EXPECT_EQ(failureOf(pools, 1), "LayerManager::alloc : not enough memory for 1 bytes");
    pools.free(first);
    pools.free(second);
    EXPECT_EQ(pools.memoryInUse(), 5 * k64k + 1008);
    // Added to the 328688 bytes in use, SIZE_MAX would wrap round to 328687 and seem to fit, so
    // the check must not rest on that sum.
    EXPECT_EQ(failureOf(pools, SIZE_MAX), "LayerManager::alloc : not enough memory for 18446744073709551615 bytes");
  }
  LayerManager::setMemoryBudgetForTests(0);
}

TEST_F(LayerManagerTest, ReservedBytesCountInTheSameBudget) {
  std::string failure = "no error";
  // A refused reservation leaves its message in `failure` and comes back as an empty
  // BudgetedBytes, so the caller can check for 0 bytes.
  auto reserve = [&failure](uint64_t bytes) {
    try {
      return BudgetedBytes(bytes);
    } catch (const error& e) {
      failure = e.message;
      return BudgetedBytes();
    }
  };
  resetLayerManagerForTests();
  EXPECT_EQ(BudgetedBytes(UINT64_MAX).bytes(), 0u);  // no manager: nothing is counted
  LayerManager::setMemoryBudgetForTests(8 * k64k);
  createLayerManager(1, 1, 1000);  // 5 * 65536 + 1008 bytes of pools
  {
    BudgetedBytes first = reserve(k64k);
    EXPECT_EQ(layerManager->memoryInUse(), 6 * k64k + 1008);
    // The share moves with the object: the source drops to 0, so the bytes are counted once and
    // given back once.
    BudgetedBytes moved = std::move(first);
    EXPECT_EQ(first.bytes(), 0u);
    EXPECT_EQ(moved.bytes(), k64k);
    // 524288 - 394224 leaves 130064 bytes, one fewer than asked for here.
    EXPECT_EQ(reserve(2 * k64k - 1007).bytes(), 0u);
    EXPECT_EQ(failure, "LayerManager::alloc : not enough memory for 130065 bytes");
    EXPECT_EQ(layerManager->memoryInUse(), 6 * k64k + 1008);
    BudgetedBytes rest = reserve(2 * k64k - 1008);  // exactly to the budget
    EXPECT_EQ(layerManager->memoryInUse(), 8 * k64k);
    // Reservations and heap buffers draw on the same budget, so a full one refuses either.
    EXPECT_EQ(failureOf(*layerManager, k64k + 1), "LayerManager::alloc : not enough memory for 65537 bytes");
    moved = BudgetedBytes();  // given back
    EXPECT_EQ(layerManager->memoryInUse(), 7 * k64k);
  }
  EXPECT_EQ(layerManager->memoryInUse(), 5 * k64k + 1008);
  {
    BudgetedBytes outlives = reserve(1000);
    // `outlives` took its 1000 bytes from the manager replaced here. When it is destroyed, it must
    // not subtract them from the new one, which would then count 327688 instead of 328688.
    createLayerManager(1, 1, 1000);  // a new manager: the old share is not its own
    EXPECT_EQ(layerManager->memoryInUse(), 5 * k64k + 1008);
  }
  EXPECT_EQ(layerManager->memoryInUse(), 5 * k64k + 1008);
  resetLayerManagerForTests();
  // The budget is static, so the limit of 524288 bytes would otherwise carry over into later
  // cases.
  LayerManager::setMemoryBudgetForTests(0);
}
