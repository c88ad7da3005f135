// The field rule of TXT data files: a comma-separated line, GBK double-byte aware.
#pragma once

#include <string>
#include <vector>

namespace lp {

// Splits a record or header line into fields: "," separates, a comma byte after a GBK lead byte
// does not, empty fields are kept, an empty field after the last comma is dropped, and an empty
// line has no fields.
std::vector<std::string> splitTxtFields(const std::string& line);

}  // namespace lp
