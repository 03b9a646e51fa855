#pragma once
// A fixed-capacity array of plain records, allocated zeroed once and reused
// every frame: add() hands out the next record and throws `error` when the
// capacity (a config.txt limit) is reached, so a frame that needs more never
// writes past the storage; the error's next line names the key to raise.
#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

#include "core/Error.h"
#include "core/ErrorContext.h"
#include "core/ZeroedBlock.h"

template <class T>
class RecordPool {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "pool records are plain data, zeroed once");

 public:
  RecordPool() = default;
  // `what` names the records in the overflow message, `limit` the config
  // key. A negative capacity throws `error`, as does memory that cannot be had.
  RecordPool(int capacity, const char* owner, const char* what, const char* limit)
      : storage_(checkedBytes(capacity, owner, limit), owner, checkedBytes(capacity, owner, limit) >= kLargePool),
        capacity_(capacity),
        owner_(owner),
        what_(what),
        limit_(limit) {}

  // A moved-from pool is empty, with capacity 0.
  RecordPool(RecordPool&& other) noexcept { *this = std::move(other); }
  RecordPool& operator=(RecordPool&& other) noexcept {
    storage_ = std::move(other.storage_);
    capacity_ = std::exchange(other.capacity_, 0);
    count_ = std::exchange(other.count_, 0);
    owner_ = other.owner_;
    what_ = other.what_;
    limit_ = other.limit_;
    return *this;
  }

  // The next record (as the previous frame left it); `error` when full.
  T& add() {
    if (count_ >= capacity_) [[unlikely]]
      full();
    return data()[count_++];
  }
  void reset() { count_ = 0; }
  // Exchanges the stored records with those of a pool of the same capacity
  // (false, and nothing exchanged, for another capacity); counts, names and
  // limits stay with each pool.
  bool swapRecords(RecordPool& other) noexcept {
    if (other.capacity_ != capacity_) return false;
    std::swap(storage_, other.storage_);
    return true;
  }

  T* data() const { return reinterpret_cast<T*>(storage_.data()); }
  T& operator[](int index) const { return data()[index]; }
  int count() const { return count_; }
  int capacity() const { return capacity_; }

 private:
  // Pools from this size on (tens of thousands of records and more) are
  // read scattered by the depth-sorted draw: they ask for large pages.
  static constexpr size_t kLargePool = size_t{2} << 20;

  [[noreturn]] __attribute__((noinline, cold)) void full() const {
    error failure(std::string(owner_) + " : out of " + what_ + " (" + limit_ + " = " + std::to_string(capacity_) +
                  ")");
    noteConfigKey(failure, limit_, capacity_);
    throw failure;
  }
  static size_t checkedBytes(int capacity, const char* owner, const char* limit) {
    if (capacity < 0) throw error(std::string(owner) + " : wrong " + limit + " : " + std::to_string(capacity));
    return static_cast<size_t>(capacity) * sizeof(T);
  }

  ZeroedBlock storage_;
  int capacity_ = 0;
  int count_ = 0;
  const char* owner_ = "";
  const char* what_ = "";
  const char* limit_ = "";
};
