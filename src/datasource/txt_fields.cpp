/*
 * Holds the TXT field split, handed to the GBK-aware comma splitter.
 */
#include "datasource/txt_fields.h"

#include "common/text_utils.h"

namespace lp {

std::vector<std::string> splitTxtFields(const std::string& line) {
  return splitDoubleByteAware(line, ',');
}

}  // namespace lp
