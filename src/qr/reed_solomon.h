// Reed-Solomon error-correction codewords over an 8-bit Galois field: the generator polynomial
// (x - a^r)(x - a^(r+1))...(x - a^(r+n-1)) and the remainder of a data block divided by it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "qr/galois_field.h"

namespace lp {

class ReedSolomonEncoder {
 public:
  static constexpr int kMaxLength = 1024;

  ReedSolomonEncoder();

  // Prepares the coder for blocks of at most k data codewords and n error-correction
  // codewords. primitive 0 takes the field's primitive element; firstRoot is the exponent of the
  // generator's first root. Returns false when k < 1, n < 1, k + n > kMaxLength, firstRoot < 0,
  // or the field is not an initialised field of at most 256 elements.
  bool initialise(int k, int n, const GaloisField& field, int primitive = 0, int firstRoot = 0);

  int dataLength() const { return k_; }
  int ecLength() const { return n_; }
  int primitiveElement() const { return primitive_; }
  int firstRoot() const { return firstRoot_; }
  const GaloisField& field() const { return field_; }
  // Coefficient of x^i of the generator (i = 0..n; the coefficient of x^n is 1).
  int generatorCoefficient(int i) const { return generator_[i]; }

  // Writes the n error-correction codewords of the `length` data codewords (length <= k) to ec,
  // which must not overlap the data,
  // in transmission order (ec[0] is the coefficient of x^(n-1) of the remainder).
  void computeRemainder(const uint8_t* data, int length, uint8_t* ec);

 private:
  GaloisField field_;
  int k_ = 0;
  int n_ = 0;
  int primitive_ = 0;
  int firstRoot_ = 0;
  std::vector<uint16_t> generator_;  // generator_[i] = coefficient of x^i
  // Logarithms of the generator's coefficients from x^(n-1) down to x^0, -1 for a zero one.
  std::vector<int> generatorLog_;
  // Division work space: a block's data and its remainder.
  std::array<uint8_t, kMaxLength> work_{};
};

}  // namespace lp
