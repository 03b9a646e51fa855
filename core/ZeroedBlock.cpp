#include "core/ZeroedBlock.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "core/Error.h"

namespace {
constexpr uintptr_t kLineBytes = 64;
}  // namespace

ZeroedBlock::ZeroedBlock(size_t bytes, const std::string& who) : size_(bytes) {
  if (bytes == 0) return;
  allocation_ = bytes <= SIZE_MAX - kLineBytes ? std::calloc(bytes + kLineBytes, 1) : nullptr;
  if (!allocation_) throw error(who + " : not enough memory for " + std::to_string(bytes) + " bytes");
  const uintptr_t at = reinterpret_cast<uintptr_t>(allocation_);
  data_ = static_cast<uint8_t*>(allocation_) + ((kLineBytes - at % kLineBytes) % kLineBytes);
}

void ZeroedBlock::preferLargePages() {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(data_) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data_) + size_) & ~(kLargePage - 1);
  if (data_ && end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

ZeroedBlock::~ZeroedBlock() { std::free(allocation_); }

ZeroedBlock::ZeroedBlock(ZeroedBlock&& other) noexcept
    : allocation_(std::exchange(other.allocation_, nullptr)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

ZeroedBlock& ZeroedBlock::operator=(ZeroedBlock&& other) noexcept {
  if (this != &other) {
    std::free(allocation_);
    allocation_ = std::exchange(other.allocation_, nullptr);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}
