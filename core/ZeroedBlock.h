#pragma once
// A block of memory that starts all zero, for the run-wide pools. It comes
// from calloc, so a large block is fresh zero pages that cost nothing until
// they are touched, and every run starts from the same bytes. Its first byte
// sits on a 64-byte boundary, so records of 32 or 64 bytes never straddle
// two cache lines.
#include <cstddef>
#include <cstdint>
#include <string>

class ZeroedBlock {
 public:
  ZeroedBlock() = default;
  // Throws `error` "<who> : not enough memory for <bytes> bytes" when the
  // memory cannot be had. With `largePages`, a block of 2 MB or more starts
  // on a 2 MB boundary and asks the system for large pages, so scattered
  // reads over a big pool miss the TLB less (a hint: where it is not had,
  // nothing changes; the bytes start zero either way).
  ZeroedBlock(size_t bytes, const std::string& who, bool largePages = false);
  ~ZeroedBlock();
  ZeroedBlock(ZeroedBlock&& other) noexcept;
  ZeroedBlock& operator=(ZeroedBlock&& other) noexcept;
  ZeroedBlock(const ZeroedBlock&) = delete;
  ZeroedBlock& operator=(const ZeroedBlock&) = delete;

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  void* allocation_ = nullptr;  // what calloc gave, data_ rounded up from it
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};
