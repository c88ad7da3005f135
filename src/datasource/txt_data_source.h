// The TXT data source: a comma-separated GBK text file whose first line names the fields and
// whose every further line is one record. listFields feeds the binding window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datasource/txt_reader.h"
#include "platform/dialogs.h"
#include "project/label_project.h"

namespace lp {

// One row of the field list. Texts are GBK.
struct TxtFieldInfo {
  std::string name;
  int32_t column = 0;  // 1-based position in the header; stored in boundField when bound
  std::string typeName;
  std::string sample;  // the same column of record 1, or "<n/a>"
};

// The type of every TXT field, "文本型" (GBK).
std::string txtFieldTypeName();

// Splits a record or header line into fields: "," separates, a comma byte after a GBK lead byte
// does not, empty fields are kept, an empty field after the last comma is dropped, and an empty
// line has no fields.
std::vector<std::string> splitTxtFields(const std::string& line);

class TxtDataSource {
 public:
  // path: the file name as the project holds it (GBK). On failure shows the connection error
  // and returns nullopt.
  std::optional<std::vector<TxtFieldInfo>> listFields(const std::string& path, Dialogs& dialogs);

 private:
  TxtReader reader_;  // keeps the line index of the file between calls
};

}  // namespace lp
