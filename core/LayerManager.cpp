/*
 * Serves pixel buffers from two slot pools set aside at construction, and from the heap for other
 * sizes. alloc matches the size, a findRun search picks the slots and take stamps them with a
 * fresh id; free asks each pool whether the address lies inside it before treating it as heap
 * memory. Pool bytes, live heap bytes and reservations all count against one budget, and
 * BudgetedBytes adds its share through the global layerManager.
 */
#include "core/LayerManager.h"

#include <unistd.h>

#include <algorithm>
#include <new>
#include <ostream>
#include <string>
#include <utility>

#include "core/Error.h"
#include "core/ErrorContext.h"
#include "core/LogStream.h"

LayerManager* layerManager = nullptr;

namespace {
// The outer modulo keeps an aligned address where it is: with a boundary of 65536, an address 100
// bytes past one moves up by 65436, and one exactly on it moves by 0 instead of 65536.
uint8_t* roundUpTo(uint8_t* p, size_t boundary) {
  uintptr_t address = reinterpret_cast<uintptr_t>(p);
  return p + ((boundary - address % boundary) % boundary);
}

[[noreturn]] void notEnoughMemory(const char* who, uint64_t bytes) {
  throw error(std::string(who) + " : not enough memory for " + std::to_string(bytes) + " bytes");
}

void checkCount(int value, int minimum, const char* name) {
  if (value < minimum)
    throw error(std::string("LayerManager::LayerManager : wrong ") + name + " : " + std::to_string(value));
}
}  // namespace

LayerManager::LayerManager(int slots64k, int screenSlots, int screenSize)
    : LayerManager(slots64k, screenSlots, screenSize, nullptr, true) {}

LayerManager::LayerManager(int slots64k, int screenSlots, int screenSize, uint8_t* storage64k)
    : LayerManager(slots64k, screenSlots, screenSize, storage64k, false) {}

LayerManager::LayerManager(int slots64k, int screenSlots, int screenSize, uint8_t* storage64k, bool ownStorage)
    : screenSize_(screenSize), budget_(memoryBudget()) {
  // Serials start at 1 and are not reused, so a new manager that lands at a deleted one's address
  // still differs from it, and 0 can stand for no manager in BudgetedBytes.
  static uint64_t lastSerial = 0;
  serial_ = ++lastSerial;
  // These checks come before the casts to size_t below, where a negative count would turn into a
  // huge one.
  checkCount(slots64k, 0, "number of 64k slots");
  checkCount(screenSlots, 0, "number of screen slots");
  checkCount(screenSize, 1, "screen size");
  // The pool's own storage gets the slack to start on a 262144-byte
  // boundary, so that every fourth slot starts a 262144-byte run and the
  // slots a demo's tables take do not depend on where the heap put the
  // pool: 4 * n slots always hold n 256 x 256 32-bit layers. Storage a test
  // passes in is only rounded up to 65536, so the test chooses the phase.
  size_t poolAlignment = kSlotBytes;
  // Rounding up skips less than one boundary, so one extra boundary of bytes is enough: 16 slots
  // need 16 * 65536 + 262144 = 1310720 bytes.
  const size_t own64kBytes = static_cast<size_t>(slots64k) * kSlotBytes + (slots64k > 0 ? kBlock256kBytes : kSlotBytes);
  // A screen size of 1000 gives a stride of 1015 & ~15 = 1008. Four slots then span 4032 bytes,
  // which covers a request for 4 * 1000.
  const size_t screenStride = (static_cast<size_t>(screenSize) + 15) & ~static_cast<size_t>(15);
  poolBytes_ = (ownStorage ? own64kBytes : 0) + static_cast<uint64_t>(screenSlots) * screenStride;
  // Refused before either block is allocated. Storage passed in by the caller is not part of the
  // sum.
  if (poolBytes_ > budget_) notEnoughMemory("LayerManager::LayerManager", poolBytes_);
  if (ownStorage) {
    poolAlignment = slots64k > 0 ? kBlock256kBytes : kSlotBytes;
    raw64k_ = ZeroedBlock(own64kBytes, "LayerManager::LayerManager");
    storage64k = raw64k_.data();
  }
  // Screen slots start on 16-byte boundaries, so that a 32-bit layer in a
  // slot is aligned whatever the screen size.
  screenStorage_ = ZeroedBlock(static_cast<size_t>(screenSlots) * screenStride, "LayerManager::LayerManager");

  pool64k_.base = roundUpTo(storage64k, poolAlignment);
  pool64k_.slots = slots64k;
  pool64k_.slotBytes = kSlotBytes;
  pool64k_.key = "max_64k_slots";
  pool64k_.ids.assign(static_cast<size_t>(slots64k), 0);
  screenPool_.base = screenStorage_.data();
  screenPool_.slots = screenSlots;
  screenPool_.slotBytes = screenStride;
  screenPool_.key = "max_screen_slots";
  screenPool_.ids.assign(static_cast<size_t>(screenSlots), 0);
}

