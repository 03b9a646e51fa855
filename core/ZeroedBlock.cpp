#include "core/ZeroedBlock.h"

#include <cstdlib>
#include <utility>

#include "core/Error.h"

ZeroedBlock::ZeroedBlock(size_t bytes, const std::string& who) : size_(bytes) {
  if (bytes == 0) return;
  data_ = static_cast<uint8_t*>(std::calloc(bytes, 1));
  if (!data_) throw error(who + " : not enough memory for " + std::to_string(bytes) + " bytes");
}

ZeroedBlock::~ZeroedBlock() { std::free(data_); }

ZeroedBlock::ZeroedBlock(ZeroedBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

ZeroedBlock& ZeroedBlock::operator=(ZeroedBlock&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}
