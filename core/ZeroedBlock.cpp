/*
 * Allocates, aligns, moves and frees a zeroed memory block. The constructor asks calloc for more
 * than was requested and points data_ at the first aligned byte inside; allocation_ keeps the
 * original pointer, the only one that free may be given.
 */
#include "core/ZeroedBlock.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "core/Error.h"

namespace {
constexpr size_t kLineBytes = 64;
constexpr size_t kLargePage = size_t{2} << 20;
}  // namespace

ZeroedBlock::ZeroedBlock(size_t bytes, const std::string& who, bool largePages) : size_(bytes) {
  if (bytes == 0) return;
  const size_t alignment = largePages && bytes >= kLargePage ? kLargePage : kLineBytes;
  // The block rounded up to whole alignment units, and one unit more to
  // move its start onto a boundary.
  const size_t units = bytes / alignment + (bytes % alignment != 0);
  // 100 bytes at alignment 64 make 2 units and 192 bytes wanted. A count whose product would
  // overflow gives 0 and ends in the same error as a failed calloc.
  const size_t wanted = units < SIZE_MAX / alignment ? (units + 1) * alignment : 0;
  allocation_ = wanted ? std::calloc(wanted, 1) : nullptr;
  if (!allocation_) throw error(who + " : not enough memory for " + std::to_string(bytes) + " bytes");
  const uintptr_t at = reinterpret_cast<uintptr_t>(allocation_);
  data_ = static_cast<uint8_t*>(allocation_) + ((alignment - at % alignment) % alignment);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (alignment == kLargePage) madvise(data_, units * alignment, MADV_HUGEPAGE);
#endif
}

ZeroedBlock::~ZeroedBlock() { std::free(allocation_); }

ZeroedBlock::ZeroedBlock(ZeroedBlock&& other) noexcept
    : allocation_(std::exchange(other.allocation_, nullptr)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

ZeroedBlock& ZeroedBlock::operator=(ZeroedBlock&& other) noexcept {
  // Without this test a self-move would free the block and then keep the dangling pointer.
  if (this != &other) {
    std::free(allocation_);
    allocation_ = std::exchange(other.allocation_, nullptr);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}
