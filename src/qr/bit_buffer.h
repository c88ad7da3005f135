// A bit stream written most significant bit first into packed bytes, with a fixed capacity:
// bits beyond the capacity are dropped, so no write can run past the storage.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lp {

class BitBuffer {
 public:
  explicit BitBuffer(size_t capacityBits)
      : bytes_((capacityBits + 7) / 8, 0), capacity_(capacityBits) {}

  // Appends the low `count` bits of value (count <= 32), the most significant first. Bits that
  // do not fit into the capacity are cut off.
  void append(uint32_t value, int count) {
    count = static_cast<int>(std::min<size_t>(static_cast<size_t>(count), capacity_ - size_));
    while (count > 0) {
      const int used = static_cast<int>(size_ & 7);
      const int take = std::min(8 - used, count);
      const uint32_t chunk = (value >> (count - take)) & ((1u << take) - 1);
      bytes_[size_ >> 3] |= static_cast<uint8_t>(chunk << (8 - used - take));
      size_ += static_cast<size_t>(take);
      count -= take;
    }
  }
  // Moves the end forward by zero bits (the storage starts cleared), at most to the capacity.
  void skip(size_t count) { size_ = std::min(capacity_, size_ + count); }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  int bit(size_t i) const { return (bytes_[i >> 3] >> (7 - (i & 7))) & 1; }
  const uint8_t* bytes() const { return bytes_.data(); }

 private:
  std::vector<uint8_t> bytes_;
  size_t size_ = 0;
  size_t capacity_;
};

}  // namespace lp
