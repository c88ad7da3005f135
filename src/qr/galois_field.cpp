/*
 * Builds the exp and log tables by stepping through the powers of the primitive with table-free
 * shift-and-reduce multiplication; multiply, divide and inverse then look values up in them.
 * initialise must succeed before any lookup.
 */
#include "qr/galois_field.h"

namespace lp {

bool GaloisField::initialise(int size, int polynomial, int primitive) {
  if (size < 2 || size > kMaxSize || (size & (size - 1)) != 0) return false;
  if (polynomial < size || polynomial >= 2 * size) return false;
  if (primitive < 1 || primitive >= size) return false;
  size_ = size;
  polynomial_ = polynomial;
  primitive_ = primitive;
  const int order = size - 1;
  exp_.assign(2 * order, 0);
  log_.assign(size, 0);
  int x = 1;
  for (int i = 0; i < order; ++i) {
    if (i > 0 && x == 1) return false;  // primitive has a smaller order than the group
    exp_[i] = static_cast<uint16_t>(x);
    exp_[i + order] = static_cast<uint16_t>(x);
    log_[x] = static_cast<uint16_t>(i);
    x = multiplyWithoutTables(x, primitive);
  }
  return true;
}

int GaloisField::multiplyWithoutTables(int a, int b) const {
  int product = 0;
  while (b != 0) {
    if (b & 1) product ^= a;
    b >>= 1;
    a <<= 1;
    // Reduces once a reaches degree log2(size): in GF(256), 0x80 doubled is 0x100, and XOR with
    // 285 gives 0x1D.
    if (a & size_) a ^= polynomial_;
  }
  return product;
}

int GaloisField::divide(int a, int b) const {
  if (a == 0 || b == 0) return 0;
  // Wraps a negative exponent: logs 1 and 5 in GF(256) give -4, which becomes 251.
  int e = log_[a] - log_[b];
  if (e < 0) e += size_ - 1;
  return exp_[e];
}

int GaloisField::inverse(int a) const {
  if (a == 0) return 0;
  return exp_[(size_ - 1 - log_[a]) % (size_ - 1)];
}

}  // namespace lp
