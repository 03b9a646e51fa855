#pragma once
// A value written by one thread at a time and read by others without a lock:
// the writer bumps a sequence number around the store, a reader retries when
// the number was odd or changed while it copied. Every word goes through an
// atomic, so a torn read is never used and there is no data race.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

template <class T>
class SeqLocked {
  static_assert(std::is_trivially_copyable_v<T>, "SeqLocked holds plain data");
  static constexpr size_t kWords = (sizeof(T) + sizeof(uint64_t) - 1) / sizeof(uint64_t);

 public:
  SeqLocked() { store(T{}); }
  SeqLocked(const SeqLocked&) = delete;
  SeqLocked& operator=(const SeqLocked&) = delete;

  // Writers must be serialised by the caller (the mixer's lock).
  void store(const T& value) {
    uint64_t words[kWords] = {};
    std::memcpy(words, &value, sizeof(T));
    uint32_t sequence = sequence_.load(std::memory_order_relaxed);
    sequence_.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (size_t i = 0; i < kWords; ++i) words_[i].store(words[i], std::memory_order_relaxed);
    sequence_.store(sequence + 2, std::memory_order_release);
  }

  T load() const {
    uint64_t words[kWords];
    for (;;) {
      uint32_t before = sequence_.load(std::memory_order_acquire);
      if (before & 1u) continue;  // a store is under way; it takes nanoseconds
      for (size_t i = 0; i < kWords; ++i) words[i] = words_[i].load(std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_acquire);
      if (sequence_.load(std::memory_order_relaxed) == before) break;
    }
    T value;
    std::memcpy(&value, words, sizeof(T));
    return value;
  }

 private:
  std::atomic<uint32_t> sequence_{0};
  std::atomic<uint64_t> words_[kWords];
};