// First fit in one pass. It only finds the run and does not mark it, so take must follow before
// the next search. With n = 4, a 262144-byte alignment, an aligned base and only slot 2 busy,
// slots 0 and 1 are dropped at slot 2, slot 3 cannot start a run, and slots 4 to 7 match: it
// returns 4 and raises the peak to 8.
int LayerManager::SlotPool::findRun(int n, size_t startAlignment, const char* failure) {
  int count = 0;
  for (int k = 0; k < slots; ++k) {
    if (ids[k] != 0) {
      count = 0;
      continue;
    }
    // Only the first slot of a run has to be aligned; once count is above 0 the rest just have to
    // be free.
    if (count == 0 && reinterpret_cast<uintptr_t>(base + static_cast<size_t>(k) * slotBytes) % startAlignment != 0)
      continue;
    if (++count == n) {
      if (peak < k + 1) peak = k + 1;
      return k - n + 1;
    }
  }
  // Reached also when enough slots are free but no n of them are consecutive from a permitted
  // start.
  error full(failure);
  noteConfigKey(full, key, slots);
  throw full;
}

// A new id for each run keeps neighbouring runs apart, which is how release finds where one ends
// without a stored length.
uint8_t* LayerManager::SlotPool::take(int first, int n) {
  ++lastId;
  for (int k = first; k < first + n; ++k) ids[k] = lastId;
  return base + static_cast<size_t>(first) * slotBytes;
}

// Expects the address take returned, since clearing runs only forward from its slot. With ids 5 5
// 5 5 6, releasing slot 0 clears four slots and stops at the 6. False means the address is not in
// this pool and the caller should look elsewhere.
bool LayerManager::SlotPool::release(uint8_t* buffer) {
  if (slots == 0 || buffer < base || buffer >= base + static_cast<size_t>(slots) * slotBytes) return false;
  size_t k = static_cast<size_t>(buffer - base) / slotBytes;
  const uint64_t id = ids[k];
  for (; k < ids.size() && ids[k] == id; ++k) ids[k] = 0;
  return true;
}

int LayerManager::findEmptySlots64K(int n) {
  return pool64k_.findRun(n, 1, "LayerManager::findEmptySlots64K : Out of empty slots");
}

int LayerManager::findEmptySlots256K(int n) {
  return pool64k_.findRun(n, kBlock256kBytes, "LayerManager::findEmptySlots256K : Out of empty slots");
}

int LayerManager::findEmptyScreenSlot(int n) {
  return screenPool_.findRun(n, 1, "LayerManager::findEmptyScreenSlot : Out of empty slots");
}

// The search has already succeeded when this runs, so a request that finds no slots throws without
// logging an index.
uint8_t* LayerManager::takeLogged(SlotPool& pool, int first, int n, const char* label) {
  logStream() << "LayerManager::alloc (" << label << ") : " << "index = " << first << std::endl;
  return pool.take(first, n);
}

void* LayerManager::alloc(size_t size) {
  const size_t screenBytes = static_cast<size_t>(screenSize_);
  // The order decides when sizes coincide: with a screen size of 65536, requests for 65536 and
  // 262144 bytes both go to the screen pool and the 64K pool stays unused.
  if (size == screenBytes) return takeLogged(screenPool_, findEmptyScreenSlot(1), 1, "screenSize");
  if (size == 4 * screenBytes) return takeLogged(screenPool_, findEmptyScreenSlot(4), 4, "screenSize*4");
  if (size == kSlotBytes) return takeLogged(pool64k_, findEmptySlots64K(1), 1, "64k");
  if (size == kBlock256kBytes) return takeLogged(pool64k_, findEmptySlots256K(4), 4, "256k");
  logStream() << "LayerManager::alloc (raw) : " << "size = " << size << " bytes" << std::endl;
  requireRoom(size);
  // The trailing () zeroes the bytes, and nothrow turns a failed allocation into a null that is
  // reported as this program's own error.
  uint8_t* buffer = new (std::nothrow) uint8_t[size]();
  if (!buffer) notEnoughMemory("LayerManager::alloc", size);
  heapBuffers_[buffer] = size;
  heapBytes_ += size;
  return buffer;
}

