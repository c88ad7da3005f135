// Arithmetic in a binary extension field GF(2^m) through logarithm and exponent tables. The QR
// encoder uses GF(256) with the reduction polynomial x^8 + x^4 + x^3 + x^2 + 1 (285) and the
// primitive element 2; the tables are built once and shared by every symbol of an encoder.
#pragma once

#include <cstdint>
#include <vector>

namespace lp {

class GaloisField {
 public:
  static constexpr int kMaxSize = 16384;

  // Builds the tables of GF(size). size must be a power of two from 2 to kMaxSize and
  // polynomial the reduction polynomial of degree log2(size) (its top bit is `size`);
  // primitive is a generator of the multiplicative group. Returns false for parameters outside
  // these ranges, and when `primitive` does not generate the whole group.
  bool initialise(int size, int polynomial, int primitive);

  int size() const { return size_; }
  int polynomial() const { return polynomial_; }
  int primitiveElement() const { return primitive_; }

  static int add(int a, int b) { return a ^ b; }
  static int subtract(int a, int b) { return a ^ b; }
  static int negate(int a) { return a; }
  int multiply(int a, int b) const {
    if (a == 0 || b == 0) return 0;
    return exp_[log_[a] + log_[b]];
  }
  int divide(int a, int b) const;
  int inverse(int a) const;
  // Product by shift and reduction, without the tables.
  int multiplyWithoutTables(int a, int b) const;

  // log(0) is undefined and returns 0.
  int log(int a) const { return log_[a]; }
  // alpha^i for any i >= 0 (taken modulo size - 1).
  int exp(int i) const { return exp_[i % (size_ - 1)]; }
  // The exponent table, valid for indices 0 .. 2 * (size - 1) - 1, so that the sum of two
  // logarithms needs no reduction.
  const uint16_t* expTable() const { return exp_.data(); }

 private:
  int size_ = 0;
  int polynomial_ = 0;
  int primitive_ = 0;
  std::vector<uint16_t> exp_;
  std::vector<uint16_t> log_;
};

}  // namespace lp
