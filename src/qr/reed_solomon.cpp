#include "qr/reed_solomon.h"

#include <cstring>

namespace lp {

ReedSolomonEncoder::ReedSolomonEncoder() {
  // Room for the longest generator, so that initialising per symbol never allocates.
  generator_.reserve(kMaxLength + 1);
  generatorLog_.reserve(kMaxLength);
}

bool ReedSolomonEncoder::initialise(int k, int n, const GaloisField& field, int primitive,
                                    int firstRoot) {
  if (k < 1 || n < 1 || k + n > kMaxLength || firstRoot < 0) return false;
  if (field.size() < 2 || field.size() > 256) return false;
  const bool sameField = field_.size() == field.size() &&
                         field_.polynomial() == field.polynomial() &&
                         field_.primitiveElement() == field.primitiveElement();
  const int element = primitive == 0 ? field.primitiveElement() : primitive;
  if (!sameField) field_ = field;
  k_ = k;
  // The generator depends on n, the roots and the field only; keep it when they are unchanged.
  if (sameField && n == n_ && element == primitive_ && firstRoot == firstRoot_) return true;
  n_ = n;
  primitive_ = element;
  firstRoot_ = firstRoot;

  // g(x) = product over i of (x - root_i), root_i = primitive^(firstRoot + i); built from the
  // constant term upwards.
  int root = 1;
  for (int i = 0; i < firstRoot; ++i) root = field_.multiply(root, primitive_);
  generator_.assign(n + 1, 0);
  generator_[0] = static_cast<uint16_t>(GaloisField::negate(root));
  generator_[1] = 1;
  for (int i = 2; i <= n; ++i) {
    root = field_.multiply(root, primitive_);
    generator_[i] = 1;
    for (int j = i - 1; j >= 1; --j) {
      generator_[j] = static_cast<uint16_t>(
          GaloisField::add(generator_[j - 1], field_.multiply(generator_[j], root)));
    }
    generator_[0] = static_cast<uint16_t>(field_.multiply(generator_[0], root));
  }
  generatorLog_.resize(n);
  for (int i = 0; i < n; ++i) {
    const int c = generator_[n - 1 - i];
    generatorLog_[i] = c == 0 ? -1 : field_.log(c);
  }
  return true;
}

void ReedSolomonEncoder::computeRemainder(const uint8_t* data, int length, uint8_t* ec) {
  // Long division by the monic generator: the data followed by n zero coefficients, reduced
  // from the highest power down; what is left in the last n places is the remainder.
  const uint16_t* exp = field_.expTable();
  const int* glog = generatorLog_.data();
  uint8_t* work = work_.data();
  std::memcpy(work, data, static_cast<size_t>(length));
  std::memset(work + length, 0, static_cast<size_t>(n_));
  for (int j = 0; j < length; ++j) {
    const int factor = work[j];
    if (factor == 0) continue;
    const int lf = field_.log(factor);
    uint8_t* tail = work + j + 1;
    for (int i = 0; i < n_; ++i) {
      if (glog[i] >= 0) tail[i] ^= static_cast<uint8_t>(exp[lf + glog[i]]);
    }
  }
  std::memcpy(ec, work + length, static_cast<size_t>(n_));
}

}  // namespace lp
