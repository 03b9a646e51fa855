#pragma once
// The allocator of layer pixel buffers, made once at start-up from
// config.txt. Two preallocated pools give the big, frequent buffers fixed,
// aligned places for the whole run:
// - 65536-byte slots from a base on a 262144-byte boundary: a 65536-byte
//   request (a 256 x 256 8-bit table) takes one slot, a 262144-byte request
//   (a 256 x 256 32-bit table) four consecutive slots starting on a
//   262144-byte boundary, so 4 * n slots hold n of those in every run;
// - screen slots of `height` * `sizex` bytes (each starting on a 16-byte
//   boundary): a request of exactly one screen
//   size takes one slot, of four screen sizes four consecutive slots.
// The screen size is tested first, then 65536, then 262144; every other size
// comes from the heap (logged as "(raw)"). The first fit is taken. An
// exhausted pool throws its "Out of empty slots" error, the line after it
// naming the config.txt key to raise ("raise max_64k_slots in config.txt,
// now 16"); there is no fallback to the heap for the pooled sizes. Pool
// memory is zeroed once, at construction; afterwards a slot keeps the bytes
// of its previous user. Heap buffers start zeroed as well. The peaks
// (highest slot index + 1 ever handed out) are logged at exit.
// Single-threaded.
//
// The pools, the heap buffers and the reserved bytes (BudgetedBytes below:
// the storage that isosurface lattices, 2D effect engines and mesh records
// allocate themselves) together are held to a memory budget (by default the
// machine's physical memory less a quarter, and less at least 256 MiB), so a
// script asking for more than the machine holds gets "... : not enough memory
// for <bytes> bytes" at once instead of swapping the machine or being killed.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/ZeroedBlock.h"

class LayerManager {
 public:
  static constexpr size_t kSlotBytes = 65536;
  static constexpr size_t kBlock256kBytes = 4 * kSlotBytes;

  // slots64k and screenSlots at least 0, screenSize at least 1; otherwise
  // throws `error`. Throws `error` "LayerManager::LayerManager : not enough
  // memory for <bytes> bytes" when the pools' memory is past the budget or
  // cannot be had.
  LayerManager(int slots64k, int screenSlots, int screenSize);
  // The same with the 64K pool placed in `storage64k`, (slots64k + 1) * 65536
  // bytes that the caller owns: the pool starts at its first 65536-byte
  // boundary, so a test can choose where base64k falls.
  LayerManager(int slots64k, int screenSlots, int screenSize, uint8_t* storage64k);
  LayerManager(const LayerManager&) = delete;
  LayerManager& operator=(const LayerManager&) = delete;

  // A buffer of at least `size` bytes (see above); logs one line per call.
  // A heap buffer past the budget throws
  // "LayerManager::alloc : not enough memory for <size> bytes".
  void* alloc(size_t size);
  // Gives back a buffer from alloc: pool slots become free, a heap buffer is
  // deleted; nullptr is ignored. Nothing is logged.
  void free(void* buffer);

  // The first run of n free slots, from slot 0 upward; raises the pool's
  // peak and returns the run's first index, or throws "... : Out of empty
  // slots". findEmptySlots256K starts runs only on 262144-byte boundaries.
  int findEmptySlots64K(int n);
  int findEmptySlots256K(int n);
  int findEmptyScreenSlot(int n);

  // The budget of the managers made from now on; tests set a small one
  // (0: back to the machine's).
  static uint64_t memoryBudget();
  static void setMemoryBudgetForTests(uint64_t bytes);
  // The pools' bytes, those of the heap buffers still given out and the
  // bytes reserved.
  uint64_t memoryInUse() const { return poolBytes_ + heapBytes_ + reservedBytes_; }
  // Counts `bytes` more in use, or throws "LayerManager::alloc : not enough
  // memory for <bytes> bytes" when they would pass the budget; unreserve
  // gives them back. BudgetedBytes is their one user.
  void reserve(uint64_t bytes);
  void unreserve(uint64_t bytes);
  // Tells this manager from any made before or after it.
  uint64_t serial() const { return serial_; }

  int max64k() const { return pool64k_.peak; }
  int maxScreen() const { return screenPool_.peak; }
  uint8_t* base64k() const { return pool64k_.base; }
  uint8_t* screenBlock() const { return screenPool_.base; }
  int screenSize() const { return screenSize_; }

 private:
  // One pool: `slots` slots of `slotBytes` from `base`, the allocation id of
  // each slot (0 free), the last id handed out and the peak.
  struct SlotPool {
    uint8_t* base = nullptr;
    int slots = 0;
    size_t slotBytes = 0;
    std::vector<uint64_t> ids;
    uint64_t lastId = 0;
    int peak = 0;

    const char* key = "";  // the config.txt key of the slot count
    // Throws `failure`, its next line naming `key` and the slot count.
    int findRun(int n, size_t startAlignment, const char* failure);
    uint8_t* take(int first, int n);
    bool release(uint8_t* buffer);
  };

  LayerManager(int slots64k, int screenSlots, int screenSize, uint8_t* storage64k, bool ownStorage);
  uint8_t* takeLogged(SlotPool& pool, int first, int n, const char* label);
  // Throws "LayerManager::alloc : not enough memory for <bytes> bytes" when
  // `bytes` more would pass the budget.
  void requireRoom(uint64_t bytes) const;

  ZeroedBlock raw64k_;
  ZeroedBlock screenStorage_;
  SlotPool pool64k_;
  SlotPool screenPool_;
  int screenSize_ = 0;
  uint64_t budget_ = 0;
  uint64_t poolBytes_ = 0;
  uint64_t heapBytes_ = 0;
  uint64_t reservedBytes_ = 0;
  uint64_t serial_ = 0;
  std::unordered_map<const void*, size_t> heapBuffers_;  // size of each heap buffer given out
};

// The run's LayerManager; nullptr until start-up makes it.
extern LayerManager* layerManager;

// layerManager->alloc, or `error` when there is no LayerManager yet.
void* allocLayerBuffer(size_t bytes);
// layerManager->free; without a LayerManager the buffer can only be a heap
// buffer, and is deleted.
void freeLayerBuffer(void* buffer);

// Storage a family allocates itself (a lattice, an engine, mesh records),
// counted in the run's LayerManager's budget from before it is allocated
// until the reservation ends: a size past the budget throws
// "LayerManager::alloc : not enough memory for <bytes> bytes" and nothing is
// allocated. Without a LayerManager nothing is counted; a reservation ending
// after its manager was replaced gives nothing back to the new one.
class BudgetedBytes {
 public:
  BudgetedBytes() = default;
  explicit BudgetedBytes(uint64_t bytes);
  ~BudgetedBytes() { release(); }
  BudgetedBytes(BudgetedBytes&& other) noexcept;
  BudgetedBytes& operator=(BudgetedBytes&& other) noexcept;

  uint64_t bytes() const { return bytes_; }

 private:
  void release();

  uint64_t bytes_ = 0;
  uint64_t manager_ = 0;  // the serial of the manager counting them
};

// Makes the run's LayerManager and points layerManager at it (a previous one
// is deleted: no layer may still hold one of its buffers).
void createLayerManager(int slots64k, int screenSlots, int screenSize);
// Deletes the run's LayerManager, if any; layerManager becomes nullptr. For tests.
void resetLayerManagerForTests();
