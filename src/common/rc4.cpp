/*
 * RC4 over a byte string: the key schedule permutes s from the key bytes, cycling through them,
 * and then each byte is XORed with the next keystream byte. All index arithmetic wraps modulo 256
 * through uint8_t.
 */
#include "common/rc4.h"

#include <array>
#include <cstdint>
#include <utility>

namespace lp {

void rc4Apply(std::string& bytes, std::string_view key) {
  std::array<uint8_t, 256> s;
  for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
  if (!key.empty()) {
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
      j = static_cast<uint8_t>(j + s[i] + static_cast<uint8_t>(key[i % key.size()]));
      std::swap(s[i], s[j]);
    }
  }
  uint8_t i = 0, j = 0;
  for (char& c : bytes) {
    i = static_cast<uint8_t>(i + 1);
    j = static_cast<uint8_t>(j + s[i]);
    std::swap(s[i], s[j]);
    c = static_cast<char>(static_cast<uint8_t>(c) ^ s[static_cast<uint8_t>(s[i] + s[j])]);
  }
}

}  // namespace lp
