// RC4 stream cipher as the project file uses it: the password's bytes are the key, and an
// empty key skips the key schedule (identity permutation) while the keystream is still applied.
#pragma once

#include <string>
#include <string_view>

namespace lp {

// Enciphers or deciphers `bytes` in place (the two are the same operation).
void rc4Apply(std::string& bytes, std::string_view key);

}  // namespace lp