void LayerManager::requireRoom(uint64_t bytes) const {
  // Compares with the room left rather than adding, so a huge request cannot wrap the sum; the min
  // keeps the subtraction from going below 0. With a budget of 100 and 90 in use, 10 passes and 11
  // throws.
  if (bytes > budget_ - std::min(budget_, memoryInUse())) notEnoughMemory("LayerManager::alloc", bytes);
}

void LayerManager::reserve(uint64_t bytes) {
  requireRoom(bytes);
  reservedBytes_ += bytes;
}

void LayerManager::unreserve(uint64_t bytes) { reservedBytes_ -= std::min(bytes, reservedBytes_); }

BudgetedBytes::BudgetedBytes(uint64_t bytes) {
  if (!layerManager) return;
  // If this throws, the object was never constructed and its destructor does not run, so nothing
  // is given back that was not counted.
  layerManager->reserve(bytes);
  bytes_ = bytes;
  manager_ = layerManager->serial();
}

// The source is left at 0 bytes, so its destructor gives nothing back and the reservation is
// returned once.
BudgetedBytes::BudgetedBytes(BudgetedBytes&& other) noexcept
    : bytes_(std::exchange(other.bytes_, 0)), manager_(std::exchange(other.manager_, 0)) {}

BudgetedBytes& BudgetedBytes::operator=(BudgetedBytes&& other) noexcept {
  if (this != &other) {
    // The old reservation ends before the new one is taken over; the self-check above keeps a
    // self-move from giving up its own bytes.
    release();
    bytes_ = std::exchange(other.bytes_, 0);
    manager_ = std::exchange(other.manager_, 0);
  }
  return *this;
}

void BudgetedBytes::release() {
  if (bytes_ && layerManager && layerManager->serial() == manager_) layerManager->unreserve(bytes_);
  bytes_ = 0;
}

void LayerManager::free(void* buffer) {
  if (!buffer) return;
  uint8_t* p = static_cast<uint8_t*>(buffer);
  // The pools are asked first because their slots lie inside larger blocks and must not reach
  // delete[].
  if (pool64k_.release(p) || screenPool_.release(p)) return;
  auto found = heapBuffers_.find(p);
  if (found != heapBuffers_.end()) {
    heapBytes_ -= found->second;
    heapBuffers_.erase(found);
  }
  delete[] p;
}

namespace {
uint64_t budgetForTests = 0;
}  // namespace

void LayerManager::setMemoryBudgetForTests(uint64_t bytes) { budgetForTests = bytes; }

// Keeps back a quarter of physical memory or 256 MiB, whichever is more: 8 GiB leaves a budget of
// 6 GiB, 512 MiB leaves 256 MiB, and 256 MiB or less leaves 0.
uint64_t LayerManager::memoryBudget() {
  if (budgetForTests) return budgetForTests;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageBytes = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageBytes <= 0) return UINT64_MAX;  // unknown: the heap decides
  const uint64_t physical = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageBytes);
  const uint64_t kept = std::max<uint64_t>(physical / 4, uint64_t{256} << 20);
  return physical > kept ? physical - kept : 0;
}

// The run's manager is never deleted at exit: layers held by process-wide
// objects may give their buffers back as late as the process's end.
void* allocLayerBuffer(size_t bytes) {
  if (!layerManager) throw error("LayerManager::alloc : the LayerManager is not made yet");
  return layerManager->alloc(bytes);
}

void freeLayerBuffer(void* buffer) {
  if (layerManager) layerManager->free(buffer);
  else delete[] static_cast<uint8_t*>(buffer);
}

void createLayerManager(int slots64k, int screenSlots, int screenSize) {
  // Built before the old one is deleted, so a constructor that throws leaves the current manager
  // in place. Both managers' pools exist for a moment.
  LayerManager* made = new LayerManager(slots64k, screenSlots, screenSize);
  delete layerManager;
  layerManager = made;
}

// Afterwards freeLayerBuffer passes whatever it gets to delete[], so pool buffers have to be given
// back first.
void resetLayerManagerForTests() {
  delete layerManager;
  layerManager = nullptr;
}
